#pragma once
// Test helper: collects the log lines of the UI categories while it lives (its own log
// configuration at "debug"), then leaves the log silent again.
#include "basictools/tests/support/LogLines.h"

namespace Tessoly::JuceTessolyLib::Testing {

class UiTestLog : public Tessoly::Testing::LogLines {
public:
    UiTestLog()
        : LogLines("gui debug\ngui_event debug\ndescription debug\ninternal debug\nmidi debug\nparameters debug\n")
    {}
};

} // namespace Tessoly::JuceTessolyLib::Testing
