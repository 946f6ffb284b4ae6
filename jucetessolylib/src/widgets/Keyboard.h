#pragma once
// The bitmap keyboard: one parameter-bound key per note, drawn from an "up" and a "down" image
// whose horizontal positions are written in the image file names. A press plays the key with a
// velocity taken from the height of the press, a drag plays glissandi, the release writes 0.
#include "jucetessolylib/src/DeclarativeUI/SmartComponent.h"
#include "jucetessolylib/src/widgets/ButtonControlled.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

class KeyboardKey;

// The images of one key and its positions in the image set (-1 until a file gives them).
struct KeyEntry {
    std::string mDownPath;
    int32_t mDownX = -1;
    juce::Image mDownImage;
    std::string mUpPath;
    int32_t mUpX = -1;
    juce::Image mUpImage;
    // Owned by the keyboard's children; null for a key whose id has no parameter (drawn, silent).
    KeyboardKey* mKey = nullptr;
};

// One key: reports the mouse to its listeners (the keyboard) and never toggles itself; its
// state follows its parameter.
class KeyboardKey : public ButtonControlled {
public:
    KeyboardKey(const std::string& name, const std::string& downPath, const juce::Image& down,
                const std::string& upPath, const juce::Image& up, int32_t note,
                DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex);

    // Writes velocity / 127 to the key's parameter as one edit; 0 releases.
    void Play(int32_t velocity);
    int32_t GetNote() const { return mNote; }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    int32_t mNote;
};

class Keyboard : public DeclarativeUI::SmartComponent,
                 public DeclarativeUI::ISmartComponentListener,
                 private juce::FocusChangeListener {
public:
    static constexpr int kMaxVelocity = 127;

    // Reads the key file names of `imageFolder` (found through its "info.txt"). Throws
    // Tessoly::CException when a name is malformed or the notes found differ from `keyCount`.
    Keyboard(const std::string& name, const std::string& imageFolder, int32_t firstParamIndex, int32_t firstNote,
             int32_t keyCount, DeclarativeUI::IParameterControllerGenerator* generator, bool fit, bool stacking);
    ~Keyboard() override;

    // Reads the key table from the file names of `folder`; throws as the constructor does.
    void ScanKeyImages(const std::string& folder, int32_t keyCount, int32_t firstNote);

    void PressKey(int32_t inKeyNum, int32_t velocity);
    void ReleaseCurrentKey();
    void SetKeyBounds(int32_t note, bool down);
    int32_t GetCurrentKey() const { return mCurrentKey; }
    const std::map<uint32_t, KeyEntry>& GetKeyTable() const { return mKeyTable; }
    // The velocity of a press at height `y` of a key `height` pixels high.
    static int32_t VelocityAt(float y, float height);

    void InitAsynchronouslyAtTheEnd() override;
    // A keyboard that leaves the screen (its editor closing) lets go of its key.
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentStateChanged(DeclarativeUI::SmartComponent* component) override;

private:
    void FitEntry(KeyEntry& entry, const KeyEntry& last);
    // The key of `note` bound to `paramId`, or null (logged) when the id has no parameter.
    KeyboardKey* MakeKey(const KeyEntry& entry, uint32_t note, uint32_t paramId);
    void AddSilentKey(const KeyEntry& entry, bool inFront);
    void ReleaseIfHidden();
    // While a key is held the keyboard watches the focus: a focus change with no mouse button
    // down means the release was lost (another window took the mouse), so the key is let go.
    void globalFocusChanged(juce::Component* focusedComponent) override;
    void WatchFocus(bool watch);

    DeclarativeUI::IParameterControllerGenerator* mControllerGenerator;
    std::map<uint32_t, KeyEntry> mKeyTable;
    // The pictures of the keys without a parameter: shown, never played.
    std::vector<std::unique_ptr<juce::ImageComponent>> mSilentKeys;
    int32_t mCurrentKey = -1;
    bool mFit;
    int32_t mFirstParamIndex;
    int32_t mFirstNote;
    int32_t mXOrigin = 0;
    bool mStacking;
    bool mWatchingFocus = false;
};

} // namespace JuceTessolyLib
} // namespace Tessoly
