#pragma once
// What the fake VST2 effect records, for the tests that load it. A test reaches the record of
// the loaded copy through the effect's vendor-specific opcode (kRecordOpcode), since the library
// exports nothing but "main".
#include <cstdint>

namespace FakeVst2 {

constexpr int32_t kRecordOpcode = 50;        // effVendorSpecific
constexpr int32_t kRecordIndex = 0x52454344; // 'RECD'
constexpr int kMaxLog = 512;
constexpr int kParameters = 2;
constexpr int kEditorWidth = 320;
constexpr int kEditorHeight = 200;

struct Record {
    int opcodes[kMaxLog]; // dispatcher opcodes in call order
    int opcodeCount;
    float sampleRates[16]; // effSetSampleRate values
    int sampleRateCount;
    int processEventsCalls;
    int eventsPerCall; // of the last call
    int notesOn;
    int lastPitch;
    int processCalls;
    int longestProcess;
    double lastTempo;
    int lastPlaying;
    double lastPpq;
    int32_t lastSetChunkBytes;
    void* editorWindow;
    int effectsAlive;
};

} // namespace FakeVst2
