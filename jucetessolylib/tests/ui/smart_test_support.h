#pragma once
// What the smart-component tests share: a log capture with every UI category at debug, and a
// folder of their own removed with its content at the end.
#include "basictools/tests/support/TempFolder.h"
#include "jucetessolylib/tests/ui/UiTestLog.h"

namespace smarttest {

// A fresh folder below the system's temporary folder, removed with its content at the end.
class TempDir : public Tessoly::Testing::TempFolder {
public:
    TempDir() : TempFolder("zem-smart-") {}
};

using LogCapture = Tessoly::JuceTessolyLib::Testing::UiTestLog;

} // namespace smarttest
