#pragma once
// The binary contract between the plug-in bundle and the engine library: the processor interface
// levels, the records that cross between them and the host object. Both deliverables include this
// header; positions of virtual operations and record fields must never change.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Orvessa::Processor {

// Interface level this engine implements; the bundle dispatches on it.
inline constexpr int32_t kInterfaceVersion = 9;

// ---------------------------------------------------------------------------------------------
// Info records. Each level extends the previous one; the bundle copies them field by field.

struct Info
{
    int32_t mParameterNumber = 0;
    int32_t outputCount = 2;
    int32_t inputCount = 0;
    int32_t feedbackCount = 3;
    int32_t blockSize = 44;
    int32_t version = 0;
};

struct Info_V2 : Info
{
};

struct Info_V3 : Info_V2
{
};

struct Info_V4 : Info_V3
{
    int32_t auxInputCount = 0;
};

// The table pointer comes first; the Info_V4 part follows it.
struct Info_V5 : Info_V4
{
    virtual ~Info_V5() = default;

    uint8_t extraFlag = 0;
};

struct Info_V6 : Info_V5
{
    Info_V6() { version = kInterfaceVersion; }

    uint32_t midiOutputBusCount = 0;
    float minSampleRate = 44100.0f;
    float maxSampleRate = 384000.0f;
};

// The level-5 copy held inside the processor: Info_V4 fields and extraFlag, without a table.
struct InfoBlock_V5 : Info_V4
{
    uint8_t extraFlag = 0;
};

// ---------------------------------------------------------------------------------------------
// Parameter description, filled by the engine into a record the bundle provides.

inline constexpr size_t kParameterNameSize = 256;
inline constexpr int32_t kParameterKindData = 0;
inline constexpr int32_t kParameterKindValue = 1;

struct ParameterInfo
{
    char name[kParameterNameSize] = {};
    uint64_t reserved = 0;
    uint64_t flags = 0;
    int32_t kind = kParameterKindValue;
    uint32_t padding = 0;
    uint64_t dataSize = 0;

    // Writes at most 255 characters and always terminates, so a reader never runs past the field
    // whatever the caller left in it. Returns the full length of text, so that a caller can refuse
    // a name that did not fit.
    size_t SetName(std::string_view text)
    {
        const size_t copied = text.size() < kParameterNameSize - 1 ? text.size() : kParameterNameSize - 1;
        if (copied > 0)
            std::memcpy(name, text.data(), copied);
        std::memset(name + copied, 0, kParameterNameSize - copied);
        return text.size();
    }
};

// ---------------------------------------------------------------------------------------------
// Packets and events. Ids are the engine's parameter ids (0 .. 7268).

inline constexpr uint32_t kNoParameterId = 0xFFFFFFFFu;

struct ParameterPacket
{
    uint32_t id = 0;
    uint32_t reserved = 0; // written as 0 by the engine, ignored on input
    float value = 0.0f;
};

struct DataPacket
{
    uint32_t id = 0;
    uint32_t padding = 0;
    uint64_t size = 0;
    const void* data = nullptr;
};

inline constexpr uint64_t kProcessEventKindMidi = 3;

// One short MIDI message. The host's MIDI input records share the first three bytes.
struct ProcessEvent
{
    uint16_t statusAndData1 = 0; // status byte low, first data byte high
    uint8_t data2 = 0;
    uint8_t zero[4] = {};
    uint8_t zero2 = 0;
    uint64_t kind = kProcessEventKindMidi;

    static ProcessEvent Midi(uint8_t status, uint8_t data1, uint8_t data2)
    {
        ProcessEvent event;
        event.statusAndData1 = static_cast<uint16_t>(status | (data1 << 8));
        event.data2 = data2;
        return event;
    }
    uint8_t Status() const { return static_cast<uint8_t>(statusAndData1 & 0xFF); }
    uint8_t Data1() const { return static_cast<uint8_t>(statusAndData1 >> 8); }
};

// One MIDI output bus's events for the block.
struct ProcessEventList
{
    uint32_t count = 0;
    uint32_t padding = 0;
    ProcessEvent* events = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Per-block context, built by the bundle for each engine block.

inline constexpr uint32_t kMaxFeedbackChannels = 255; // the engine counts them with an 8-bit index
inline constexpr uint32_t kMaxOutputPacketsPerBlock = 4096;

struct ProcessContext
{
    uint8_t bundlePrivate[16];
    float** outputs;
    float** inputs;
    uint32_t inputCount;
    uint32_t outputCount;
    uint32_t frameCount;
    uint32_t reserved; // the positions below are fixed; this word is unused
    uint32_t midiInCount;
    const ProcessEvent* midiIn;
    uint32_t paramInCount;
    const ParameterPacket* paramIn;
    uint32_t dataInCount;
    const DataPacket* dataIn;
    uint32_t paramOutCount;
    ParameterPacket* paramOut;
    uint32_t dataOutCount;
    DataPacket* dataOut;
    uint32_t midiOutCount;
    ProcessEvent* midiOut;
    float** feedback;
    uint32_t feedbackCount;
    int32_t transportState;
    float transportRate;
    float tempo;
    uint8_t playing;
    float positionBeats;
    float** auxInputs;
    uint32_t auxInputCount;
    ProcessEventList** busOutputs;
    uint32_t busCount;
    uint32_t transportValue;
    float transportValue2;
};

// ---------------------------------------------------------------------------------------------
// The host object the engine may call back. The engine calls only its log sink.

inline constexpr int32_t kSeverityNotice = 0;
inline constexpr int32_t kSeverityWarning = 1;
inline constexpr int32_t kSeverityError = 2;

class IProcessorHandler
{
public:
    // text is NUL-terminated; severity 1 warning, 2 error, anything else a notice.
    virtual void LogMessage(const char* text, int32_t severity) = 0;

protected:
    ~IProcessorHandler() = default;
};

// ---------------------------------------------------------------------------------------------
// Processor interface levels. Single inheritance, each level appending operations; the comment
// on each operation is its slot. Only the slot positions and the data members are binding: the
// split of operations between the levels below 6 is ours. Data members are public because the
// bundle writes the block size back into them directly.

class IProcessor
{
public:
    virtual const Info_V4* GetInfo() = 0;                                                         // 0
    virtual void* GetExtension() = 0;                                                             // 1
    virtual bool SetSampleRate(float* sampleRate) = 0;                                            // 2
    virtual bool Init(IProcessorHandler* host) = 0;                                               // 3
    virtual bool Reset() = 0;                                                                     // 4
    virtual bool Activate() = 0;                                                                  // 5
    virtual bool Deactivate() = 0;                                                                // 6
    virtual bool GetParameterValue(uint32_t id, float& value) = 0;                                // 7
    virtual bool SetParameterValue(uint32_t id, float value) = 0;                                 // 8
    virtual bool GetParameterData(uint32_t id, void* buffer, uint32_t& size) = 0;                 // 9
    virtual bool SetParameterData(uint32_t id, const void* data, const uint32_t* size) = 0;       // 10
    virtual bool GetParameterInfo(uint32_t id, ParameterInfo* info) = 0;                          // 11
    virtual bool GetParameterInfoByIndex(uint32_t index, uint32_t& id, ParameterInfo* info) = 0;  // 12
    virtual ~IProcessor() = default;                                                              // 13, 14

    Info mInfo { 0, 2, 0, 3, 44, 3 };
    IProcessorHandler* mHost = nullptr;
};

class IProcessor_V2 : public IProcessor
{
public:
    virtual uint32_t GetProcessorVersion() = 0;                                                   // 15
    virtual uint32_t GetParameterCount() = 0;                                                     // 16
    virtual bool ProcessLegacyA(void* context) = 0;                                               // 17
};

class IProcessor_V3 : public IProcessor_V2
{
public:
    virtual bool PushMidiMessage(const ProcessEvent* event) = 0;                                  // 18
    virtual bool OnInitialized() = 0;                                                             // 19
    virtual bool OnReset() = 0;                                                                   // 20
    virtual bool QueryFlag() = 0;                                                                 // 21
    virtual bool ClearInputEvents() = 0;                                                          // 22
    virtual bool EndParameterInput() = 0;                                                         // 23
    virtual bool TakeOutputEvents(ParameterPacket*& packets, int32_t& count) = 0;                 // 24
    virtual bool TakeParameterPackets(DataPacket*& packets, int32_t& count) = 0;                  // 25
    virtual bool TakeOutputMidiEvents(ProcessEvent*& events, int32_t& count) = 0;                 // 26
    virtual uint32_t GetBlockSize(float sampleRate) = 0;                                          // 27
    virtual bool ProcessLegacyB(void* context) = 0;                                               // 28
};

class IProcessor_V4 : public IProcessor_V3
{
public:
    virtual bool ProcessLegacyC(void* context) = 0;                                               // 29

    Info_V4 mInfoV4 = MakeInfoV4();

private:
    static Info_V4 MakeInfoV4()
    {
        Info_V4 info;
        info.version = 4;
        return info;
    }
};

class IProcessor_V5 : public IProcessor_V4
{
public:
    virtual uint32_t GetLatency() = 0;                                                            // 30
    virtual uint32_t GetExtraLatency() = 0;                                                       // 31

    InfoBlock_V5 mInfoV5 = MakeInfoV5();

private:
    static InfoBlock_V5 MakeInfoV5()
    {
        InfoBlock_V5 info;
        info.version = 5;
        return info;
    }
};

// Supplies the defaults every later level inherits.
class IProcessor_V6 : public IProcessor_V5
{
public:
    virtual bool ProcessV6(void* context) = 0;                                                    // 32
    virtual void NotifyA() {}                                                                     // 33
    virtual void NotifyB() {}                                                                     // 34
    virtual Info_V6* GetInfoV6() { return mInfoV6; }                                              // 35

    const Info_V4* GetInfo() override { return mInfoV6; }
    void* GetExtension() override { return nullptr; }
    bool Init(IProcessorHandler* host) override
    {
        mHost = host;
        const auto count = static_cast<int32_t>(GetParameterCount());
        mInfo.mParameterNumber = count;
        mInfoV4.mParameterNumber = count;
        mInfoV5.mParameterNumber = count;
        if (mInfoV6 != nullptr)
            mInfoV6->mParameterNumber = count;
        return OnInitialized();
    }
    bool Reset() override { return OnReset(); }
    bool Activate() override { return true; }
    bool Deactivate() override { return true; }
    bool GetParameterData(uint32_t, void*, uint32_t&) override { return false; }
    bool SetParameterData(uint32_t, const void*, const uint32_t*) override { return false; }
    bool GetParameterInfoByIndex(uint32_t index, uint32_t& id, ParameterInfo* info) override
    {
        // The index comes from the bundle: only the engine's own parameters are answered.
        if (index >= GetParameterCount() || !GetParameterInfo(index, info))
            return false;
        id = index;
        return true;
    }
    uint32_t GetProcessorVersion() override { return mInfoV6 != nullptr ? static_cast<uint32_t>(mInfoV6->version) : 0; }
    bool ProcessLegacyA(void*) override { return false; }
    bool PushMidiMessage(const ProcessEvent*) override { return true; }
    bool OnInitialized() override { return true; }
    bool OnReset() override { return true; }
    bool QueryFlag() override { return false; }
    bool ClearInputEvents() override { return true; }
    bool EndParameterInput() override { return true; }
    bool TakeOutputEvents(ParameterPacket*& packets, int32_t& count) override
    {
        packets = nullptr;
        count = 0;
        return true;
    }
    bool TakeParameterPackets(DataPacket*& packets, int32_t& count) override
    {
        packets = nullptr;
        count = 0;
        return true;
    }
    bool TakeOutputMidiEvents(ProcessEvent*& events, int32_t& count) override
    {
        events = nullptr;
        count = 0;
        return true;
    }
    uint32_t GetBlockSize(float) override { return static_cast<uint32_t>(mInfo.blockSize); }
    bool ProcessLegacyB(void*) override { return false; }
    bool ProcessLegacyC(void*) override { return false; }
    uint32_t GetLatency() override
    {
        const Info_V4* info = GetInfo();
        return (info != nullptr ? static_cast<uint32_t>(info->blockSize) : 0u) + GetExtraLatency();
    }
    uint32_t GetExtraLatency() override { return 0; }

    // The engine's one Info_V6 record; the implementation creates and deletes it.
    Info_V6* mInfoV6 = nullptr;
};

class IProcessor_V7 : public IProcessor_V6
{
public:
    virtual bool IsBusy() = 0;                                                                    // 36
};

class IProcessor_V8 : public IProcessor_V7
{
public:
    virtual void NotifyC() {}                                                                     // 37
};

class IProcessor_V9 : public IProcessor_V8
{
public:
    virtual bool ProcessV9(ProcessContext* context) = 0;                                          // 38
};

// ---------------------------------------------------------------------------------------------
// Layout proof: both deliverables fail to compile if a record drifts.

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif

static_assert(sizeof(Info) == 24);
static_assert(offsetof(Info, mParameterNumber) == 0);
static_assert(offsetof(Info, outputCount) == 4);
static_assert(offsetof(Info, inputCount) == 8);
static_assert(offsetof(Info, feedbackCount) == 12);
static_assert(offsetof(Info, blockSize) == 16);
static_assert(offsetof(Info, version) == 20);
static_assert(sizeof(Info_V2) == 24 && sizeof(Info_V3) == 24);
static_assert(sizeof(Info_V4) == 28);
static_assert(offsetof(Info_V4, version) == 20);
static_assert(offsetof(Info_V4, auxInputCount) == 24);
static_assert(sizeof(Info_V5) == 40);
static_assert(offsetof(Info_V5, mParameterNumber) == 8); // after the table pointer
static_assert(offsetof(Info_V5, auxInputCount) == 32);
static_assert(offsetof(Info_V5, extraFlag) == 36);
static_assert(sizeof(Info_V6) == 56);
static_assert(offsetof(Info_V6, mParameterNumber) == 8);
static_assert(offsetof(Info_V6, blockSize) == 24);
static_assert(offsetof(Info_V6, version) == 28);
static_assert(offsetof(Info_V6, extraFlag) == 36);
static_assert(offsetof(Info_V6, midiOutputBusCount) == 40);
static_assert(offsetof(Info_V6, minSampleRate) == 44);
static_assert(offsetof(Info_V6, maxSampleRate) == 48);
static_assert(offsetof(InfoBlock_V5, extraFlag) == 28);
static_assert(alignof(InfoBlock_V5) == 4);

static_assert(sizeof(ParameterInfo) == 288);
static_assert(offsetof(ParameterInfo, name) == 0);
static_assert(offsetof(ParameterInfo, reserved) == 256);
static_assert(offsetof(ParameterInfo, flags) == 264);
static_assert(offsetof(ParameterInfo, kind) == 272);
static_assert(offsetof(ParameterInfo, dataSize) == 280);

static_assert(sizeof(ParameterPacket) == 12);
static_assert(offsetof(ParameterPacket, id) == 0);
static_assert(offsetof(ParameterPacket, reserved) == 4);
static_assert(offsetof(ParameterPacket, value) == 8);
static_assert(sizeof(DataPacket) == 24);
static_assert(offsetof(DataPacket, id) == 0);
static_assert(offsetof(DataPacket, size) == 8);
static_assert(offsetof(DataPacket, data) == 16);
static_assert(sizeof(ProcessEvent) == 16);
static_assert(offsetof(ProcessEvent, statusAndData1) == 0);
static_assert(offsetof(ProcessEvent, data2) == 2);
static_assert(offsetof(ProcessEvent, zero) == 3);
static_assert(offsetof(ProcessEvent, zero2) == 7);
static_assert(offsetof(ProcessEvent, kind) == 8);
static_assert(sizeof(ProcessEventList) == 16);
static_assert(offsetof(ProcessEventList, count) == 0);
static_assert(offsetof(ProcessEventList, events) == 8);

static_assert(offsetof(ProcessContext, bundlePrivate) == 0x00);
static_assert(offsetof(ProcessContext, outputs) == 0x10);
static_assert(offsetof(ProcessContext, inputs) == 0x18);
static_assert(offsetof(ProcessContext, inputCount) == 0x20);
static_assert(offsetof(ProcessContext, outputCount) == 0x24);
static_assert(offsetof(ProcessContext, frameCount) == 0x28);
static_assert(offsetof(ProcessContext, midiInCount) == 0x30);
static_assert(offsetof(ProcessContext, midiIn) == 0x38);
static_assert(offsetof(ProcessContext, paramInCount) == 0x40);
static_assert(offsetof(ProcessContext, paramIn) == 0x48);
static_assert(offsetof(ProcessContext, dataInCount) == 0x50);
static_assert(offsetof(ProcessContext, dataIn) == 0x58);
static_assert(offsetof(ProcessContext, paramOutCount) == 0x60);
static_assert(offsetof(ProcessContext, paramOut) == 0x68);
static_assert(offsetof(ProcessContext, dataOutCount) == 0x70);
static_assert(offsetof(ProcessContext, dataOut) == 0x78);
static_assert(offsetof(ProcessContext, midiOutCount) == 0x80);
static_assert(offsetof(ProcessContext, midiOut) == 0x88);
static_assert(offsetof(ProcessContext, feedback) == 0x90);
static_assert(offsetof(ProcessContext, feedbackCount) == 0x98);
static_assert(offsetof(ProcessContext, transportState) == 0x9c);
static_assert(offsetof(ProcessContext, transportRate) == 0xa0);
static_assert(offsetof(ProcessContext, tempo) == 0xa4);
static_assert(offsetof(ProcessContext, playing) == 0xa8);
static_assert(offsetof(ProcessContext, positionBeats) == 0xac);
static_assert(offsetof(ProcessContext, auxInputs) == 0xb0);
static_assert(offsetof(ProcessContext, auxInputCount) == 0xb8);
static_assert(offsetof(ProcessContext, busOutputs) == 0xc0);
static_assert(offsetof(ProcessContext, busCount) == 0xc8);
static_assert(offsetof(ProcessContext, transportValue) == 0xcc);
static_assert(offsetof(ProcessContext, transportValue2) == 0xd0);
static_assert(sizeof(ProcessContext) == 0xd8);

// The processor's data members, after the table pointer.
static_assert(offsetof(IProcessor_V9, mInfo) == 8);
static_assert(offsetof(IProcessor_V9, mHost) == 32);
static_assert(offsetof(IProcessor_V9, mInfoV4) == 40);
static_assert(offsetof(IProcessor_V9, mInfoV5) == 68);
static_assert(offsetof(IProcessor_V9, mInfoV6) == 104); // 29 bytes, padded to a pointer boundary
static_assert(sizeof(IProcessor_V9) == 112);

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace Orvessa::Processor
