#pragma once
// The built bundle copied into a private folder with the test layout as its layout
// description, loaded once per test process, and one plug-in instance with its editor view.
#include "EditorTestHost.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace EditorTest {

// The private bundle's module path; the layout file is the fixture `layout` (once per process).
const std::string& ModulePath(const std::string& layout = "test_layout.xml");
// The private data folder ("log.conf", "uistate.xml"). Its "log.conf" sends the categories
// "gui" (notice), "view" and "description" (error) of the module to LogFile().
const std::string& DataFolder();
const std::string& LogFile();
// The module's log written after `offset` (bytes); both wait for its log thread to write
// what was logged before the call.
std::string ReadLog(size_t offset = 0);
size_t LogSize();
// Occurrences of `text` in `log`.
size_t Count(const std::string& log, const std::string& text);
// Threads of this process.
int ThreadCount();
int OpenDescriptorCount();
// The loaded module's factory (a new reference), or null with `error` set.
Steinberg::IPluginFactory* CreateFactory(std::string& error);

// A test holding the loaded module's factory, the bundle's layout being the fixture `layout`
// (the first test of the process decides); set-up fails the test without one.
class FactoryTest : public ::testing::Test {
protected:
    explicit FactoryTest(std::string layout = "test_layout.xml") : mLayout(std::move(layout)) {}
    void SetUp() override
    {
        ModulePath(mLayout);
        mFactory = CreateFactory(mError);
        ASSERT_NE(mFactory, nullptr) << mError;
    }
    void TearDown() override
    {
        if (mFactory != nullptr)
            mFactory->release();
    }
    const std::string mLayout;
    Steinberg::IPluginFactory* mFactory = nullptr;
    std::string mError;
};

// One instance with a host window and a frame; OpenEditor creates, frames and attaches its view.
class EditorInstance {
public:
    explicit EditorInstance(Steinberg::IPluginFactory* factory, int width = 800, int height = 600);
    ~EditorInstance();

    bool Ok() const { return mInstance != nullptr && mInstance->Ok() && mWindow.GetDisplay() != nullptr; }
    Steinberg::tresult OpenEditor();
    void CloseEditor();

    TestHost::Instance& Plugin() { return *mInstance; }
    Steinberg::IPlugView* View() const { return mView; }
    PlugFrame& Frame() { return mFrame; }
    HostWindow& Window() { return mWindow; }

private:
    Steinberg::Vst::HostApplication mHost;
    std::unique_ptr<TestHost::Instance> mInstance;
    HostWindow mWindow;
    PlugFrame mFrame;
    Steinberg::IPlugView* mView = nullptr;
    bool mAttached = false;
};

// The instrument's real layout as the build made it.
std::string InstrumentLayout();

// A point in the host window, in pixels.
struct Point {
    int x;
    int y;
};

// The module with the instrument's real layout: one instance with its editor open and painted
// in a host window of the layout's size, driven by a real pointer (XTest).
class InstrumentEditorTest : public FactoryTest {
protected:
    static constexpr int kLayoutWidth = 1240;
    static constexpr int kLayoutHeight = 640;

    InstrumentEditorTest() : FactoryTest(InstrumentLayout()) {}
    void SetUp() override;
    void TearDown() override;

    Steinberg::Vst::IEditController* Controller() const { return mEditor->Plugin().mController; }
    // The parameter of that title; kNoParamId, and the test failed, when there is none.
    Steinberg::Vst::ParamID IdOf(const std::string& title) const;
    // A press and a release at `at`, then `settleMs` of the host's loop.
    void Click(Point at, int settleMs = 200);

    std::unique_ptr<EditorInstance> mEditor;
};

} // namespace EditorTest
