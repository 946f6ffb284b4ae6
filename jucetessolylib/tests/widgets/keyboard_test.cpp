// The bitmap keyboard: reading the key image set, placing and fitting the keys, velocity from
// the press height, glissandi that release each key before the next, and no note left hanging
// when the editor closes mid-press.
#include "jucetessolylib/src/widgets/Keyboard.h"
#include "jucetessolylib/tests/harness/FakeParameterControllers.h"
#include "jucetessolylib/tests/harness/GuiEnvironment.h"
#include "jucetessolylib/tests/harness/InputDriver.h"
#include "jucetessolylib/tests/harness/LogCapture.h"
#include "jucetessolylib/tests/harness/TestImages.h"

#include "basictools/CException.h"
#include "basictools/Resources.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tessoly::JuceTessolyLib;
using namespace Tessoly::JuceTessolyLib::Testing;
using Journal = std::vector<std::string>;

namespace {
// Checks a keyboard whose keys come from up and down images on disk. WriteKeySet() writes the
// images into a data folder registered for the whole program, so it must run before the keyboard
// is built, and differing set names keep the tests apart. Make() then builds and initialises the
// keyboard with a fake controller generator, and Stage puts it in a window and plays mouse input
// on it. What the keys send is collected in the generator's journal, which Writes() turns into
// text for comparison with Write().
constexpr int kKeyWidth = 20;
constexpr int kKeyHeight = 127; // velocity = pixel row
constexpr int kDownShift = 2;   // the down image sits this far right of the up image
constexpr uint32_t kFirstParam = 10;

// The resource data folder of this test program, registered once.
juce::File DataFolder()
{
    static const juce::File folder = [] {
        juce::File data = MakeTempFolder("keyboard");
        Tessoly::Resources::GetInstance()->InitSearchFolders(
            data.getChildFile("Zem V.so").getFullPathName().toStdString(), data.getFullPathName().toStdString() + "/");
        return data;
    }();
    return folder;
}

// Writes a key image set "<set>/" for `notes` side by side, each key kKeyWidth wide.
std::string WriteKeySet(const std::string& set, const std::vector<int>& notes, bool withUp = true)
{
    const juce::File folder = DataFolder().getChildFile(set);
    folder.createDirectory();
    // Not a key image: the reader has to pass over it, while a stray .png in the same place is
    // refused.
    folder.getChildFile("info.txt").replaceWithText("key images");
    // The file name carries the note, the left edge and the width. For {59, 60} index 1 gives
    // key_up_60_bounds_20_20.png and key_down_60_bounds_22_20.png.
    for (size_t i = 0; i < notes.size(); ++i) {
        const int x = static_cast<int>(i) * kKeyWidth;
        const std::string n = std::to_string(notes[i]);
        // Without withUp only the last note loses its up image; the others keep theirs.
        if (withUp || i + 1 < notes.size())
            WritePng(MakeStateImage(ButtonState::kOff, kKeyWidth, kKeyHeight), folder,
                     "key_up_" + n + "_bounds_" + std::to_string(x) + "_" + std::to_string(kKeyWidth) + ".png");
        WritePng(MakeStateImage(ButtonState::kOn, kKeyWidth, kKeyHeight), folder,
                 "key_down_" + n + "_bounds_" + std::to_string(x + kDownShift) + "_" + std::to_string(kKeyWidth) +
                     ".png");
    }
    return set;
}

struct Stage {
    Stage(Keyboard& keyboard) : window(keyboard), mouse(window) {}
    TestWindow window;
    InputDriver mouse;
};

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureJuceGui(); }
    std::unique_ptr<Keyboard> Make(const std::string& set, int first, int count, bool fit = false, int width = 100,
                                   int height = kKeyHeight)
    {
        auto keyboard = std::make_unique<Keyboard>("Kbd", set, kFirstParam, first, count, &generator, fit, false);
        keyboard->setSize(width, height);
        keyboard->InitAsynchronouslyAtTheEnd();
        return keyboard;
    }
    KeyboardKey* Key(Keyboard& keyboard, int note)
    {
        // at() throws for a note that is not in the table. A note in the table can still yield
        // null, when its parameter was refused.
        return keyboard.GetKeyTable().at(static_cast<uint32_t>(note)).mKey;
    }
    // The value writes, one "id:Set(v,notify)" per write; gestures are checked separately.
    Journal Writes()
    {
        Journal writes;
        for (const auto& call : generator.Calls())
            if (call.kind == ControllerCall::Kind::kSetValueFromGui)
                writes.push_back(call.Text(true));
        return writes;
    }
    static std::string Write(uint32_t id, int velocity)
    {
        char buffer[64];
        // Velocity is sent as a fraction of 127: velocity 40 for id 10 reads
        // 10:Set(0.3150,notify), and a release is the same text with 0.0000.
        std::snprintf(buffer, sizeof(buffer), "%u:Set(%.4f,notify)", id, velocity / 127.0);
        return buffer;
    }
    FakeParameterControllerGenerator generator;
};
} // namespace

TEST_F(KeyboardTest, ReadsTheImageSetIntoKeysAtTheirPositions)
{
    // Written at x 0, 20, 40, 60 and 80. Note 60 starts at 20, which is subtracted, so notes 60 to
    // 62 land at 0, 20 and 40.
    const auto set = WriteKeySet("three", {59, 60, 61, 62, 63});
    auto keyboard = Make(set, 60, 3);
    ASSERT_EQ(keyboard->GetKeyTable().size(), 3u) << "notes outside the range are ignored";
    for (int i = 0; i < 3; ++i) {
        KeyboardKey* key = Key(*keyboard, 60 + i);
        SCOPED_TRACE(i);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->getName(), juce::String("Kbd_") + juce::String(60 + i));
        EXPECT_EQ(key->getBounds(), juce::Rectangle<int>(i * kKeyWidth, 0, kKeyWidth, kKeyHeight))
            << "relative to the lowest key";
        EXPECT_EQ(key->GetParamId(0), kFirstParam + i);
    }
}

TEST_F(KeyboardTest, RefusesImageSetsThatDoNotMatch)
{
    // Three notes from 60 are asked for but 61 has no images, so two keys are found.
    WriteKeySet("gap", {60, 62});
    WriteKeySet("stray", {60});
    // The one key matches; the set is refused because of this .png, whose name does not follow the
    // pattern.
    DataFolder().getChildFile("stray/notes.png").replaceWithText("x");
    const struct {
        const char* set;
        int count;
        const char* message;
    } cases[] = {
        {"gap", 3, "Nb keys in xml (3) is different of nb resources files (2)"},
        {"stray", 1, "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        try {
            Keyboard keyboard("Kbd", c.set, kFirstParam, 60, c.count, &generator, false, false);
            ADD_FAILURE() << "no exception";
        } catch (const Tessoly::CException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    EXPECT_ANY_THROW(Keyboard("Kbd", "no_such_set", kFirstParam, 60, 1, &generator, false, false));
}

TEST_F(KeyboardTest, VelocityFollowsThePressHeight)
{
    // The fraction of the height times 127 is cut, not rounded, and held within 1 to 127: 299 /
    // 300 * 127 = 126.58 gives 126. The lower bound keeps a press apart from 0, the value a
    // release writes. NaN gives 1 and a height of 0 gives 127.
    const struct {
        float y, height;
        int velocity;
    } cases[] = {
        {0.0f, 127.0f, 1},     {126.0f, 127.0f, 126}, {63.5f, 127.0f, 63}, {299.0f, 300.0f, 126},
        {500.0f, 127.0f, 127}, {NAN, 127.0f, 1},      {10.0f, 0.0f, 127},  {-5.0f, 127.0f, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Keyboard::VelocityAt(c.y, c.height), c.velocity) << c.y << " / " << c.height;
}

TEST_F(KeyboardTest, GlissandoReleasesEachKeyBeforeTheNext)
{
    auto keyboard = Make(WriteKeySet("gliss", {60, 61, 62}), 60, 3);
    Stage stage(*keyboard);
    // Drag offsets count from the press point: x goes 5, 25, 45, 45, so it crosses keys 60, 61 and
    // 62 and ends with a move inside 62. That last move sends a new velocity, 70, without a
    // release in between.
    stage.mouse.Play("press; drag 20 10; drag 40 20; drag 40 30; release", stage.mouse.PointOf(*keyboard, {5, 40}));
    // The key moves to its down position while held, so the drag rows are 40 + dy.
    EXPECT_EQ(Writes(), (Journal{Write(kFirstParam, 40), Write(kFirstParam, 0), Write(kFirstParam + 1, 50),
                                 Write(kFirstParam + 1, 0), Write(kFirstParam + 2, 60), Write(kFirstParam + 2, 70),
                                 Write(kFirstParam + 2, 0)}));
    EXPECT_EQ(generator.OpenGestures(), 0);
    EXPECT_EQ(keyboard->GetCurrentKey(), -1);
    for (int note : {60, 61, 62})
        EXPECT_FALSE(Key(*keyboard, note)->GetToggleState()) << note;
}

TEST_F(KeyboardTest, KeyShowsItsParameter)
{
    auto keyboard = Make(WriteKeySet("follow", {60, 61}), 60, 2);
    KeyboardKey* key = Key(*keyboard, 61);
    generator.PushChange(kFirstParam + 1, 0.5f);
    PumpMessages();
    EXPECT_TRUE(key->GetToggleState());
    EXPECT_EQ(key->getX(), kKeyWidth + kDownShift) << "at its down position";
    generator.PushChange(kFirstParam + 1, 0.0f);
    PumpMessages();
    EXPECT_FALSE(key->GetToggleState());
    EXPECT_EQ(key->getX(), kKeyWidth);
}

TEST_F(KeyboardTest, ClosingTheEditorMidPressReleasesTheKey)
{
    // Both orders of teardown: the keyboard goes first while its window still exists, or the
    // window goes first while the keyboard lives on. Either way the held key must send its zero
    // exactly once.
    for (const bool destroyKeyboard : {true, false}) {
        SCOPED_TRACE(destroyKeyboard ? "keyboard destroyed" : "window closed");
        // The generator serves both rounds, so the writes of the first have to be dropped.
        generator.ClearJournal();
        auto keyboard = Make(WriteKeySet("close", {60, 61}), 60, 2);
        auto stage = std::make_unique<Stage>(*keyboard);
        stage->mouse.Press(stage->mouse.PointOf(*keyboard, {25, 90}));
        ASSERT_EQ(keyboard->GetCurrentKey(), 61);
        if (destroyKeyboard)
            keyboard.reset();
        stage.reset();
        keyboard.reset();
        EXPECT_EQ(Writes(), (Journal{Write(kFirstParam + 1, 90), Write(kFirstParam + 1, 0)}));
        EXPECT_EQ(generator.OpenGestures(), 0);
    }
}

TEST_F(KeyboardTest, LostReleaseLetsGoAtTheNextFocusChange)
{
    auto keyboard = Make(WriteKeySet("lost", {60, 61}), 60, 2);
    Stage stage(*keyboard);
    juce::TextEditor elsewhere;
    TestWindow other(elsewhere, {300, 0});
    elsewhere.setSize(50, 20);
    stage.mouse.Press(stage.mouse.PointOf(*keyboard, {5, 30}));
    ASSERT_EQ(keyboard->GetCurrentKey(), 60);
    // Another window takes the mouse: the button is up, but the keyboard never heard it.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
    // No mouse-up event is sent, so the focus change is what makes the keyboard let key 60 go.
    elsewhere.grabKeyboardFocus();
    PumpMessages(20);
    EXPECT_EQ(keyboard->GetCurrentKey(), -1);
    EXPECT_EQ(Writes().back(), Write(kFirstParam, 0));
    EXPECT_EQ(generator.OpenGestures(), 0);
}

TEST_F(KeyboardTest, FitStretchesTheSetToTheKeyboard)
{
    auto keyboard = Make(WriteKeySet("fit", {60, 61, 62, 63}), 60, 4, true, 200, 60);
    // Down extent: 3 * 20 + 2 + 20 = 82; the highest key's down image ends at the right edge.
    KeyboardKey* highest = Key(*keyboard, 63);
    // Moves the key to its down image, the one that sets the right edge. Native 62 + 20 = 82 is
    // stretched by 200 / 82, about 2.44, so the edge falls near 200; the tolerance leaves room for
    // rounding to pixels.
    highest->SetToggleState(true);
    EXPECT_NEAR(highest->getRight(), 200, 3);
    // The height has its own factor, 60 / 127, and shrinks while the width grows.
    EXPECT_EQ(highest->getHeight(), 60);
    EXPECT_EQ(Key(*keyboard, 60)->getX(), 0);

    // A highest key without an up image leaves nothing to divide by: native sizes, no throw.
    LogCapture log;
    auto unfit = Make(WriteKeySet("nofit", {60, 61}, false), 60, 2, true, 200, 60);
    EXPECT_EQ(Key(*unfit, 60)->getWidth(), kKeyWidth);
    EXPECT_TRUE(log.Contains("no extent to fit the keys to"));
}

TEST_F(KeyboardTest, ReleaseWithoutAHeldKeyOnlyLogs)
{
    auto keyboard = Make(WriteKeySet("idle", {60}), 60, 1);
    LogCapture log;
    keyboard->ReleaseCurrentKey();
    // Note 99 is outside the single-key set. It is refused with the same message as the release
    // above, which makes the count 2.
    keyboard->PressKey(99, 64);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(log.Count("Midi Note sent not enabled on Keyboard"), 2u);
    EXPECT_TRUE(log.Contains("inKeyNum = 99"));
}

namespace {
// The editor's factory: ids from `limit` on have no parameter and are refused.
class LimitedGenerator : public DeclarativeUI::IParameterControllerGenerator {
public:
    LimitedGenerator(FakeParameterControllerGenerator& fake, uint32_t limit) : mFake(fake), mLimit(limit) {}
    std::unique_ptr<IParameterController> CreateParameterController(uint32_t id, DeclarativeUI::SmartComponent* widget,
                                                                    DeclarativeUI::IViewControlled* view) override
    {
        if (id >= mLimit)
            throw Tessoly::CException("No parameter with id " + std::to_string(id), __FILE__, __LINE__);
        return mFake.CreateParameterController(id, widget, view);
    }

private:
    FakeParameterControllerGenerator& mFake;
    uint32_t mLimit;
};
} // namespace

// The last keys lie past the parameters: they are drawn but have no controller, and playing
// them, pressed or reached by a glissando, sends no edit at all.
TEST_F(KeyboardTest, KeysPastTheParametersAreDrawnButSendNothing)
{
    // Ids 10 and 11 exist, ids 12 and 13 do not: notes 60 and 61 are playable, 62 and 63 are
    // silent.
    LimitedGenerator limited(generator, kFirstParam + 2);
    LogCapture log;
    auto keyboard = std::make_unique<Keyboard>("Kbd", WriteKeySet("short", {60, 61, 62, 63}), kFirstParam, 60, 4,
                                               &limited, false, false);
    keyboard->setSize(100, kKeyHeight);
    // The generator throws for two keys; the keyboard must take that as a missing parameter, log
    // it and go on with the others.
    ASSERT_NO_THROW(keyboard->InitAsynchronouslyAtTheEnd());
    EXPECT_NE(Key(*keyboard, 61), nullptr);
    // The table still has the entry, or at() would throw; only its key pointer is null.
    EXPECT_EQ(Key(*keyboard, 62), nullptr);
    EXPECT_EQ(Key(*keyboard, 63), nullptr);
    EXPECT_GE(log.Count("has no parameter (id " + std::to_string(kFirstParam + 3) + ")"), 1u);
    // Both silent keys still show their picture where they belong.
    int pictures = 0;
    // The silent keys' pictures are plain image components among the children; the count of two
    // shows that the bound keys add none of their own here.
    for (juce::Component* child : keyboard->getChildren())
        if (dynamic_cast<juce::ImageComponent*>(child) != nullptr) {
            ++pictures;
            EXPECT_TRUE(child->getX() == 2 * kKeyWidth || child->getX() == 3 * kKeyWidth) << child->getX();
        }
    EXPECT_EQ(pictures, 2);

    Stage stage(*keyboard);
    generator.ClearJournal();
    // x = 65 lies on note 63. The whole journal is checked, not only the writes, so an opened
    // gesture would show up too.
    stage.mouse.Play("press; release", stage.mouse.PointOf(*keyboard, {3 * kKeyWidth + 5, 40}));
    EXPECT_TRUE(generator.Calls().empty()) << "a key without parameter sends nothing";
    keyboard->PressKey(63, 100);
    EXPECT_TRUE(generator.Calls().empty());
    EXPECT_EQ(keyboard->GetCurrentKey(), -1);

    // A glissando from a bound key onto the silent ones ends with that key released.
    stage.mouse.Play("press; drag 20 0; drag 40 0; release", stage.mouse.PointOf(*keyboard, {25, 40}));
    EXPECT_EQ(Writes(), (Journal{Write(kFirstParam + 1, 40), Write(kFirstParam + 1, 0)}));
    EXPECT_EQ(generator.OpenGestures(), 0);
    EXPECT_EQ(keyboard->GetCurrentKey(), -1);
}
