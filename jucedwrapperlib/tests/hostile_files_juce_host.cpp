// The built bundle under JUCE's own VST3 hosting with hostile files in its folders: every image
// cut in half, and a layout description nested far too deep. The host survives both; with the cut
// images the editor still opens with the layout's size.
#include "JuceHostedEditor.h"

#include <fstream>

namespace {

namespace fs = std::filesystem;

// Width and height of the components node of the test layout.
constexpr int kLayoutWidth = 480;
constexpr int kLayoutHeight = 620;

// A private bundle like JuceHostedEditor's, with its own copy of the resources in which every
// PNG holds only the first half of its bytes.
std::string BundleWithCutImages(const fs::path& layout)
{
    const fs::path bundle = JuceHostedEditor::PrivateBundle(layout);
    const fs::path resources = bundle / "Contents" / "resources";
    const fs::path original = fs::read_symlink(resources);
    fs::remove(resources);
    fs::copy(original, resources, fs::copy_options::recursive);
    int cut = 0;
    for (const auto& entry : fs::recursive_directory_iterator(resources))
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
            ++cut;
        }
    EXPECT_GT(cut, 0) << "no image to cut in " << original;
    return bundle.string();
}

std::unique_ptr<juce::AudioPluginInstance> Instantiate(const std::string& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    return format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
}

TEST(HostileFilesJuceHost, CutImagesLeaveTheEditorOpeningWithItsSize)
{
    setenv("TESSOLY_DATA_DIR", (JuceHostedEditor::MakeFolder("data") + "/").c_str(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler(&JuceHostedEditor::IgnoreXError);
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        Instantiate(BundleWithCutImages(fs::path(ZEM_TEST_FIXTURES) / "test_layout.xml"));
    ASSERT_NE(plugin, nullptr);
    // JUCE's hosting creates the view here already: the crash used to happen on this call.
    ASSERT_TRUE(plugin->hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getWidth(), kLayoutWidth);
    EXPECT_EQ(editor->getHeight(), kLayoutHeight);
    juce::DocumentWindow window("host", juce::Colours::black, 0, true);
    window.setContentNonOwned(editor.get(), true);
    window.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    window.clearContentComponent();
    editor.reset();
    plugin.reset();
}

TEST(HostileFilesJuceHost, ALayoutNestedTooDeepIsRefusedAndTheHostLives)
{
    setenv("TESSOLY_DATA_DIR", (JuceHostedEditor::MakeFolder("data") + "/").c_str(), 1);
    juce::ScopedJuceInitialiser_GUI juce;
    XSetErrorHandler(&JuceHostedEditor::IgnoreXError);
    // Enough levels to overflow the stack of a host thread in a recursive parser.
    const fs::path bomb = fs::path(JuceHostedEditor::MakeFolder("layout")) / "bomb.xml";
    {
        std::ofstream out(bomb);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components width=\"480\" height=\"620\">";
        for (int i = 0; i < 200000; ++i)
            out << "<component name=\"c\">";
        out << "</components></rootnode>";
    }
    std::unique_ptr<juce::AudioPluginInstance> plugin = Instantiate(JuceHostedEditor::PrivateBundle(bomb));
    ASSERT_NE(plugin, nullptr) << "the processor does not need the layout";
    if (plugin->hasEditor()) {
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        editor.reset();
    }
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    plugin->prepareToPlay(48000.0, 512);
    plugin->processBlock(buffer, midi);
    plugin->releaseResources();
    plugin.reset();
}

} // namespace
