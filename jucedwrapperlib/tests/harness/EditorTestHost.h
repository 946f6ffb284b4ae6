#pragma once
// An X11 host of our own for the editor tests: a plug frame whose run loop is a poll() over
// the descriptors the plug-in registers plus its timers, an X11 parent window, screenshots of
// that window written as PNG, and real pointer input through XTest.
#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct _XDisplay;

namespace EditorTest {

// IPlugFrame with IRunLoop. Owned by the test: reference counting is a no-op.
class PlugFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop {
public:
    PlugFrame() = default;
    virtual ~PlugFrame() = default;

    // Runs the loop for `ms` milliseconds: ready descriptors and due timers are served.
    void Pump(int ms);
    // Pumps until `done` holds or `ms` pass; true when it held.
    bool PumpUntil(const std::function<bool()>& done, int ms);

    size_t HandlerCount() const;
    size_t DescriptorCount() const;
    size_t TimerCount() const { return mTimers.size(); }
    int ResizeRequests() const { return mResizeRequests; }
    void SetOfferRunLoop(bool offer) { mOfferRunLoop = offer; }
    // A host whose loop refuses descriptors (registerEventHandler fails).
    void SetRefuseDescriptors(bool refuse) { mRefuseDescriptors = refuse; }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
    // FUnknown
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };
    void RunOnce(int timeoutMs);

    std::multimap<Steinberg::Linux::IEventHandler*, int> mHandlers;
    std::vector<Timer> mTimers;
    int mResizeRequests = 0;
    bool mOfferRunLoop = true;
    bool mRefuseDescriptors = false;
};

// X11 types without Xlib's macros, which collide with gtest.
using XDisplay = ::_XDisplay;
using XWindowId = unsigned long;

// A top-level X11 window of the test's own display connection, mapped at construction.
class HostWindow {
public:
    HostWindow(int width, int height);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    XDisplay* GetDisplay() const { return mDisplay; }
    XWindowId GetWindow() const { return mWindow; }
    void* Handle() const { return reinterpret_cast<void*>(mWindow); }
    void Resize(int width, int height);
    // Moves the window on the screen, as a user dragging its frame does.
    void Move(int x, int y);
    // Number of child windows the plug-in has put into this window.
    int ChildCount() const;

    // The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
    std::vector<uint32_t> Capture(int& width, int& height) const;
    bool SaveScreenshot(const std::string& path) const;

    // Real pointer input through XTest, in window coordinates.
    void MovePointer(int x, int y) const;
    void PressButton(bool down) const;

private:
    XDisplay* mDisplay = nullptr;
    XWindowId mWindow = 0;
};

bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int width, int height);

} // namespace EditorTest
