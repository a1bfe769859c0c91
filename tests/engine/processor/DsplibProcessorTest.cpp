// The processor adapter driven through the interface around a scripted synth, so that every
// answer can be checked against what the synth was asked and what it produced.

#include "engine/processor/DsplibProcessor.h"

#include "processorsdk/tools/OutputPacketManager.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

// Stands in for the synth processor: records what the adapter asks of it and renders a
// constant so that silence and rendering can be told apart.
struct ScriptedSynth
{
    static constexpr uint32_t kParameterCount = 6;
    static constexpr uint32_t kLongNameId = 1;
    static constexpr uint32_t kUnnamedId = 2;
    static constexpr uint32_t kDataId = 3;

    uint32_t GetParameterCount() const { return kParameterCount; }

    void SetSampleRate(uint32_t blockSize, float sampleRate)
    {
        preparedBlockSize = blockSize;
        preparedRate = sampleRate;
    }
    void Reset() { ++resets; }
    float GetParameterValue(uint32_t id) { return values.at(id); }
    bool SetParameterValue(uint32_t id, float value)
    {
        values.at(id) = value;
        return true;
    }
    void GetParameterName(uint32_t id, dsp::ParamNameWriter& out) const
    {
        if (id == kLongNameId)
            out.Append(std::string(300, 'n'));
        else if (id != kUnnamedId)
            out.Append("Param" + std::to_string(id));
    }
    std::pair<uint32_t, const void*> GetParameterData(uint32_t id) const
    {
        if (id == kDataId)
            return { static_cast<uint32_t>(sizeof(data)), data };
        return { 0u, nullptr };
    }
    bool PrepareBlock(BlockSpec& block)
    {
        ++prepares;
        lastBlock = block;
        return prepareAnswer;
    }
    bool ProcessBlock(BlockSpec& block)
    {
        ++renders;
#if defined(__x86_64__)
        mxcsrWhileRendering = _mm_getcsr();
#endif
        for (uint32_t channel = 0; channel < block.outputCount; ++channel)
            std::fill_n(block.outputs[channel], block.frameCount, 0.5f);
        for (uint32_t i = 0; i < midiOutPerBlock; ++i)
            block.midiOut->Push(0x90, static_cast<uint8_t>(i & 0x7f), 100);
        for (uint32_t i = 0; i < packetsPerBlock; ++i)
            valuePackets.Push(i, 0.25f);
        return true;
    }
    void SetDirty(bool flag) { dirtyCleared = !flag; }
    OutputPacketManager<ParameterPacket>& ValuePackets() { return valuePackets; }
    OutputPacketManager<DataPacket>& DataPackets() { return dataPackets; }

    uint32_t mNumInputs = 0;
    uint32_t mNumOutputs = 2;
    bool mJustReset = true;

    std::array<float, kParameterCount> values {};
    char data[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    uint32_t preparedBlockSize = 0;
    float preparedRate = 0.0f;
    int resets = 0;
    int prepares = 0;
    int renders = 0;
    bool prepareAnswer = true;
    bool dirtyCleared = false;
    BlockSpec lastBlock;
    uint32_t mxcsrWhileRendering = 0;
    uint32_t midiOutPerBlock = 0;
    uint32_t packetsPerBlock = 0;
    OutputPacketManager<ParameterPacket> valuePackets;
    OutputPacketManager<DataPacket> dataPackets;
};

using Adapter = DsplibProcessor<ScriptedSynth, true>;

struct AdapterDeleter
{
    void operator()(Adapter* adapter) const { delete adapter; }
};

struct HostLog : IProcessorHandler
{
    std::vector<std::pair<std::string, int32_t>> lines;
    void LogMessage(const char* text, int32_t severity) override { lines.emplace_back(text, severity); }
};

constexpr uint32_t kMaxFrames = 512;

// The bundle's side of one engine block: channel buffers and the context that points at them.
struct Block
{
    explicit Block(uint32_t frames = 44)
    {
        for (auto& channel : outputStore)
            channel.assign(kMaxFrames, 9.0f);
        for (auto& channel : feedbackStore)
            channel.assign(kMaxFrames, 9.0f);
        for (size_t i = 0; i < outputs.size(); ++i)
            outputs[i] = outputStore[i].data();
        for (size_t i = 0; i < feedback.size(); ++i)
            feedback[i] = feedbackStore[i].data();
        context = ProcessContext {};
        context.outputs = outputs.data();
        context.outputCount = 2;
        context.feedback = feedback.data();
        context.feedbackCount = 3;
        context.frameCount = frames;
        context.midiOutCount = 12345;
    }
    std::array<std::vector<float>, 2> outputStore;
    std::array<std::vector<float>, 3> feedbackStore;
    std::array<float*, 2> outputs {};
    std::array<float*, 3> feedback {};
    ProcessContext context;
};

class DsplibProcessorTest : public ::testing::Test
{
protected:
    DsplibProcessorTest() : adapter(new (std::nothrow) Adapter()) { adapter->Init(&host); }

    void Prepare(float rate = 44100.0f) { ASSERT_TRUE(adapter->SetSampleRate(&rate)); }
    ScriptedSynth& Synth() { return adapter->GetSynth(); }

    HostLog host;
    std::unique_ptr<Adapter, AdapterDeleter> adapter;
};

TEST(DsplibProcessorBlockSize, FollowsTheRateClampedToTheEngineLimits)
{
    const std::vector<std::pair<float, uint32_t>> cases = {
        { 44100.0f, 44 }, { 48000.0f, 48 }, { 88200.0f, 88 }, { 96000.0f, 96 }, { 192000.0f, 192 },
        { 384000.0f, 384 }, { 22050.0f, 44 }, { 1000.0f, 44 }, { 0.0f, 44 }, { -5.0f, 44 }, { 500000.0f, 384 },
        { std::numeric_limits<float>::quiet_NaN(), 44 }, { std::numeric_limits<float>::infinity(), 384 },
    };
    std::unique_ptr<Adapter, AdapterDeleter> adapter(new (std::nothrow) Adapter());
    for (const auto& [rate, expected] : cases)
    {
        EXPECT_EQ(adapter->GetBlockSize(rate), expected) << rate;
        float given = rate;
        ASSERT_TRUE(adapter->SetSampleRate(&given));
        EXPECT_EQ(adapter->GetSynth().preparedBlockSize, expected) << rate;
        EXPECT_EQ(adapter->GetSynth().preparedRate, std::clamp(std::isnan(rate) ? 0.0f : rate, 44100.0f, 384000.0f));
    }
    EXPECT_FALSE(adapter->SetSampleRate(nullptr));
}

TEST_F(DsplibProcessorTest, FreshProcessorDescribesItself)
{
    std::unique_ptr<Adapter, AdapterDeleter> fresh(new (std::nothrow) Adapter());
    EXPECT_EQ(fresh->GetInfo()->mParameterNumber, 0);
    EXPECT_EQ(fresh->GetInfo()->version, 9);
    EXPECT_EQ(fresh->GetProcessorVersion(), 9u);
    EXPECT_EQ(fresh->GetInfoV6()->outputCount, 2);
    EXPECT_EQ(fresh->GetInfoV6()->midiOutputBusCount, 0u);

    // Init fills in the count everywhere: synth parameters plus the two tool-tip ids.
    EXPECT_EQ(adapter->GetParameterCount(), ScriptedSynth::kParameterCount + 2);
    EXPECT_EQ(adapter->GetInfoV6()->mParameterNumber, 8);
    EXPECT_EQ(adapter->mInfo.mParameterNumber, 8);
    EXPECT_EQ(adapter->mInfoV4.mParameterNumber, 8);
    EXPECT_EQ(adapter->mInfoV5.mParameterNumber, 8);

    // The bundle writes the block size back; the latency follows it.
    adapter->GetInfoV6()->blockSize = static_cast<int32_t>(adapter->GetBlockSize(48000.0f));
    EXPECT_EQ(adapter->GetLatency(), 48u);
}

TEST_F(DsplibProcessorTest, ProcessingBeforeASampleRateOnlySilences)
{
    Block block;
    EXPECT_TRUE(adapter->ProcessV9(&block.context));
    for (const auto& channel : block.outputStore)
        EXPECT_EQ(channel[0], 0.0f);
    for (const auto& channel : block.feedbackStore)
        EXPECT_EQ(channel[43], 0.0f);
    EXPECT_EQ(block.outputStore[0][44], 9.0f) << "only frameCount samples are cleared";
    EXPECT_EQ(block.context.midiOutCount, 12345u);
    EXPECT_EQ(Synth().prepares, 0);
}

TEST_F(DsplibProcessorTest, RendersAPreparedBlockAndClearsTheSynthFlags)
{
    Prepare();
    Block block;
    block.context.tempo = 128.0f;
    block.context.positionBeats = 3.5f;
    block.context.playing = 1;
    block.context.transportState = 1;
    block.context.transportValue = 77;
    block.context.transportValue2 = 0.75f;
    EXPECT_TRUE(adapter->ProcessV9(&block.context));
    EXPECT_EQ(Synth().renders, 1);
    EXPECT_FALSE(Synth().mJustReset);
    EXPECT_TRUE(Synth().dirtyCleared);
    EXPECT_EQ(block.outputStore[1][43], 0.5f);
    EXPECT_EQ(block.feedbackStore[2][0], 0.0f);
    EXPECT_EQ(block.context.midiOutCount, 0u);

    const BlockSpec& spec = Synth().lastBlock;
    EXPECT_EQ(spec.frameCount, 44u);
    EXPECT_EQ(spec.tempo, 128.0f);
    EXPECT_EQ(spec.positionBeats, 3.5f);
    EXPECT_EQ(spec.playing, 1);
    EXPECT_EQ(spec.transportFlag, 1);
    EXPECT_EQ(spec.transportValue, 77u);
    EXPECT_EQ(spec.transportValueF, 0.75f);
    EXPECT_EQ(spec.feedbackCount, 3u);

    // A synth that skips the block leaves silence and keeps its flags for the next one.
    Synth().prepareAnswer = false;
    Synth().mJustReset = true;
    Synth().dirtyCleared = false;
    Block skipped;
    EXPECT_TRUE(adapter->ProcessV9(&skipped.context));
    EXPECT_EQ(skipped.outputStore[0][0], 0.0f);
    EXPECT_TRUE(Synth().mJustReset);
    EXPECT_FALSE(Synth().dirtyCleared);
}

TEST_F(DsplibProcessorTest, BlocksTheSynthCannotTakeStaySilentAndUnrendered)
{
    Prepare(48000.0f); // blocks of 48
    struct Case
    {
        const char* what;
        uint32_t frames;
        uint32_t outputCount;
        uint32_t inputCount;
        bool nullChannel;
    };
    const std::vector<Case> cases = {
        { "longer than prepared", 52, 2, 0, false },
        { "not a multiple of four", 46, 2, 0, false },
        { "empty", 0, 2, 0, false },
        { "one output channel", 48, 1, 0, false },
        { "three output channels", 48, 3, 0, false },
        { "input channels", 48, 2, 1, false },
        { "missing channel buffer", 48, 2, 0, true },
    };
    for (const Case& c : cases)
    {
        Block block(c.frames);
        std::array<float*, 3> outputs = { block.outputs[0], block.outputs[1], block.outputs[1] };
        std::vector<float> input(kMaxFrames);
        float* inputs[] = { input.data() };
        block.context.outputs = outputs.data();
        block.context.outputCount = c.outputCount;
        block.context.inputCount = c.inputCount;
        block.context.inputs = inputs;
        if (c.nullChannel)
            outputs[1] = nullptr;
        const int rendersBefore = Synth().renders;
        EXPECT_TRUE(adapter->ProcessV9(&block.context)) << c.what;
        EXPECT_EQ(Synth().renders, rendersBefore) << c.what;
        EXPECT_EQ(block.outputStore[0][0], c.frames == 0 ? 9.0f : 0.0f) << c.what;
    }
}

TEST_F(DsplibProcessorTest, CallerCountsAreBoundedByWhatTheEngineHas)
{
    Prepare();
    // 300 feedback channels: only the 255 the interface allows are cleared, and the loop ends.
    std::vector<std::vector<float>> store(300, std::vector<float>(kMaxFrames, 9.0f));
    std::vector<float*> feedback;
    for (auto& channel : store)
        feedback.push_back(channel.data());
    Block block;
    block.context.feedback = feedback.data();
    block.context.feedbackCount = 300;
    // The engine announces no MIDI output bus: a caller's bus list is never read or written.
    ProcessEventList untouched { 99, 0, nullptr };
    ProcessEventList* lists[] = { &untouched };
    block.context.busOutputs = lists;
    block.context.busCount = 1000;

    EXPECT_TRUE(adapter->ProcessV9(&block.context));
    EXPECT_EQ(store[0][0], 0.0f);
    EXPECT_EQ(store[254][43], 0.0f);
    EXPECT_EQ(store[255][0], 9.0f);
    EXPECT_EQ(Synth().lastBlock.feedbackCount, 255u);
    EXPECT_EQ(untouched.count, 99u);

    block.context.busOutputs = nullptr;
    EXPECT_TRUE(adapter->ProcessV9(&block.context));
    EXPECT_FALSE(adapter->ProcessV9(nullptr));
}

TEST_F(DsplibProcessorTest, ParameterValuesOfUnknownIdsReportFailure)
{
    const uint32_t updateId = adapter->ToolTipUpdateId();
    EXPECT_EQ(updateId, ScriptedSynth::kParameterCount);
    EXPECT_EQ(adapter->ToolTipTextId(), ScriptedSynth::kParameterCount + 1);

    EXPECT_TRUE(adapter->SetParameterValue(4, 0.75f));
    float value = 0.0f;
    EXPECT_TRUE(adapter->GetParameterValue(4, value));
    EXPECT_EQ(value, 0.75f);

    // The synth's "no value" answer.
    adapter->SetParameterValue(5, -1.0f);
    EXPECT_FALSE(adapter->GetParameterValue(5, value));

    // Whatever the caller left in the out value, an id nobody owns is a failure.
    for (const uint32_t id : { updateId + 1, updateId + 2, 100000u, 0xFFFFFFFFu })
    {
        value = 0.5f;
        EXPECT_FALSE(adapter->GetParameterValue(id, value)) << id;
        EXPECT_EQ(value, 0.5f);
        EXPECT_FALSE(adapter->SetParameterValue(id, 0.5f)) << id;
    }
    // The tool-tip request is known but write-only.
    value = 0.5f;
    EXPECT_TRUE(adapter->GetParameterValue(updateId, value));
    EXPECT_EQ(value, 0.5f);
}

TEST_F(DsplibProcessorTest, ToolTipRequestYieldsOneTextPacket)
{
    const uint32_t updateId = adapter->ToolTipUpdateId();
    DataPacket* packets = nullptr;
    int32_t count = -1;
    EXPECT_FALSE(adapter->TakeParameterPackets(packets, count));
    EXPECT_EQ(packets, nullptr);
    EXPECT_EQ(count, 0);

    EXPECT_TRUE(adapter->SetParameterValue(updateId, 5.0f));
    ASSERT_TRUE(adapter->TakeParameterPackets(packets, count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].id, adapter->ToolTipTextId());
    EXPECT_EQ(packets[0].size, 256u);
    ASSERT_NE(packets[0].data, nullptr);
    EXPECT_STREQ(static_cast<const char*>(packets[0].data), "");
    EXPECT_FALSE(adapter->TakeParameterPackets(packets, count));

    // A request naming no parameter asks for nothing.
    EXPECT_TRUE(adapter->SetParameterValue(updateId, static_cast<float>(adapter->GetParameterCount())));
    EXPECT_FALSE(adapter->TakeParameterPackets(packets, count));
}

TEST_F(DsplibProcessorTest, ParameterInfoNamesAreTerminatedAndCutToTheField)
{
    auto garbage = [] {
        ParameterInfo info;
        std::memset(info.name, 'x', sizeof(info.name));
        return info;
    };

    ParameterInfo info = garbage();
    ASSERT_TRUE(adapter->GetParameterInfo(0, &info));
    EXPECT_STREQ(info.name, "Param0");
    EXPECT_EQ(info.kind, kParameterKindValue);

    // Built-in names are terminated even in a record the caller did not clear.
    info = garbage();
    ASSERT_TRUE(adapter->GetParameterInfo(adapter->ToolTipUpdateId(), &info));
    EXPECT_STREQ(info.name, "ToolTipUpdate");
    info = garbage();
    ASSERT_TRUE(adapter->GetParameterInfo(adapter->ToolTipTextId(), &info));
    EXPECT_STREQ(info.name, "ToolTipText");
    EXPECT_EQ(info.kind, kParameterKindData);
    EXPECT_EQ(info.dataSize, 256u);

    // A name longer than the field is cut to 255 characters, terminated, and reported.
    info = garbage();
    ASSERT_TRUE(adapter->GetParameterInfo(ScriptedSynth::kLongNameId, &info));
    EXPECT_EQ(std::string(info.name), std::string(255, 'n'));
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].first, "Param name too long: (301 chars instead of 256) : " + std::string(255, 'n'));
    EXPECT_EQ(host.lines[0].second, kSeverityError);

    info = garbage();
    EXPECT_FALSE(adapter->GetParameterInfo(ScriptedSynth::kUnnamedId, &info));
    EXPECT_EQ(info.name[0], '\0');

    info = ParameterInfo {};
    ASSERT_TRUE(adapter->GetParameterInfo(ScriptedSynth::kDataId, &info));
    EXPECT_EQ(info.kind, kParameterKindData);
    EXPECT_EQ(info.dataSize, 8u);

    EXPECT_FALSE(adapter->GetParameterInfo(adapter->GetParameterCount(), &info));
    EXPECT_FALSE(adapter->GetParameterInfo(0, nullptr));

    uint32_t id = 4242;
    EXPECT_FALSE(adapter->GetParameterInfoByIndex(adapter->GetParameterCount(), id, &info));
    EXPECT_EQ(id, 4242u);
    EXPECT_TRUE(adapter->GetParameterInfoByIndex(adapter->GetParameterCount() - 1, id, &info));
    EXPECT_EQ(id, adapter->GetParameterCount() - 1);
}

TEST_F(DsplibProcessorTest, ParameterDataIsCopiedOnlyWhenItFits)
{
    char buffer[16] = {};
    uint32_t size = sizeof(buffer);
    EXPECT_TRUE(adapter->GetParameterData(ScriptedSynth::kDataId, buffer, size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(buffer[7], 8);

    size = 4;
    EXPECT_FALSE(adapter->GetParameterData(ScriptedSynth::kDataId, buffer, size));
    EXPECT_EQ(size, 8u);
    size = 16;
    EXPECT_FALSE(adapter->GetParameterData(ScriptedSynth::kDataId, nullptr, size));

    size = 16;
    EXPECT_FALSE(adapter->GetParameterData(0, buffer, size)) << "a value parameter has no data";
    EXPECT_EQ(size, 0u);

    size = 16;
    EXPECT_TRUE(adapter->GetParameterData(adapter->ToolTipTextId(), buffer, size));
    EXPECT_EQ(size, 16u);
    EXPECT_FALSE(adapter->GetParameterData(adapter->ToolTipUpdateId(), buffer, size));

    const uint32_t dataSize = 4;
    EXPECT_TRUE(adapter->SetParameterData(0, buffer, &dataSize));
    EXPECT_TRUE(adapter->SetParameterData(adapter->ToolTipTextId(), buffer, &dataSize));
    EXPECT_FALSE(adapter->SetParameterData(adapter->ToolTipUpdateId(), buffer, &dataSize));
    EXPECT_FALSE(adapter->SetParameterData(100000, buffer, &dataSize));
}

TEST_F(DsplibProcessorTest, MidiFlowsInAndOutAndDropsAreReportedOffTheAudioThread)
{
    Prepare();
    Synth().midiOutPerBlock = 3;
    adapter->ClearInputEvents();
    for (int i = 0; i < 260; ++i)
    {
        const ProcessEvent event = ProcessEvent::Midi(0x90, static_cast<uint8_t>(i & 0x7f), 64);
        EXPECT_TRUE(adapter->PushMidiMessage(&event));
    }
    EXPECT_FALSE(adapter->PushMidiMessage(nullptr));
    Block block;
    ASSERT_TRUE(adapter->ProcessV9(&block.context));
    ASSERT_NE(Synth().lastBlock.midiIn, nullptr);
    EXPECT_EQ(Synth().lastBlock.midiIn->GetCount(), 256u);
    EXPECT_EQ(Synth().lastBlock.midiIn->GetEntry(5).Data1(), 5);

    ASSERT_EQ(block.context.midiOutCount, 3u);
    ASSERT_NE(block.context.midiOut, nullptr);
    EXPECT_EQ(block.context.midiOut[2].Status(), 0x90);
    EXPECT_EQ(block.context.midiOut[2].Data1(), 2);
    EXPECT_EQ(block.context.midiOut[2].data2, 100);
    EXPECT_EQ(block.context.midiOut[2].kind, kProcessEventKindMidi);

    // Nothing is logged while blocks run; the next set-up call reports the loss once.
    EXPECT_TRUE(host.lines.empty());
    adapter->Reset();
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].first, "MIDI input queue full : 4 messages dropped");
    EXPECT_EQ(host.lines[0].second, kSeverityError);
    adapter->Reset();
    EXPECT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(Synth().resets, 2);

    // Emptying the queues forgets the block's messages.
    adapter->ClearInputEvents();
    EXPECT_EQ(Synth().lastBlock.midiIn->GetCount(), 0u);
    EXPECT_EQ(Synth().lastBlock.midiOut->GetCount(), 0u);
}

TEST_F(DsplibProcessorTest, OutputPacketsAreHandedOutAndDropsReported)
{
    Prepare();
    Synth().packetsPerBlock = 70;
    Block block;
    ASSERT_TRUE(adapter->ProcessV9(&block.context));
    ParameterPacket* packets = nullptr;
    int32_t count = 0;
    ASSERT_TRUE(adapter->TakeOutputEvents(packets, count));
    EXPECT_EQ(count, 64);
    EXPECT_EQ(packets[63].id, 63u);
    EXPECT_FALSE(adapter->TakeOutputEvents(packets, count));
    EXPECT_EQ(packets, nullptr);

    float rate = 48000.0f;
    adapter->SetSampleRate(&rate);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0].first, "OutputPacketManager buffer full : 6 packets dropped");
}

TEST_F(DsplibProcessorTest, DroppedEventsAreReportedWhenTheProcessorGoes)
{
    HostLog lastHost;
    {
        std::unique_ptr<Adapter, AdapterDeleter> doomed(new (std::nothrow) Adapter());
        doomed->Init(&lastHost);
        const ProcessEvent event = ProcessEvent::Midi(0xB0, 1, 2);
        for (int i = 0; i < 257; ++i)
            doomed->PushMidiMessage(&event);
    }
    ASSERT_EQ(lastHost.lines.size(), 1u);
    EXPECT_EQ(lastHost.lines[0].first, "MIDI input queue full : 1 messages dropped");
}

#if defined(__x86_64__)
TEST_F(DsplibProcessorTest, DenormalsAreFlushedWhileRenderingAndTheHostSettingsComeBack)
{
    Prepare();
    constexpr uint32_t kFlushBits = dsp::ScopedDenormalFlush::kFlushToZero | dsp::ScopedDenormalFlush::kDenormalsAreZero;
    const uint32_t original = _mm_getcsr();
    for (const uint32_t hostBits : { 0u, kFlushBits, dsp::ScopedDenormalFlush::kFlushToZero })
    {
        // Rounding towards zero as well, to see that the whole register comes back.
        const uint32_t host = (original & ~kFlushBits & ~0x6000u) | hostBits | 0x6000u;
        Block block;
        _mm_setcsr(host);
        const bool rendered = adapter->ProcessV9(&block.context);
        const uint32_t after = _mm_getcsr();
        _mm_setcsr(original);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(Synth().mxcsrWhileRendering & kFlushBits, kFlushBits) << hostBits;
        EXPECT_EQ(Synth().mxcsrWhileRendering & 0x6000u, 0x6000u);
        EXPECT_EQ(after & ~0x3Fu, host & ~0x3Fu) << "the host's control bits are restored";
    }
}
#endif

TEST_F(DsplibProcessorTest, BlockCallsDoNotAllocate)
{
    Prepare();
    Synth().midiOutPerBlock = 2;
    Synth().packetsPerBlock = 3;
    Block block;
    const ProcessEvent noteOn = ProcessEvent::Midi(0x90, 60, 100);
    ParameterPacket* packets = nullptr;
    DataPacket* dataPackets = nullptr;
    int32_t count = 0;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NO_ALLOCATION(adapter->ClearInputEvents(), adapter->SetParameterValue(1, 0.5f),
            adapter->EndParameterInput(), adapter->PushMidiMessage(&noteOn), adapter->ProcessV9(&block.context),
            adapter->TakeOutputEvents(packets, count), adapter->TakeParameterPackets(dataPackets, count));
    }
    EXPECT_EQ(Synth().renders, 4);
}

} // namespace
