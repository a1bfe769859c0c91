// Drives the processor interface the way the bundle does: by virtual-table position and by raw
// record offsets, so that any drift in the binary contract fails here.

#include "engine/interface/ProcessorInterface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

using namespace Orvessa::Processor;

namespace {

constexpr uint32_t kParameterCount = 7269;

// The smallest complete processor: the defaults of level 6 plus the operations every engine
// must supply.
class FakeProcessor : public IProcessor_V9
{
public:
    explicit FakeProcessor(bool* destroyed = nullptr) : mDestroyed(destroyed) { mInfoV6 = new Info_V6(); }
    ~FakeProcessor() override
    {
        delete mInfoV6;
        if (mDestroyed != nullptr)
            *mDestroyed = true;
    }

    bool SetSampleRate(float* sampleRate) override
    {
        mSampleRate = *sampleRate;
        return true;
    }
    bool GetParameterValue(uint32_t, float& value) override
    {
        value = 0.25f;
        return true;
    }
    bool SetParameterValue(uint32_t, float) override { return true; }
    bool GetParameterInfo(uint32_t id, ParameterInfo* info) override
    {
        if (id >= kParameterCount)
            return false;
        info->SetName("P" + std::to_string(id));
        return true;
    }
    uint32_t GetParameterCount() override { return kParameterCount; }
    bool ProcessV6(void*) override { return false; }
    bool IsBusy() override { return false; }
    bool ProcessV9(ProcessContext* context) override
    {
        context->midiOutCount = 7;
        return true;
    }

    float mSampleRate = 0.0f;

private:
    bool* mDestroyed;
};

struct RecordingHandler : IProcessorHandler
{
    std::string text;
    int32_t severity = -1;
    void LogMessage(const char* line, int32_t level) override
    {
        text = line;
        severity = level;
    }
};

// Slot of a virtual member function, read from its Itanium-ABI representation (1 + byte offset
// into the table); -1 for a non-virtual one.
template <typename Method>
long SlotOf(Method method)
{
    static_assert(sizeof(Method) == 2 * sizeof(uintptr_t));
    uintptr_t words[2];
    std::memcpy(words, &method, sizeof words);
    if ((words[0] & 1) == 0)
        return -1;
    return static_cast<long>((words[0] - 1) / sizeof(void*));
}

void** TableOf(void* object)
{
    return *static_cast<void***>(object);
}

// Calls slot `slot` of object with the given arguments, as a caller holding only the table does.
template <typename Result, typename... Args>
Result CallSlot(IProcessor_V9* object, int slot, Args... args)
{
    using Function = Result (*)(IProcessor_V9*, Args...);
    return reinterpret_cast<Function>(TableOf(object)[slot])(object, args...);
}

} // namespace

TEST(ProcessorInterface, OperationsSitInTheirTableSlots)
{
    using P = IProcessor_V9;
    const std::pair<long, long> slots[] = {
        { 0, SlotOf(&P::GetInfo) },
        { 1, SlotOf(&P::GetExtension) },
        { 2, SlotOf(&P::SetSampleRate) },
        { 3, SlotOf(&P::Init) },
        { 4, SlotOf(&P::Reset) },
        { 5, SlotOf(&P::Activate) },
        { 6, SlotOf(&P::Deactivate) },
        { 7, SlotOf(&P::GetParameterValue) },
        { 8, SlotOf(&P::SetParameterValue) },
        { 9, SlotOf(&P::GetParameterData) },
        { 10, SlotOf(&P::SetParameterData) },
        { 11, SlotOf(&P::GetParameterInfo) },
        { 12, SlotOf(&P::GetParameterInfoByIndex) },
        { 15, SlotOf(&P::GetProcessorVersion) },
        { 16, SlotOf(&P::GetParameterCount) },
        { 17, SlotOf(&P::ProcessLegacyA) },
        { 18, SlotOf(&P::PushMidiMessage) },
        { 19, SlotOf(&P::OnInitialized) },
        { 20, SlotOf(&P::OnReset) },
        { 21, SlotOf(&P::QueryFlag) },
        { 22, SlotOf(&P::ClearInputEvents) },
        { 23, SlotOf(&P::EndParameterInput) },
        { 24, SlotOf(&P::TakeOutputEvents) },
        { 25, SlotOf(&P::TakeParameterPackets) },
        { 26, SlotOf(&P::TakeOutputMidiEvents) },
        { 27, SlotOf(&P::GetBlockSize) },
        { 28, SlotOf(&P::ProcessLegacyB) },
        { 29, SlotOf(&P::ProcessLegacyC) },
        { 30, SlotOf(&P::GetLatency) },
        { 31, SlotOf(&P::GetExtraLatency) },
        { 32, SlotOf(&P::ProcessV6) },
        { 33, SlotOf(&P::NotifyA) },
        { 34, SlotOf(&P::NotifyB) },
        { 35, SlotOf(&P::GetInfoV6) },
        { 36, SlotOf(&P::IsBusy) },
        { 37, SlotOf(&P::NotifyC) },
        { 38, SlotOf(&P::ProcessV9) },
    };
    for (const auto& [expected, actual] : slots)
        EXPECT_EQ(actual, expected) << "operation expected in slot " << expected;

    EXPECT_EQ(SlotOf(&IProcessorHandler::LogMessage), 0);
}

TEST(ProcessorInterface, DestructorsSitInSlots13And14)
{
    bool destroyed = false;
    auto* processor = new FakeProcessor(&destroyed);
    CallSlot<void>(processor, 14); // deleting destructor: the bundle's only way to release one
    EXPECT_TRUE(destroyed);

    destroyed = false;
    alignas(FakeProcessor) unsigned char storage[sizeof(FakeProcessor)];
    auto* inPlace = new (storage) FakeProcessor(&destroyed);
    CallSlot<void>(inPlace, 13); // complete-object destructor: destroys without releasing
    EXPECT_TRUE(destroyed);
}

TEST(ProcessorInterface, StartUpByPositionAsTheBundleDoesIt)
{
    FakeProcessor processor;
    RecordingHandler handler;

    const auto* info = CallSlot<const Info_V4*>(&processor, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->version, 9);
    // GetInfo is the Info part of the Info_V6 record, with extraFlag right after it.
    Info_V6* record = CallSlot<Info_V6*>(&processor, 35);
    EXPECT_EQ(static_cast<const Info_V4*>(record), info);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(info) + 28, &record->extraFlag);
    EXPECT_EQ(CallSlot<uint32_t>(&processor, 15), 9u);
    EXPECT_EQ(CallSlot<void*>(&processor, 1), nullptr);

    EXPECT_EQ(processor.mInfo.mParameterNumber, 0);
    EXPECT_TRUE(CallSlot<bool>(&processor, 3, static_cast<IProcessorHandler*>(&handler)));
    EXPECT_EQ(processor.mHost, &handler);
    EXPECT_EQ(processor.mInfo.mParameterNumber, 7269);
    EXPECT_EQ(processor.mInfoV4.mParameterNumber, 7269);
    EXPECT_EQ(processor.mInfoV5.mParameterNumber, 7269);
    EXPECT_EQ(record->mParameterNumber, 7269);
    EXPECT_EQ(processor.mInfo.version, 3);
    EXPECT_EQ(processor.mInfoV4.version, 4);
    EXPECT_EQ(processor.mInfoV5.version, 5);
    EXPECT_EQ(record->minSampleRate, 44100.0f);
    EXPECT_EQ(record->maxSampleRate, 384000.0f);
    EXPECT_EQ(record->outputCount, 2);
    EXPECT_EQ(record->feedbackCount, 3);
    EXPECT_EQ(record->blockSize, 44);

    // Sample-rate change: the bundle asks for the block size, writes it back into the record it
    // reached through the level, then sets the rate; the latency follows the written value.
    EXPECT_EQ(CallSlot<uint32_t>(&processor, 27, 48000.0f), 44u);
    record->blockSize = 48;
    float rate = 48000.0f;
    EXPECT_TRUE(CallSlot<bool>(&processor, 2, &rate));
    EXPECT_EQ(processor.mSampleRate, 48000.0f);
    EXPECT_EQ(CallSlot<uint32_t>(&processor, 30), 48u);

    // Parameter table: the last index answers, the one beyond leaves the out id untouched.
    ParameterInfo parameter;
    uint32_t id = 12345;
    EXPECT_FALSE(CallSlot<bool>(&processor, 12, kParameterCount, &id, &parameter));
    EXPECT_EQ(id, 12345u);
    EXPECT_FALSE(CallSlot<bool>(&processor, 12, 0xFFFFFFFFu, &id, &parameter));
    EXPECT_TRUE(CallSlot<bool>(&processor, 12, kParameterCount - 1, &id, &parameter));
    EXPECT_EQ(id, 7268u);
    EXPECT_STREQ(parameter.name, "P7268");

    float value = -1.0f;
    EXPECT_TRUE(CallSlot<bool>(&processor, 7, 3u, &value));
    EXPECT_EQ(value, 0.25f);
}

TEST(ProcessorInterface, BlockOperationsByPosition)
{
    FakeProcessor processor;
    ParameterPacket* packets = reinterpret_cast<ParameterPacket*>(&processor);
    int32_t count = 99;
    EXPECT_TRUE(CallSlot<bool>(&processor, 24, &packets, &count));
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);

    DataPacket* data = reinterpret_cast<DataPacket*>(&processor);
    count = 99;
    EXPECT_TRUE(CallSlot<bool>(&processor, 25, &data, &count));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);

    const ProcessEvent event = ProcessEvent::Midi(0x90, 60, 100);
    EXPECT_TRUE(CallSlot<bool>(&processor, 18, &event));
    EXPECT_TRUE(CallSlot<bool>(&processor, 22));
    EXPECT_TRUE(CallSlot<bool>(&processor, 23));
    EXPECT_FALSE(CallSlot<bool>(&processor, 36));
    EXPECT_FALSE(CallSlot<bool>(&processor, 17, static_cast<void*>(nullptr)));
    EXPECT_FALSE(CallSlot<bool>(&processor, 28, static_cast<void*>(nullptr)));
    EXPECT_FALSE(CallSlot<bool>(&processor, 29, static_cast<void*>(nullptr)));

    ProcessContext context {};
    EXPECT_TRUE(CallSlot<bool>(&processor, 38, &context));
    uint32_t midiOutCount = 0;
    std::memcpy(&midiOutCount, reinterpret_cast<const uint8_t*>(&context) + 0x80, sizeof midiOutCount);
    EXPECT_EQ(midiOutCount, 7u);
}

TEST(ProcessorInterface, BundleWritesInfoBackAtRawMemberOffsets)
{
    FakeProcessor processor;
    auto* bytes = reinterpret_cast<uint8_t*>(static_cast<IProcessor_V9*>(&processor));

    // Level 4 engines get their block size through member 3, level 5 through member 4.
    Info_V4 level4;
    level4.blockSize = 96;
    level4.version = 4;
    std::memcpy(bytes + 40, &level4, sizeof level4);
    EXPECT_EQ(processor.mInfoV4.blockSize, 96);

    InfoBlock_V5 level5;
    level5.blockSize = 384;
    level5.extraFlag = 1;
    std::memcpy(bytes + 68, &level5, 29);
    EXPECT_EQ(processor.mInfoV5.blockSize, 384);
    EXPECT_EQ(processor.mInfoV5.extraFlag, 1);

    Info_V6* record = nullptr;
    std::memcpy(&record, bytes + 104, sizeof record);
    EXPECT_EQ(record, processor.mInfoV6);
    Info_V3 level3;
    std::memcpy(&level3, bytes + 8, sizeof level3);
    EXPECT_EQ(level3.version, 3);
}

TEST(ProcessorInterface, ParameterNameIsCutAndAlwaysTerminated)
{
    const struct
    {
        size_t length;
        size_t stored;
    } cases[] = { { 0, 0 }, { 13, 13 }, { 255, 255 }, { 256, 255 }, { 1000, 255 } };
    for (const auto& c : cases)
    {
        ParameterInfo info;
        std::memset(info.name, 'x', sizeof info.name); // a caller that did not zero the record
        const std::string name(c.length, 'a');
        EXPECT_EQ(info.SetName(name), c.length);
        EXPECT_EQ(std::strlen(info.name), c.stored) << "length " << c.length;
        for (size_t i = c.stored; i < kParameterNameSize; ++i)
            ASSERT_EQ(info.name[i], '\0') << "length " << c.length << " at " << i;
        EXPECT_EQ(info.reserved, 0u);
        EXPECT_EQ(info.kind, kParameterKindValue);
    }
}

TEST(ProcessorInterface, MidiEventBytes)
{
    const ProcessEvent event = ProcessEvent::Midi(0xB1, 7, 127);
    uint8_t bytes[16];
    std::memcpy(bytes, &event, sizeof bytes);
    const uint8_t expected[16] = { 0xB1, 7, 127, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
    EXPECT_EQ(event.Status(), 0xB1);
    EXPECT_EQ(event.Data1(), 7);
}
