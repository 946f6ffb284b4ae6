#pragma once
// Stand-in for the AAX platform: the count of live plug-in objects of this library (effect
// parameters and GUIs add themselves while they live; ACFCanUnloadNow answers from it).

int AAX_LiveObjectCount();
void AAX_AddLiveObject(int delta);
