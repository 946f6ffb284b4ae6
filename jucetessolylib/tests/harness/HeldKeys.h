#pragma once
// Answers "is this key down?" from a set the test holds, for its lifetime, in place of the
// real keyboard.
#include "jucetessolylib/src/widgets/KeyState.h"

#include <set>
#include <utility>

namespace Tessoly {
namespace JuceTessolyLib {
namespace Testing {

class HeldKeys : public KeyStateReader {
public:
    HeldKeys() { KeyStateReader::Set(this); }
    ~HeldKeys() override { KeyStateReader::Set(nullptr); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

    bool IsKeyDown(int keyCode) override { return mDown.count(keyCode) != 0; }
    void Hold(std::set<int> keys) { mDown = std::move(keys); }

private:
    std::set<int> mDown;
};

} // namespace Testing
} // namespace JuceTessolyLib
} // namespace Tessoly
