#pragma once
// The binary interface between a VST2 host and a plug-in, as hosts lay it out in memory on a
// 64-bit system: the effect record the plug-in hands over, the two callback directions with their
// operation numbers, and the event and transport records that travel through them.

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct SEffect;

// Host to plug-in: one entry point for every operation but audio and parameter values.
using Dispatcher = intptr_t (*)(SEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
// Plug-in to host, the same shape.
using HostCallback = intptr_t (*)(SEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
using ProcessFloat = void (*)(SEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDouble = void (*)(SEffect* effect, double** inputs, double** outputs, int32_t frames);
using SetParameter = void (*)(SEffect* effect, int32_t index, float value);
using GetParameter = float (*)(SEffect* effect, int32_t index);

// Four characters as the big-endian number hosts compare.
constexpr int32_t FourCharacters(const char (&text)[5])
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(text[3])));
}

constexpr int32_t kEffectMagic = FourCharacters("VstP");

// The record the entry function returns; the host reads and calls through it for the effect's life.
struct SEffect
{
    int32_t mMagic = kEffectMagic;
    Dispatcher mDispatcher = nullptr;
    // An accumulating process call hosts no longer use; kept callable.
    ProcessFloat mProcessAccumulating = nullptr;
    SetParameter mSetParameter = nullptr;
    GetParameter mGetParameter = nullptr;
    int32_t mProgramCount = 0;
    int32_t mParameterCount = 0;
    int32_t mInputCount = 0;
    int32_t mOutputCount = 0;
    int32_t mFlags = 0;
    intptr_t mReserved1 = 0;
    intptr_t mReserved2 = 0;
    int32_t mInitialDelay = 0;
    int32_t mRealQualities = 0;
    int32_t mOfflineQualities = 0;
    float mIoRatio = 1.0f;
    // The plug-in's own object behind the record.
    void* mObject = nullptr;
    // Free for the host.
    void* mUser = nullptr;
    int32_t mUniqueId = 0;
    int32_t mVersion = 0;
    ProcessFloat mProcessReplacing = nullptr;
    ProcessDouble mProcessDoubleReplacing = nullptr;
    char mFuture[56] = {};
};
static_assert(sizeof(void*) == 8, "the layout below is the 64-bit one");
static_assert(offsetof(SEffect, mDispatcher) == 8);
static_assert(offsetof(SEffect, mProgramCount) == 40);
static_assert(offsetof(SEffect, mFlags) == 56);
static_assert(offsetof(SEffect, mObject) == 96);
static_assert(offsetof(SEffect, mUniqueId) == 112);
static_assert(offsetof(SEffect, mProcessReplacing) == 120);
static_assert(sizeof(SEffect) == 192);

// Bits of SEffect::mFlags.
enum EEffectFlag : int32_t
{
    kFlagHasEditor = 1 << 0,
    kFlagCanReplacing = 1 << 4,
    kFlagProgramChunks = 1 << 5,
    kFlagIsSynth = 1 << 8,
    kFlagNoSoundInStop = 1 << 9,
    kFlagCanDoubleReplacing = 1 << 12,
};

// Operations the host asks of the plug-in through the dispatcher. Numbers missing here are
// retired ones that a plug-in answers with 0.
enum EEffectOpcode : int32_t
{
    kEffOpen = 0,
    kEffClose = 1,
    kEffSetProgram = 2,
    kEffGetProgram = 3,
    kEffSetProgramName = 4,
    kEffGetProgramName = 5,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffGetChunk = 23,
    kEffSetChunk = 24,
    kEffProcessEvents = 25,
    kEffCanBeAutomated = 26,
    kEffString2Parameter = 27,
    kEffGetProgramNameIndexed = 29,
    kEffGetInputProperties = 33,
    kEffGetOutputProperties = 34,
    kEffGetPlugCategory = 35,
    kEffSetSpeakerArrangement = 42,
    kEffSetBypass = 44,
    kEffGetEffectName = 45,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffGetVendorVersion = 49,
    kEffVendorSpecific = 50,
    kEffCanDo = 51,
    kEffGetTailSize = 52,
    kEffGetParameterProperties = 56,
    kEffGetVstVersion = 58,
    kEffEditKeyDown = 59,
    kEffEditKeyUp = 60,
    kEffBeginSetProgram = 67,
    kEffEndSetProgram = 68,
    kEffStartProcess = 71,
    kEffStopProcess = 72,
    kEffBeginLoadBank = 75,
    kEffBeginLoadProgram = 76,
    kEffSetProcessPrecision = 77,
    kEffGetNumMidiInputChannels = 78,
    kEffGetNumMidiOutputChannels = 79,
};

// Operations the plug-in asks of the host through its callback.
enum EHostOpcode : int32_t
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterIOChanged = 13,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    audioMasterVendorSpecific = 35,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

// The plug-in category the dispatcher reports.
constexpr intptr_t kCategorySynth = 2;
// The interface version a plug-in of this layout reports.
constexpr intptr_t kInterfaceVersion = 2400;

// Text buffer sizes the host provides, terminating zero included.
constexpr std::size_t kMaxProgramNameLength = 24;
constexpr std::size_t kMaxParameterTextLength = 8;
constexpr std::size_t kMaxVendorTextLength = 64;
constexpr std::size_t kMaxProductTextLength = 64;
constexpr std::size_t kMaxEffectNameLength = 32;

// Editor rectangle the plug-in owns and hands out by pointer.
struct SRect
{
    int16_t mTop = 0;
    int16_t mLeft = 0;
    int16_t mBottom = 0;
    int16_t mRight = 0;
};

enum EEventType : int32_t
{
    kEventMidi = 1,
    kEventSysEx = 6,
};

// The common head of every event; `mByteSize` counts the bytes after the first two fields.
struct SEvent
{
    int32_t mType = 0;
    int32_t mByteSize = 0;
    int32_t mDeltaFrames = 0;
    int32_t mFlags = 0;
    char mData[16] = {};
};
static_assert(sizeof(SEvent) == 32);

struct SMidiEvent
{
    int32_t mType = kEventMidi;
    int32_t mByteSize = 24;
    int32_t mDeltaFrames = 0;
    int32_t mFlags = 0;
    int32_t mNoteLength = 0;
    int32_t mNoteOffset = 0;
    char mMidiData[4] = {};
    char mDetune = 0;
    char mNoteOffVelocity = 0;
    char mReserved1 = 0;
    char mReserved2 = 0;
};
static_assert(sizeof(SMidiEvent) == 32);

struct SSysExEvent
{
    int32_t mType = kEventSysEx;
    int32_t mByteSize = 0;
    int32_t mDeltaFrames = 0;
    int32_t mFlags = 0;
    int32_t mDumpBytes = 0;
    intptr_t mReserved1 = 0;
    char* mSysExDump = nullptr;
    intptr_t mReserved2 = 0;
};
static_assert(sizeof(SSysExEvent) == 48);

// A block's events: a count and that many pointers (the host allocates past the two shown).
struct SEvents
{
    int32_t mCount = 0;
    intptr_t mReserved = 0;
    SEvent* mEvents[2] = {};
};
static_assert(offsetof(SEvents, mEvents) == 16);

// Transport, as the host answers audioMasterGetTime.
struct STimeInfo
{
    double mSamplePosition = 0.0;
    double mSampleRate = 0.0;
    double mNanoSeconds = 0.0;
    double mPpqPosition = 0.0;
    double mTempo = 0.0;
    double mBarStartPosition = 0.0;
    double mCycleStartPosition = 0.0;
    double mCycleEndPosition = 0.0;
    int32_t mTimeSignatureNumerator = 0;
    int32_t mTimeSignatureDenominator = 0;
    int32_t mSmpteOffset = 0;
    int32_t mSmpteFrameRate = 0;
    int32_t mSamplesToNextClock = 0;
    int32_t mFlags = 0;
};
static_assert(sizeof(STimeInfo) == 88);

// Bits of STimeInfo::mFlags; the *Valid bits also ask the host for those fields.
enum ETimeInfoFlag : int32_t
{
    kTimeTransportChanged = 1 << 0,
    kTimeTransportPlaying = 1 << 1,
    kTimeCycleActive = 1 << 2,
    kTimeRecording = 1 << 3,
    kTimeNanosValid = 1 << 8,
    kTimePpqPositionValid = 1 << 9,
    kTimeTempoValid = 1 << 10,
    kTimeBarsValid = 1 << 11,
    kTimeCyclePositionValid = 1 << 12,
    kTimeSignatureValid = 1 << 13,
};

} // namespace vst2
