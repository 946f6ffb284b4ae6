// Renders the instrument's real editor (the real builder over "Zem V_gui.xml" and the drawn
// images, no host) into PNG files: one per main page, one per effect page and one per speaker
// page, each with the other groups at their defaults, the about panel, a tooltip over a drawbar
// (the pointer resting on it) and the save dialog. Run it under a display (xvfb-run -a).
//
// Usage: RenderSnapshots [output folder]   (default: "snapshots" beside the build's bundle)
#include "jucedwrapperlib/tests/InstrumentLayoutEditor.h"

#include "jucetessolylib/src/DeclarativeUI/IViewControlled.h"
#include "jucetessolylib/src/PresetBrowser/TessolyToolbarPreset.h"
#include "jucetessolylib/src/widgets/TooltipManager.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace {

namespace fs = std::filesystem;

bool WritePng(const juce::Image& image, const fs::path& path)
{
    const juce::File file(path.string());
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
}

// The parameter that the page group `group` follows, as the layout binds it.
uint32_t SelectorOf(InstrumentLayout::Editor& editor, const std::string& group)
{
    auto* bound = dynamic_cast<Tessoly::JuceTessolyLib::DeclarativeUI::IViewControlled*>(editor.Group(group));
    if (bound == nullptr || bound->GetParamCount() == 0)
        throw std::runtime_error("the page group " + group + " follows no parameter");
    return bound->GetParamId(0);
}

// What a host's new instance shows: once connected to its processor the controller loads the
// layout's default preset, and the toolbar names it. Here there is no processor to connect.
bool LoadDefaultPreset(InstrumentLayout::Editor& editor)
{
    const std::unique_ptr<juce::XmlElement> layout = juce::parseXML(juce::File(InstrumentLayout::LayoutPath()));
    const juce::XmlElement* preset = layout != nullptr ? layout->getChildByName("default_preset") : nullptr;
    auto* presets = editor.Controller().GetPresetManager();
    Tessoly::JuceTessolyLib::PresetData found;
    return preset != nullptr && presets != nullptr &&
           presets->GetPresetList().Find(preset->getStringAttribute("bank").toStdString(),
                                         preset->getStringAttribute("preset").toStdString(), found) &&
           presets->Load(found);
}

// Shows main page `page`, then selects item `item` of the selector `id` (or none).
bool Render(InstrumentLayout::Editor& editor, int page, uint32_t id, int item, int items, const fs::path& path)
{
    editor.Group("MainPages")->SetActivePage(page);
    if (items > 0)
        editor.SetFromHost(id, static_cast<double>(item) / (items - 1));
    InstrumentLayout::Editor::Dispatch(60);
    const bool written = WritePng(editor.Snapshot(), path);
    std::printf("%s %s\n", written ? "wrote" : "cannot write", path.string().c_str());
    return written;
}

// The pointer brought to rest on a drawbar (its enter event, as JUCE delivers it), until the
// tooltip manager shows its bubble.
bool RenderTooltip(InstrumentLayout::Editor& editor, const fs::path& path)
{
    constexpr int kHoverMs = 1400;
    editor.Group("MainPages")->SetActivePage(0);
    juce::Component* drawbar = editor.Find("UpperDrawbar2");
    auto* tooltips = editor.GetBuilder().GetParamTooltipManager();
    bool written = false;
    if (drawbar != nullptr && tooltips != nullptr) {
        const juce::Point<float> at(drawbar->getWidth() / 2.0f, 30.0f);
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::MouseEvent enter(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                     0.0f, drawbar, drawbar, now, at, now, 0, false);
        drawbar->mouseEnter(enter);
        InstrumentLayout::Editor::Dispatch(kHoverMs);
        written = tooltips->GetBubble().isVisible() && WritePng(editor.Snapshot(), path);
        drawbar->mouseExit(enter);
    }
    std::printf("%s %s\n", written ? "wrote" : "cannot write", path.string().c_str());
    return written;
}

// Pictures the modal dialog once it has settled, then cancels it.
class DialogPicture : public juce::Timer {
public:
    static constexpr int kSettleTicks = 4;

    explicit DialogPicture(const fs::path& path) : mPath(path) {}
    void timerCallback() override
    {
        juce::Component* dialog = juce::Component::getCurrentlyModalComponent();
        if (dialog == nullptr || ++mTicks < kSettleTicks)
            return;
        stopTimer();
        mWritten = WritePng(dialog->createComponentSnapshot(dialog->getLocalBounds(), true, 1.0f), mPath);
        dialog->exitModalState(0);
    }
    bool Written() const { return mWritten; }

private:
    fs::path mPath;
    int mTicks = 0;
    bool mWritten = false;
};

// The preset toolbar's save dialog as it opens: pictured from inside its modal loop, then cancelled.
bool RenderSaveDialog(InstrumentLayout::Editor& editor, const fs::path& path)
{
    auto* toolbar = dynamic_cast<Tessoly::JuceTessolyLib::TessolyToolbarPreset*>(editor.Find("PresetToolbar"));
    if (toolbar == nullptr)
        return false;
    DialogPicture picture(path);
    picture.startTimer(50);
    Tessoly::JuceTessolyLib::PresetData target;
    toolbar->ShowSaveAsDialog(target, false);
    picture.stopTimer();
    std::printf("%s %s\n", picture.Written() ? "wrote" : "cannot write", path.string().c_str());
    return picture.Written();
}

int RenderAll(const fs::path& output)
{
    InstrumentLayout::Editor editor(true);
    if (editor.Initialised() && !LoadDefaultPreset(editor))
        std::fprintf(stderr, "the layout's default preset is not among the bundle's presets\n");
    if (!editor.Initialised() || !editor.Build()) {
        std::fprintf(stderr, "the editor cannot be built from %s\n", InstrumentLayout::LayoutPath().c_str());
        return 1;
    }
    fs::create_directories(output);
    int failures = 0;
    const auto& groups = InstrumentLayout::Pages();
    const auto& main = groups[0].pages;
    for (size_t p = 0; p < main.size(); ++p)
        failures += Render(editor, static_cast<int>(p), 0, 0, 0, output / (std::string(main[p]) + ".png")) ? 0 : 1;
    // The effect and speaker pages lie on the effects page; the selectors are left where the last
    // picture put them until the default preset is loaded again for the pictures after them.
    for (size_t group = 1; group < groups.size(); ++group) {
        const uint32_t id = SelectorOf(editor, groups[group].group);
        const auto& pages = groups[group].pages;
        const int n = static_cast<int>(pages.size());
        for (int i = 0; i < n; ++i)
            failures +=
                Render(editor, 1, id, i, n, output / (std::string(pages[static_cast<size_t>(i)]) + ".png")) ? 0 : 1;
    }
    LoadDefaultPreset(editor);
    // The about panel over the organ page.
    editor.GetBuilder().ShowAboutPanel();
    failures += Render(editor, 0, 0, 0, 0, output / "AboutPanel.png") ? 0 : 1;
    editor.Find("AboutPanel")->setVisible(false);
    failures += RenderTooltip(editor, output / "TooltipOverDrawbar.png") ? 0 : 1;
    failures += RenderSaveDialog(editor, output / "SaveDialog.png") ? 0 : 1;
    return failures == 0 ? 0 : 1;
}

// Xvfb runs no window manager, so some atoms JUCE asks for are missing, and Xlib's default error
// handler ends the process (JUCE installs a forgiving one only in applications). The save
// dialog's window is the one window this program opens; Xlib is JUCE's, loaded at run time.
void IgnoreXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
        if (auto set = reinterpret_cast<SetHandler>(dlsym(x11, "XSetErrorHandler")))
            set([](void*, void*) { return 0; });
}

} // namespace

int main(int argc, char** argv)
{
    IgnoreXErrors();
    const fs::path output =
        argc > 1 ? fs::path(argv[1]) : fs::path(ZEM_BUNDLE_DIR).parent_path().parent_path().parent_path() / "snapshots";
    juce::ScopedJuceInitialiser_GUI gui;
    try {
        return RenderAll(output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snapshot failed: %s\n", e.what());
        return 1;
    }
}
