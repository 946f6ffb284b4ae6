// The organ's internal quantities decoded from its parameters: footage and voice levels,
// switches and the contact-ageing values. Levels are floats because glides drive them.
#pragma once

namespace Tessoly {
namespace Processor {

enum Section { kUpper = 0, kLower = 1, kBass = 2 };
enum Voice { kFlute = 0, kReed = 1, kSaw = 2 };

struct OrganSettings {
    float mFootage[2][9] = {}; // [upper/lower][footage 1..8]; entry 0 unused
    float mVoice[3][3] = {};   // [upper/lower/bass][flute/reed/saw]
    bool mBassSwitch = false;  // the "Bass" switch, forced on in MIDI mode 2
    bool mBassFootage = false; // "BassFt": the bass sounds from its own tables
    double mBassAttack = 0.0;
    double mBassDecay = 0.0;
    bool mTremoloOn = false;
    double mTremoloLowGain = 0.989;
    bool mPercussionFootage[4] = {};
    int mActivePercussion = 0;
    double mPercussionDecay = 0.0;
    bool mExtMode = false;
    bool mVoiceModel = false;
    double mNoiseFloorGain = 0.0;
    double mBaseSpread = 0.0;     // seconds
    double mVelocitySpread = 0.0; // seconds
    double mContactJitter = 0.0;  // seconds
    float mContactNoiseGain = 0.0f;
    int mAgedKeys = 0;
};

} // namespace Processor
} // namespace Tessoly
