/*
 * Keeps the installed key-state reader in an atomic pointer and falls back to a static JUCE-backed
 * one while that pointer is null; only the pointer is stored, so an installed reader must outlive
 * its use.
 */
#include "jucetessolylib/src/widgets/KeyState.h"

#include <atomic>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
class JuceKeyStateReader : public KeyStateReader {
public:
    bool IsKeyDown(int keyCode) override { return juce::KeyPress::isKeyCurrentlyDown(keyCode); }
};

JuceKeyStateReader gDefaultKeyStateReader;
std::atomic<KeyStateReader*> gKeyStateReader{nullptr};
} // namespace

KeyStateReader& KeyStateReader::Get()
{
    KeyStateReader* reader = gKeyStateReader.load();
    return reader != nullptr ? *reader : gDefaultKeyStateReader;
}

void KeyStateReader::Set(KeyStateReader* reader) { gKeyStateReader.store(reader); }

} // namespace JuceTessolyLib
} // namespace Tessoly
