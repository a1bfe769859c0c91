#pragma once
// The MIDI configurations a controller carries: the current one (index 0) and the fallback one
// of the chosen hardware controller (index 1), each assigning MIDI controllers, registered and
// non-registered parameter numbers to parameter ids. Only the in-memory tables: configuration
// files are read elsewhere.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

// How a MIDI-learned control takes a parameter over when their values differ.
enum ETakeoverMode : int32_t
{
    kTakeoverNone = 0,
    kTakeoverHook = 1,
    kTakeoverScale = 2,
    kTakeoverLegacyRelative = 3,
    kTakeoverKnob = 4,
    kTakeoverGlobal = 5,
};

struct SMidiAssignment
{
    uint32_t mParamId = 0;
    // Bounds on the controller's 0..127 scale.
    float mMin = 0.0f;
    float mMax = 127.0f;
    int32_t mTakeover = kTakeoverNone;
    bool mRelative = false;
    bool mOnlyIfChanged = false;
};

struct SMidiConfig
{
    std::string mName;
    bool mReadOnly = false;
    bool mModified = false;
    // Read by the "MIDI Controller" reaction: the user's own configuration; follow the controller.
    bool mUserOwned = false;
    bool mFollowController = false;
    // Keyed by controller number + channel × 130.
    std::map<uint32_t, SMidiAssignment> mAssignments;
    // Keyed by channel × 16,384 + parameter number.
    std::map<uint32_t, uint32_t> mRpn;
    std::map<uint32_t, uint32_t> mNrpn;
};

class MidiConfigManager
{
public:
    static constexpr uint32_t kCurrent = 0;
    static constexpr uint32_t kFallback = 1;
    static constexpr uint32_t kControllersPerChannel = 130;

    static uint32_t Key(uint32_t controller, uint32_t channel) { return controller + channel * kControllersPerChannel; }
    static uint32_t RpnKey(uint32_t parameter, uint32_t channel) { return channel * 16384 + parameter; }

    SMidiConfig& Config(uint32_t index) { return mConfigs[index & 1]; }
    const SMidiConfig& Config(uint32_t index) const { return mConfigs[index & 1]; }

    // The current configuration's assignment first, then, when allowed, the fallback one's.
    const SMidiAssignment* FindAssignment(uint32_t controller, uint32_t channel, bool withFallback) const;
    // The (controller, channel) pairs a configuration assigns to `id`.
    std::vector<std::pair<uint32_t, uint32_t>> AssignmentsOf(uint32_t id, uint32_t index) const;
    // Controller −1 removes every assignment of `id`; otherwise `id` moves to the controller,
    // which leaves whatever parameter held it. True when the configuration changed.
    bool SetMIDICCAssigned(uint32_t id, int32_t controller, int32_t channel, uint32_t index);
    // A read-only current configuration first becomes a copy under the first free "<name>_<n>".
    void MarkConfigModified(uint32_t index);
    // Whether the takeover lets a control's target value through, and the value to apply.
    bool ApplyTakeover(uint32_t index, uint32_t controller, uint32_t channel, int32_t mode, float& value,
                       float target) const;
    void SetCurrentFallbackMidiConfigName(const std::string& name) { mConfigs[kFallback].mName = name; }
    // Names configurations already use, for the copy's free name.
    std::vector<std::string>& KnownNames() { return mKnownNames; }

private:
    SMidiConfig mConfigs[2];
    std::vector<std::string> mKnownNames;
};

} // namespace Orvessa::WrapperLib
