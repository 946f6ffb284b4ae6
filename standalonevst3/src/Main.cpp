// Entry point of the program "Zem V".
#include "standalonevst3/src/StandaloneApp.h"

START_JUCE_APPLICATION(Tessoly::Standalone::StandaloneVST3Application)
