// Renders the instrument's real editor (the real builder over "Zem V_gui.xml" and the drawn
// images, no host) into PNG files: one per main page, one per effect page and one per speaker
// page, each with the other groups at their defaults, and the about panel. Run it under a display (xvfb-run -a).
//
// Usage: RenderSnapshots [output folder]   (default: "snapshots" beside the build's bundle)
#include "jucedwrapperlib/tests/InstrumentLayoutEditor.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Parameter ids of the two selectors whose pages are rendered.
constexpr uint32_t kFxType = 69;
constexpr uint32_t kAmpType = 100;

bool WritePng(const juce::Image& image, const fs::path& path)
{
    const juce::File file(path.string());
    file.deleteFile();
    juce::FileOutputStream stream(file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream(image, stream);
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

int RenderAll(const fs::path& output)
{
    InstrumentLayout::Editor editor;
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
    // picture put them, and reset to their first item at the end.
    const std::pair<uint32_t, size_t> selectors[] = {{kFxType, 1}, {kAmpType, 2}};
    for (const auto& [id, group] : selectors) {
        const auto& pages = groups[group].pages;
        const int n = static_cast<int>(pages.size());
        for (int i = 0; i < n; ++i)
            failures += Render(editor, 1, id, i, n, output / (std::string(pages[static_cast<size_t>(i)]) + ".png")) ? 0 : 1;
    }
    // The about panel over the organ page.
    editor.GetBuilder().ShowAboutPanel();
    failures += Render(editor, 0, 0, 0, 0, output / "AboutPanel.png") ? 0 : 1;
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const fs::path output = argc > 1 ? fs::path(argv[1]) : fs::path(ZEM_BUNDLE_DIR).parent_path().parent_path().parent_path() / "snapshots";
    juce::ScopedJuceInitialiser_GUI gui;
    try {
        return RenderAll(output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snapshot failed: %s\n", e.what());
        return 1;
    }
}
