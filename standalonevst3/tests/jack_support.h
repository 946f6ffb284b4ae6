#pragma once
// JACK for the tests: jackd with the dummy backend under a server name of its own (started and
// stopped by the test), and a recording client that reads what the program sends to JACK.
#include "standalone_test_support.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace StandaloneTest {

inline constexpr int kJackRate = 48000;
inline constexpr int kJackPeriod = 256;

// jackd with the dummy backend under a server name of its own, so parallel tests never meet.
class DummyJackServer {
public:
    // A server name no other test uses.
    static std::string NewName()
    {
        return "zem_standalone_" + std::to_string(::getpid()) + "_" + std::to_string(sCount++);
    }

    // Synchronous cycles wait for a late client instead of going on without its block, so a
    // recording has no gaps however loaded the machine. Not for a test that kills a client:
    // the server would then wait for the dead one.
    enum class Cycles { kAsynchronous, kSynchronous };

    explicit DummyJackServer(std::string name = NewName(), Cycles cycles = Cycles::kAsynchronous)
        : mName(std::move(name))
    {
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        setenv("JACK_DEFAULT_SERVER", mName.c_str(), 1);
        // A long client timeout: on a loaded machine JACK would otherwise drop a slow client.
        mArgs = {"jackd", "-n", mName.c_str(), "--no-realtime", "-t", "10000"};
        if (cycles == Cycles::kSynchronous)
            mArgs.push_back("--sync");
        for (const char* a : {"-d", "dummy", "-r", mRate.c_str(), "-p", mPeriod.c_str()})
            mArgs.push_back(a);
        mArgs.push_back(nullptr);
        Start();
    }
    DummyJackServer(const DummyJackServer&) = delete;
    DummyJackServer& operator=(const DummyJackServer&) = delete;
    ~DummyJackServer()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(mPid, nullptr, WNOHANG) == mPid)
                return;
            ::usleep(50000);
        }
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    // True once a client can connect. JACK runs at most eight servers on a machine at once, so a
    // server that could not start (others' still ending) is started again, for a while.
    bool WaitUntilRunning()
    {
        for (int i = 0; i < kStartPolls && mPid > 0; ++i) {
            jack_status_t status;
            if (jack_client_t* probe = jack_client_open("zem_probe", JackNoStartServer, &status)) {
                jack_client_close(probe);
                return true;
            }
            if (::waitpid(mPid, nullptr, WNOHANG) == mPid)
                Start();
            ::usleep(kPollMicroseconds);
        }
        return false;
    }

    const std::string& Name() const { return mName; }

private:
    static constexpr int kPollMicroseconds = 50000;
    static constexpr int kStartPolls = 600; // 30 s

    // The argument list is made before the fork: the child of a process with threads only
    // calls exec.
    void Start()
    {
        mPid = ::fork();
        if (mPid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvp("jackd", const_cast<char* const*>(mArgs.data()));
            ::_exit(127);
        }
    }

    static inline int sCount = 0;
    std::string mName;
    const std::string mRate = std::to_string(kJackRate);
    const std::string mPeriod = std::to_string(kJackPeriod);
    std::vector<const char*> mArgs;
    pid_t mPid = -1;
};

// Keeps what arrives at its input port while asked to.
class JackRecorder {
public:
    // A running server may refuse a client now and then on a loaded machine: tries for a few
    // seconds.
    JackRecorder()
    {
        jack_status_t status{};
        for (int i = 0; i < 100 && mClient == nullptr; ++i) {
            mClient = jack_client_open("zem_recorder", JackNoStartServer, &status);
            if (mClient == nullptr)
                ::usleep(50000);
        }
        if (mClient == nullptr) {
            std::fprintf(stderr, "the recording client could not open: status 0x%x\n", static_cast<unsigned>(status));
            return;
        }
        mPort = jack_port_register(mClient, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(mClient, &JackRecorder::Process, this);
        jack_activate(mClient);
    }
    ~JackRecorder()
    {
        if (mClient != nullptr) {
            jack_deactivate(mClient);
            jack_client_close(mClient);
        }
    }
    // The program's port may still be on its way (on a loaded machine, its next look for the
    // server): tries for a few seconds.
    bool Connect(const char* source)
    {
        for (int i = 0; i < 100 && mClient != nullptr; ++i) {
            if (jack_connect(mClient, source, jack_port_name(mPort)) == 0)
                return true;
            ::usleep(50000);
        }
        if (mClient != nullptr)
            if (const char** ports = jack_get_ports(mClient, nullptr, nullptr, 0)) {
                for (const char** p = ports; *p != nullptr; ++p)
                    std::fprintf(stderr, "jack port: %s\n", *p);
                jack_free(ports);
            }
        return false;
    }
    // The next `samples` samples that arrive, without a gap: the process callback never waits
    // and never skips a block (a skipped block would smear the pitch read from the recording).
    std::vector<float> Record(size_t samples)
    {
        mWanted.store(0);
        mSamples.assign(samples + 8192, 0.f);
        mFilled.store(0);
        mWanted.store(samples);
        PumpUntil([&] { return mFilled.load() >= samples; }, 10000);
        mWanted.store(0);
        std::vector<float> taken(mSamples.begin(),
                                 mSamples.begin() + static_cast<long>(std::min(mFilled.load(), samples)));
        return taken;
    }

private:
    static int Process(jack_nframes_t n, void* arg)
    {
        auto* self = static_cast<JackRecorder*>(arg);
        const auto* in = static_cast<const float*>(jack_port_get_buffer(self->mPort, n));
        const size_t wanted = self->mWanted.load();
        const size_t filled = self->mFilled.load();
        if (filled < wanted && filled + n <= self->mSamples.size()) {
            std::copy(in, in + n, self->mSamples.begin() + static_cast<long>(filled));
            self->mFilled.store(filled + n);
        }
        return 0;
    }

    jack_client_t* mClient = nullptr;
    jack_port_t* mPort = nullptr;
    // Written by the process callback while mWanted is set, read by the test once it is full.
    std::vector<float> mSamples;
    std::atomic<size_t> mWanted{0};
    std::atomic<size_t> mFilled{0};
};

inline bool HaveJackd() { return ::system("command -v jackd >/dev/null 2>&1") == 0; }

} // namespace StandaloneTest
