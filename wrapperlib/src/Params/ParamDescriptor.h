#pragma once
// The fixed description of one parameter of one instrument: names, items, default, mapping, the
// flags given to the host and to the rest of the wrapper, and the engine parameter it drives.

#include "basictools/math/mapping/PotardMappingValue.h"
#include "basictools/stlutils/VersionNumber.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

// Where a parameter's value goes.
enum ETransmissionMode : int32_t
{
    kTransmittedToProcessor = 0,
    kPreprocessor = 1,
    kSharedByPreAndProcessor = 2,
    kNotTransmitted = 3,
};

// Behaviour flags, one bit each, named after the attribute that sets them.
namespace ParamFlags {
inline constexpr uint64_t kSavedInState = 1u << 0;
inline constexpr uint64_t kSavedInPreset = 1u << 1;
inline constexpr uint64_t kSavedInPrefFile = 1u << 2;
inline constexpr uint64_t kNotSetModified = 1u << 3;
inline constexpr uint64_t kIgnoreOnLoad = 1u << 4;
inline constexpr uint64_t kAudioSampleObject = 1u << 6;
inline constexpr uint64_t kAudioSamplePath = 1u << 7;
inline constexpr uint64_t kResetOnLoad = 1u << 8;
inline constexpr uint64_t kVariableSize = 1u << 9;
inline constexpr uint64_t kOptimizeSave = 1u << 10;
inline constexpr uint64_t kOptimizeLoad = 1u << 11;
inline constexpr uint64_t kHideOnMono = 1u << 12;
inline constexpr uint64_t kHistoryIgnoreFromUI = 1u << 13;
inline constexpr uint64_t kHistoryIgnoreFromProcessor = 1u << 14;
inline constexpr uint64_t kSavedInPresetIfUserChangeMacro = 1u << 15;
inline constexpr uint64_t kMidiAssignable = 1u << 16;
inline constexpr uint64_t kRealtimeMidi = 1u << 17;
inline constexpr uint64_t kParamTransferTarget = 1u << 18;
inline constexpr uint64_t kDefault = kSavedInState | kSavedInPreset | kMidiAssignable;
} // namespace ParamFlags

// Macro-mapping roles.
namespace MappingFlags {
inline constexpr uint16_t kMappable = 1u << 0;
inline constexpr uint16_t kMapAssignable = 1u << 1;
inline constexpr uint16_t kIsMappingParam = 1u << 2;
inline constexpr uint16_t kIsMappingAmountParam = 1u << 3;
inline constexpr uint16_t kIsMappingAmountEnvParam = 1u << 4;
inline constexpr uint16_t kIsMappingBaseValueParam = 1u << 5;
inline constexpr uint16_t kIsMappingTotalValueParam = 1u << 6;
inline constexpr uint16_t kIsMappingMinValueParam = 1u << 7;
inline constexpr uint16_t kIsMappingMaxValueParam = 1u << 8;
inline constexpr uint16_t kIsMacroNameParam = 1u << 9;
} // namespace MappingFlags

// The flags of the host's parameter information, and two of the wrapper's own beyond them.
namespace HostFlags {
inline constexpr int32_t kCanAutomate = 1;
inline constexpr int32_t kIsReadOnly = 2;
inline constexpr int32_t kMidiCCHelper = 0x400;
inline constexpr int32_t kMeterValue = 0x800;
inline constexpr int32_t kIsProgramChange = 0x8000;
inline constexpr int32_t kIsBypass = 0x10000;
} // namespace HostFlags

// An alternative item list and mapping that presets of an older version use.
struct SVersionedEntry
{
    VersionNumber mVersion;
    ItemList* mItems = nullptr;
    MappingTools::PotardMappingValue mMapping;
};

struct ParamDescriptor
{
    bool Has(uint64_t flag) const { return (mFlags & flag) != 0; }
    void Set(uint64_t flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    bool HasMapping(uint16_t flag) const { return (mMappingFlags & flag) != 0; }
    void SetMapping(uint16_t flag, bool on)
    {
        mMappingFlags = static_cast<uint16_t>(on ? (mMappingFlags | flag) : (mMappingFlags & ~flag));
    }
    bool IsAutomatable() const { return (mVst3Flags & HostFlags::kCanAutomate) != 0; }
    bool IsDataParameter() const { return !mDefaultValue.IsFloat(); }
    // The byte size of a data parameter (0 for a float one).
    std::size_t DataSize() const { return IsDataParameter() ? mDefaultValue.GetSize() : 0; }
    bool IsBound() const { return mProcessorParamId != kNoParamId; }

    std::string mMidiPrefixName;
    uint16_t mMappingFlags = 0;
    std::string mMappingParamName;
    uint64_t mNbMapping = 1;
    int32_t mMappedSlot = -1;
    int32_t mMappingIndex = -1;
    std::string mMappableParamName;
    // The parameter whose value is 1 − this one's; kNoParamId when none.
    uint32_t mInverseLinkedParamId = kNoParamId;
    bool mDiscrete = false;
    bool mMidiChannelHelper = false;
    float mRpnScaleFactor = 1.0f;
    // Owned by the instrument's descriptor set.
    ItemList* mItems = nullptr;
    std::vector<SVersionedEntry> mVersionedEntries;
    ParamValue mDefaultValue { 0.5f };
    bool mResetable = false;
    float mResetValue = 0.5f;
    int32_t mVst3Flags = HostFlags::kCanAutomate;
    std::string mName;
    std::string mDisplayName;
    std::string mShortDisplayName;
    std::string mUnit;
    std::string mTextDescription;
    std::string mParentGroup;
    std::string mGroup;
    MappingTools::PotardMappingValue mMapping;
    int32_t mSingleId = -1;
    uint64_t mFlags = ParamFlags::kDefault;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mIsStream = false;
    int32_t mStreamIndex = -1;
    int32_t mProcessorId = -1;
    std::string mProcessorParamName;
    // The handler id of the bound engine parameter (pre-processor offset included for a
    // pre-processor parameter); kNoParamId until bound.
    uint32_t mProcessorParamId = kNoParamId;
    // Set only for a parameter shared by the pre-processor and the processor.
    std::optional<uint32_t> mPreProcessorParamId;
    ETransmissionMode mTransmissionMode = kTransmittedToProcessor;
    bool mSendToPreprocessorDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;

    // Flags the hosting reads and the controller decides; the description gives them no attribute.
    // A parameter of the instrument slot only, not forwarded from the parts.
    bool mSlot0Only = false;
    // A value the wrapper keeps for itself but shows in the editor.
    bool mReportToEditor = false;
    // Values the engine reports are echoed to the MIDI output.
    bool mMidiFeedback = false;
};

} // namespace Orvessa::WrapperLib
