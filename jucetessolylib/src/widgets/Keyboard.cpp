/*
 * Builds a keyboard from bitmap files and turns mouse events into parameter writes. The
 * constructor parses the file names into a table ordered by note; InitAsynchronouslyAtTheEnd then
 * loads the images, fits them to the component's size if asked and creates the keys, so it needs
 * the table filled and, for fitting, the size set. Keys report the mouse to the keyboard, which
 * picks note and velocity and calls Play on a key. mCurrentKey records the one held note and links
 * press, drag, mouse-up, focus loss and hiding; letting go writes 0.
 */
#include "jucetessolylib/src/widgets/Keyboard.h"

#include "jucetessolylib/src/TessolyImageManager.h"
#include "jucetessolylib/src/widgets/CallbackGuard.h"
#include "jucetessolylib/src/widgets/EditGesture.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"

#include <boost/filesystem.hpp>

#include <cmath>
#include <vector>

namespace Tessoly {
namespace JuceTessolyLib {

namespace {
constexpr const char* kGuiEvent = "gui_event";
constexpr const char* kMidi = "midi";
constexpr const char* kInfoFile = "/info.txt";
constexpr const char* kNotEnabled = "Midi Note sent not enabled on Keyboard";

// Splits at each underscore and keeps empty fields. The result has at least one element, even for
// empty text, so a caller may read fields[0] unchecked.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('_', start);
        fields.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return fields;
        start = end + 1;
    }
}

juce::Image Rescaled(const juce::Image& image, int width, int height)
{
    // A component that has no size yet, or an image that failed to load, comes back unscaled.
    if (!image.isValid() || width <= 0 || height <= 0)
        return image;
    return image.rescaled(width, height, juce::Graphics::mediumResamplingQuality);
}
} // namespace

// ---- KeyboardKey ----

KeyboardKey::KeyboardKey(const std::string& name, const std::string& downPath, const juce::Image& down,
                         const std::string& upPath, const juce::Image& up, int32_t note,
                         DeclarativeUI::IParameterControllerGenerator* generator, uint32_t paramIndex)
    : ButtonControlled(name, DeclarativeUI::SkinnedImage{downPath, down}, DeclarativeUI::SkinnedImage{downPath, down},
                       DeclarativeUI::SkinnedImage{upPath, up}, DeclarativeUI::SkinnedImage{upPath, up}, true,
                       generator, paramIndex),
      mNote(note)
{
    SetClickOnMouseDown(true);
}

void KeyboardKey::Play(int32_t velocity)
{
    // Maps 0..127 onto 0..1: 127 gives 1.0, 64 about 0.504, and 0 stays 0, the released state.
    const float value = static_cast<float>(velocity) * (1.0f / static_cast<float>(Keyboard::kMaxVelocity));
    IParameterController& controller = Controller();
    CLog::GetInstance()->Notice(kGuiEvent, "Keyboard key clicked, param:", controller.GetName(), " velocity:", value);
    // SafePointer turns null if this key is deleted while the value is being written, and the
    // repaint is then skipped. The inner block ends the edit before that check.
    juce::Component::SafePointer<juce::Component> alive(this);
    {
        EditGesture edit(*this, controller);
        SetValueOnAllControllers(value, true);
    }
    if (alive != nullptr)
        repaint();
}

// A key only reports the mouse; the keyboard plays it.
void KeyboardKey::mouseDown(const juce::MouseEvent& event)
{
    // Naming SmartComponent here bypasses the mouse handling of ButtonControlled, so the press
    // reaches the parameter only through the keyboard's call to Play.
    GuardCallback(this, "mouseDown", [&] { SmartComponent::mouseDown(event); });
}

void KeyboardKey::mouseUp(const juce::MouseEvent& event)
{
    GuardCallback(this, "mouseUp", [&] { SmartComponent::mouseUp(event); });
}

// ---- Keyboard ----

Keyboard::Keyboard(const std::string& name, const std::string& imageFolder, int32_t firstParamIndex, int32_t firstNote,
                   int32_t keyCount, DeclarativeUI::IParameterControllerGenerator* generator, bool fit, bool stacking)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mControllerGenerator(generator), mFit(fit),
      mFirstParamIndex(firstParamIndex), mFirstNote(firstNote), mStacking(stacking)
{
    std::string infoPath;
    std::string folder;
    // The info file only serves to locate the folder. If it is not found, folder stays empty and
    // the scan throws.
    if (Resources::GetInstance()->FindFile(imageFolder + kInfoFile, infoPath))
        folder = boost::filesystem::path(infoPath).parent_path().string();
    ScanKeyImages(folder, keyCount, firstNote);
    // The scan keeps only notes inside a range of keyCount notes, so an equal size also proves
    // that no note is missing. It counts notes, not files: 61 keys normally come from 122 images.
    if (static_cast<int64_t>(mKeyTable.size()) != keyCount)
        throw CException("Nb keys in xml (" + std::to_string(keyCount) + ") is different of nb resources files (" +
                             std::to_string(mKeyTable.size()) + ")",
                         __FILE__, __LINE__);
}

Keyboard::~Keyboard()
{
    // Deregister before anything else, so that the desktop holds no pointer to a keyboard being
    // destroyed. The release below calls this again, which then does nothing.
    WatchFocus(false);
    // The editor closing mid-press: no note may hang. The keys are still alive here (they go
    // with the children map after this body).
    if (mCurrentKey >= 0)
        GuardCallback(this, "~Keyboard", [&] { ReleaseCurrentKey(); });
    for (auto& [note, entry] : mKeyTable)
        if (entry.mKey != nullptr)
            entry.mKey->RemoveListener(this);
}

void Keyboard::ScanKeyImages(const std::string& folder, int32_t keyCount, int32_t firstNote)
{
    mKeyTable.clear();
    // An empty or unreadable folder throws the file-system error, which ends the build.
    for (const auto& item : boost::filesystem::directory_iterator(boost::filesystem::path(folder))) {
        if (boost::filesystem::is_directory(item.status()))
            continue;
        // The stem drops the extension: "key_up_60_bounds_120_150.png" gives key, up, 60, bounds,
        // 120, 150. The sixth field is neither required nor read.
        const std::vector<std::string> fields = SplitFields(item.path().stem().string());
        if (fields[0] == "info")
            continue;
        if (fields.size() < 5 || fields[0] != "key" || (fields[1] != "up" && fields[1] != "down") ||
            fields[3] != "bounds") {
            mKeyTable.clear();
            throw CException("Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " +
                                 item.path().string(),
                             __FILE__, __LINE__);
        }
        const int note = std::stoi(fields[2]);
        // Images outside the range are ignored, so a folder may hold more keys than are used. With
        // firstNote 36 and keyCount 61, notes 36 to 96 are kept.
        if (note < firstNote || note > firstNote + keyCount - 1)
            continue;
        const int x = std::stoi(fields[4]);
        // The first file of a note creates its entry and the other one completes it, so the order
        // in which the directory lists them does not matter.
        KeyEntry& entry = mKeyTable[static_cast<uint32_t>(note)];
        if (fields[1] == "up") {
            entry.mUpPath = item.path().string();
            entry.mUpX = x;
        } else {
            entry.mDownPath = item.path().string();
            entry.mDownX = x;
        }
    }
}

void Keyboard::InitAsynchronouslyAtTheEnd()
{
    if (mKeyTable.empty())
        return;
    auto* images = TessolyImageManager::GetInstance();
    for (auto& [note, entry] : mKeyTable) {
        entry.mUpImage = entry.mUpPath.empty() ? juce::Image() : images->GetImage(entry.mUpPath, std::string());
        entry.mDownImage = entry.mDownPath.empty() ? juce::Image() : images->GetImage(entry.mDownPath, std::string());
    }
    const KeyEntry& first = mKeyTable.begin()->second;
    // The table is sorted by note, so its first entry is the lowest key, and its leftmost image
    // edge becomes x = 0. Read it before the loop, because FitEntry shifts the positions in the
    // entries.
    mXOrigin = std::min(first.mDownX, first.mUpX);
    const int32_t count = static_cast<int32_t>(mKeyTable.size());
    int32_t i = 0;
    for (auto& [note, entry] : mKeyTable) {
        // The highest key is passed in with its native size and position on every pass, since its
        // own turn to be rescaled comes last.
        FitEntry(entry, mKeyTable.rbegin()->second);
        // Lower keys lie over higher ones where images overlap, unless the stacking flag puts
        // the lower half in front.
        const bool inFront = mStacking && i < count / 2;
        // Parameter ids follow the position in the table: with a first id of 10, the third key
        // gets 12. The counter advances for silent keys too, so one missing parameter does not
        // shift the keys after it.
        KeyboardKey* key = MakeKey(entry, note, static_cast<uint32_t>(mFirstParamIndex + i));
        ++i;
        entry.mKey = key;
        if (key == nullptr) {
            AddSilentKey(entry, inFront);
            continue;
        }
        key->AddListener(this);
        // Z-order 0 inserts at the back and -1 at the front. With stacking and five keys, the
        // first two go in front, the second over the first, and the other three go behind them in
        // order.
        addAndMakeVisible(key, inFront ? -1 : 0);
        // Looks the key up through entry.mKey, so it must come after that assignment.
        SetKeyBounds(static_cast<int32_t>(note), false);
        AddChild(key);
    }
}

KeyboardKey* Keyboard::MakeKey(const KeyEntry& entry, uint32_t note, uint32_t paramId)
{
    try {
        return new KeyboardKey(getName().toStdString() + "_" + std::to_string(note), entry.mDownPath, entry.mDownImage,
                               entry.mUpPath, entry.mUpImage, static_cast<int32_t>(note), mControllerGenerator,
                               paramId);
    } catch (const CException& e) {
        // The factory refuses an id without a parameter: such a key gets no controller and
        // sends nothing, and the rest of the keyboard still plays.
        CLog::GetInstance()->Warning("gui", "Keyboard ", getName(), ": key ", note, " has no parameter (id ", paramId,
                                     "), it stays silent: ", e.what());
        return nullptr;
    }
}

void Keyboard::AddSilentKey(const KeyEntry& entry, bool inFront)
{
    auto picture = std::make_unique<juce::ImageComponent>();
    picture->setImage(entry.mUpImage);
    // With clicks not intercepted, hit tests pass through the picture. A drag across it finds no
    // key there unless one lies underneath, and the held note goes on sounding.
    picture->setInterceptsMouseClicks(false, false);
    picture->setBounds(entry.mUpX, 0, entry.mUpImage.getWidth(), entry.mUpImage.getHeight());
    addAndMakeVisible(picture.get(), inFront ? -1 : 0);
    mSilentKeys.push_back(std::move(picture));
}

void Keyboard::FitEntry(KeyEntry& entry, const KeyEntry& last)
{
    // Both extents must be computed before the positions are shifted below: for the highest key,
    // entry and last are the same object.
    const int32_t downExtent = last.mDownX - mXOrigin + last.mDownImage.getWidth();
    const int32_t upExtent = last.mUpX - mXOrigin + last.mUpImage.getWidth();
    entry.mDownX -= mXOrigin;
    entry.mUpX -= mXOrigin;
    if (!mFit)
        return;
    // A highest key without a usable image gives nothing to scale by: keep the native size.
    if (downExtent <= 0 || upExtent <= 0) {
        CLog::GetInstance()->Warning("gui", "Keyboard ", getName(), ": no extent to fit the keys to (down ", downExtent,
                                     ", up ", upExtent, ")");
        return;
    }
    // Scales by component width over native extent, in truncating integer arithmetic. With width
    // 1000 and a down extent of 500, a down image 20 wide at offset 50 becomes 40 wide at 100.
    // Height is stretched to the full component.
    const int32_t w = getWidth();
    const int32_t h = getHeight();
    entry.mDownImage = Rescaled(entry.mDownImage, w * entry.mDownImage.getWidth() / downExtent, h);
    entry.mDownX = w * entry.mDownX / downExtent;
    entry.mUpImage = Rescaled(entry.mUpImage, w * entry.mUpImage.getWidth() / upExtent, h);
    entry.mUpX = w * entry.mUpX / downExtent;
}

void Keyboard::SetKeyBounds(int32_t note, bool down)
{
    const auto found = mKeyTable.find(static_cast<uint32_t>(note));
    if (found == mKeyTable.end() || found->second.mKey == nullptr)
        return;
    const KeyEntry& e = found->second;
    const juce::Image& image = down ? e.mDownImage : e.mUpImage;
    // The two images of a key can differ in position and width, so the bounds have to change
    // together with the state.
    e.mKey->setBounds(down ? e.mDownX : e.mUpX, 0, image.getWidth(), image.getHeight());
}

int32_t Keyboard::VelocityAt(float y, float height)
{
    float v = y / height;
    const float softest = 1.0f / static_cast<float>(kMaxVelocity);
    // Written as a negated comparison so that NaN, from 0 / 0 on a key without height, also ends
    // up at the softest value. The result stays within 1..127 and cannot be 0, which would mean
    // release. At y = 50 on a key 100 high, 63.5 truncates to 63.
    if (!(v >= softest))
        v = softest;
    if (v > 1.0f)
        v = 1.0f;
    return static_cast<int32_t>(v * static_cast<float>(kMaxVelocity));
}

void Keyboard::PressKey(int32_t inKeyNum, int32_t velocity)
{
    // Negative numbers are sorted out before the cast, which would turn them into large unsigned
    // notes.
    const auto found = inKeyNum < 0 ? mKeyTable.end() : mKeyTable.find(static_cast<uint32_t>(inKeyNum));
    if (found == mKeyTable.end() || found->second.mKey == nullptr) {
        CLog::GetInstance()->Error(kMidi, kNotEnabled, "\n[LOG] ## inKeyNum = ", inKeyNum,
                                   "\n[LOG] ## mCurrentKey = ", mCurrentKey);
        return;
    }
    // Recorded before playing, so that if Play throws, the note still counts as held and a later
    // release can write its 0.
    mCurrentKey = inKeyNum;
    WatchFocus(true);
    found->second.mKey->Play(velocity);
}

void Keyboard::ReleaseCurrentKey()
{
    const auto found = mCurrentKey < 0 ? mKeyTable.end() : mKeyTable.find(static_cast<uint32_t>(mCurrentKey));
    if (found == mKeyTable.end() || found->second.mKey == nullptr) {
        CLog::GetInstance()->Error(kMidi, kNotEnabled, "\n[LOG] ## mCurrentKey = ", mCurrentKey);
        return;
    }
    // Forget the key first: a release that throws must not leave it held for a second release.
    mCurrentKey = -1;
    WatchFocus(false);
    found->second.mKey->Play(0);
}

void Keyboard::WatchFocus(bool watch)
{
    // PressKey runs again on each drag event over a key, so repeated requests for the same state
    // must have no effect.
    if (watch == mWatchingFocus)
        return;
    mWatchingFocus = watch;
    if (watch)
        juce::Desktop::getInstance().addFocusChangeListener(this);
    else
        juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void Keyboard::globalFocusChanged(juce::Component*)
{
    // A focus change while a button is still down can come from the click itself and must not cut
    // the note short.
    if (mCurrentKey >= 0 && !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        GuardCallback(this, "globalFocusChanged", [&] { ReleaseCurrentKey(); });
}

void Keyboard::ReleaseIfHidden()
{
    if (mCurrentKey >= 0 && !isShowing())
        GuardCallback(this, "release", [&] { ReleaseCurrentKey(); });
}

void Keyboard::visibilityChanged() { ReleaseIfHidden(); }

void Keyboard::parentHierarchyChanged() { ReleaseIfHidden(); }

void Keyboard::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    auto* key = dynamic_cast<KeyboardKey*>(component);
    if (key == nullptr)
        return;
    // A press while another key is held (a second button, a lost release) lets go of it first.
    if (mCurrentKey >= 0 && mCurrentKey != key->GetNote())
        ReleaseCurrentKey();
    PressKey(key->GetNote(), VelocityAt(event.position.y, static_cast<float>(key->getHeight())));
}

void Keyboard::onSmartComponentMouseUp(DeclarativeUI::SmartComponent*, const juce::MouseEvent&)
{
    // Releases the held note rather than the sender's: after a drag, JUCE still sends the mouse-up
    // to the key where the press began. If the note was already let go, nothing is left to do.
    if (mCurrentKey >= 0)
        ReleaseCurrentKey();
}

void Keyboard::onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    auto* pressed = dynamic_cast<KeyboardKey*>(component);
    if (pressed == nullptr)
        return;
    // Drag events keep coming from the key first pressed, in its coordinates, so its position is
    // added to get keyboard coordinates. For a key at x = 40, an event at x = 35 means 75. Keys
    // sit at y = 0, so at.y also serves as the height within the key underneath.
    const juce::Point<int> at = event.getPosition() + pressed->getPosition();
    auto* under = dynamic_cast<KeyboardKey*>(getComponentAt(at));
    // Outside the keys the held note is kept until the pointer reaches another key or the button
    // comes up.
    if (under == nullptr)
        return;
    if (under->GetNote() != mCurrentKey) {
        CLog::GetInstance()->Notice(kGuiEvent, "Drag kbd - release note ", mCurrentKey);
        if (mCurrentKey >= 0)
            ReleaseCurrentKey();
    }
    const int32_t velocity = VelocityAt(static_cast<float>(at.y), static_cast<float>(under->getHeight()));
    CLog::GetInstance()->Notice(kGuiEvent, "Drag event from ", pressed->GetNote(), " to ", under->GetNote(),
                                "(velo:", velocity, ")");
    // Also reached while the pointer stays on the same key, so vertical movement updates the
    // velocity of the held note.
    PressKey(under->GetNote(), velocity);
}

void Keyboard::onSmartComponentStateChanged(DeclarativeUI::SmartComponent* component)
{
    if (auto* key = dynamic_cast<KeyboardKey*>(component))
        SetKeyBounds(key->GetNote(), key->GetToggleState());
}

} // namespace JuceTessolyLib
} // namespace Tessoly
