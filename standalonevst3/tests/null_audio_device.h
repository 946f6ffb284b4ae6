/*
 * Drives an audio callback in real time without hardware. The type creates a device by name, open
 * sets the rate, the block size and the buffers, and start hands over a callback and runs a thread
 * that stop ends again. In each round the thread has the callback fill both buffers, then appends
 * the left one to the recording while samples are still wanted. One mutex guards the callback and
 * another the recording, so a test may call Record, poll Recorded and then call TakeRecording
 * while audio runs.
 */
#pragma once
// An audio device type of our own for tests and benchmarks without sound hardware: its output
// device calls the callback from a thread of its own at the pace of real time and keeps what it
// was given while recording.
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace StandaloneTest {

// An output-only device that calls its callback from a thread of its own at the pace of real
// time and keeps the left and right channels while recording.
class NullAudioIODevice : public juce::AudioIODevice, private juce::Thread {
public:
    static inline const juce::Array<double> kRates{44100.0, 48000.0, 96000.0};
    static inline const juce::Array<int> kSizes{64, 128, 256, 480, 512, 1024, 2048};

    explicit NullAudioIODevice(const juce::String& name)
        : juce::AudioIODevice(name, "Null"), juce::Thread("NullAudioIODevice")
    {}
    ~NullAudioIODevice() override
    {
        // Ends the thread while the buffers and mutexes it uses still exist.
        stop();
        close();
    }

    juce::StringArray getOutputChannelNames() override { return {"Left", "Right"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return kRates; }
    juce::Array<int> getAvailableBufferSizes() override { return kSizes; }
    int getDefaultBufferSize() override { return 512; }

    // Call it only while stopped: the thread uses the rate, the size and both buffers, and open
    // changes them without a lock.
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        // Zero asks for the default of 48000; a rate outside the list, such as 22050, is refused
        // and the earlier settings stay.
        if (!kRates.contains(rate) && rate != 0)
            return "unsupported sample rate";
        mRate = rate > 0 ? rate : 48000.0;
        // An unlisted size is not an error: 300 becomes 512, so callers must read the size back.
        mSize = kSizes.contains(size) ? size : 512;
        mOutputs = outputs;
        mOutputs.setRange(2, 254, false);
        mOpen = true;
        mLeft.assign(static_cast<size_t>(mSize), 0.f);
        mRight.assign(static_cast<size_t>(mSize), 0.f);
        return {};
    }
    void close() override
    {
        stop();
        mOpen = false;
    }
    bool isOpen() override { return mOpen; }
    void start(juce::AudioIODeviceCallback* callback) override
    {
        if (!mOpen || callback == nullptr)
            return;
        stop();
        // The thread is not running yet, so the callback can prepare for the rate and size before
        // its first block.
        callback->audioDeviceAboutToStart(this);
        {
            std::lock_guard<std::mutex> lock(mCallbackMutex);
            mCallback = callback;
        }
        startThread(juce::Thread::Priority::high);
    }
    void stop() override
    {
        juce::AudioIODeviceCallback* old = nullptr;
        {
            // Waits for a block in progress, because run holds this mutex during the callback.
            // From here on the old callback gets no more blocks.
            std::lock_guard<std::mutex> lock(mCallbackMutex);
            old = mCallback;
            mCallback = nullptr;
        }
        // The mutex is free again by now, as run may need it to reach its exit check. The thread
        // may first sleep out one block, at most about 46 ms (2048 samples at 44100).
        stopThread(2000);
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return mCallback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return mSize; }
    double getCurrentSampleRate() override { return mRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return mOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    // Starts keeping the next `samples` samples of the left channel.
    void Record(size_t samples)
    {
        std::lock_guard<std::mutex> lock(mRecordMutex);
        mRecorded.clear();
        mWanted = samples;
    }
    bool Recorded() const
    {
        std::lock_guard<std::mutex> lock(mRecordMutex);
        // Without the first test an idle device would count as done, as zero samples are at least
        // zero wanted.
        return mWanted > 0 && mRecorded.size() >= mWanted;
    }
    std::vector<float> TakeRecording()
    {
        std::lock_guard<std::mutex> lock(mRecordMutex);
        // Ends the recording. Samples arrive in whole blocks, so a finished recording of 1000 at a
        // size of 512 holds 1024.
        mWanted = 0;
        return std::move(mRecorded);
    }
    size_t Blocks() const { return mBlocks.load(); }
    int LargestBlock() const { return mLargest.load(); }

private:
    void run() override
    {
        auto next = std::chrono::steady_clock::now();
        while (!threadShouldExit()) {
            {
                // Held for the whole callback, so the callback must not start or stop this device:
                // stop would take the same mutex again.
                std::lock_guard<std::mutex> lock(mCallbackMutex);
                if (mCallback != nullptr) {
                    float* channels[2] = {mLeft.data(), mRight.data()};
                    // Garbage in the buffers: the host must overwrite every sample.
                    std::fill(mLeft.begin(), mLeft.end(), 0.75f);
                    std::fill(mRight.begin(), mRight.end(), -0.75f);
                    mCallback->audioDeviceIOCallbackWithContext(nullptr, 0, channels, 2, mSize, {});
                    mBlocks++;
                    mLargest = std::max(mLargest.load(), mSize);
                }
            }
            {
                std::lock_guard<std::mutex> lock(mRecordMutex);
                if (mRecorded.size() < mWanted)
                    mRecorded.insert(mRecorded.end(), mLeft.begin(), mLeft.end());
            }
            // Adds to the last deadline, not to the present time, so rendering time does not build
            // up as drift: 512 samples at 48000 add 10666 microseconds. After a late block the
            // next may follow at once.
            next += std::chrono::microseconds(static_cast<long long>(1e6 * mSize / mRate));
            std::this_thread::sleep_until(next);
        }
    }

    double mRate = 48000.0;
    int mSize = 512;
    bool mOpen = false;
    juce::BigInteger mOutputs;
    std::vector<float> mLeft;
    std::vector<float> mRight;
    std::mutex mCallbackMutex;
    juce::AudioIODeviceCallback* mCallback = nullptr;
    mutable std::mutex mRecordMutex;
    std::vector<float> mRecorded;
    size_t mWanted = 0;
    std::atomic<size_t> mBlocks{0};
    std::atomic<int> mLargest{0};
};

class NullAudioIODeviceType : public juce::AudioIODeviceType {
public:
    static constexpr const char* kDeviceName = "Null Output";
    NullAudioIODeviceType() : juce::AudioIODeviceType("Null") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputs) const override
    {
        return wantInputs ? juce::StringArray() : juce::StringArray(kDeviceName, "Null Second");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : getDeviceNames(false).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& output, const juce::String&) override
    {
        const juce::String name = output.isEmpty() ? juce::String(kDeviceName) : output;
        if (!getDeviceNames(false).contains(name))
            return nullptr;
        // The caller owns the device; sLast only points at it and may be used only as long as it
        // lives.
        auto* device = new NullAudioIODevice(name);
        sLast = device;
        return device;
    }
    // The device created last (the one the manager holds).
    static inline NullAudioIODevice* sLast = nullptr;
};

} // namespace StandaloneTest
