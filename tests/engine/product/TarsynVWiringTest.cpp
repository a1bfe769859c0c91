// The instrument's fixed patch: the scratch pool, which buffer or modulation cell each module
// input and output points to, the run-time rewiring of the oscillators, and the preparation and
// reset hooks.

#include "engine/product/TarsynVProcessor.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

using P = TarsynVProcessor;

class TarsynVWiringTest : public ::testing::Test
{
protected:
    void SetUp() override { synth->SetSampleRate(kBlock, 48000.0f); }

    ModulationsManager& Matrix() { return synth->GetChild<P::kModulationsHandler>().Matrix(); }
    float* Buffer(uint32_t k) { return synth->ScratchBuffer(k); }
    float* D(uint32_t v, uint32_t d) { return Matrix().GetVoiceDestination(v, d); }
    float* M(uint32_t d) { return Matrix().GetMonoDestination(d); }

    static constexpr uint32_t kBlock = 30;
    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
};

TEST_F(TarsynVWiringTest, PoolHoldsAllBuffersBackToBackAlignedWithAnActivationFloatBeforeTheFirst)
{
    // A block of 30 frames rounds up to 32 floats per buffer.
    ASSERT_EQ(synth->GetScratchStride(), 32u);
    float* first = Buffer(0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    for (uint32_t k = 0; k < P::kScratchBufferCount; ++k)
        EXPECT_EQ(Buffer(k), first + 32 * k) << k;
    // The float before buffer 0 is inside the pool and reads as an inactive channel.
    EXPECT_EQ(first[-1], 0.0f);
    first[P::kScratchBufferCount * 32 - 1] = 1.0f; // the last float of the last buffer is writable
}

struct Entry
{
    std::string what;
    float* actual;
    float* expected;
};

TEST_F(TarsynVWiringTest, EveryPerVoiceEntryPointsWhereThePatchSays)
{
    const TarsynVChannelRecords& io = synth->GetChannelRecords();
    ASSERT_TRUE(synth->GetChild<P::kLfo1>().mIsPoly);
    std::vector<Entry> entries;
    for (uint32_t v : { 0u, 3u, 7u })
    {
        const std::string voice = " voice " + std::to_string(v);
        for (uint32_t layer = 0; layer < 2; ++layer)
        {
            const std::string at = " layer " + std::to_string(layer + 1) + voice;
            const uint32_t l = layer * 8;
            const auto& vco = io.vco[layer];
            entries.push_back({ "vco in 0" + at, vco.inputs[v * 10 + 0], Buffer(layer) });
            entries.push_back({ "vco in 1" + at, vco.inputs[v * 10 + 1], Buffer(4 + l + v) });
            entries.push_back({ "vco in 2" + at, vco.inputs[v * 10 + 2], D(v, layer == 0 ? 14 : 21) });
            entries.push_back({ "vco in 3" + at, vco.inputs[v * 10 + 3], D(v, 11) });
            entries.push_back({ "vco in 6" + at, vco.inputs[v * 10 + 6], D(v, layer == 0 ? 15 : 22) });
            entries.push_back({ "vco in 7" + at, vco.inputs[v * 10 + 7], D(v, 12) });
            entries.push_back({ "vco in 9" + at, vco.inputs[v * 10 + 9], D(v, 13) });
            entries.push_back({ "vco out 0" + at, vco.outputs[v * 2 + 0], Buffer(22 + l + v) });
            entries.push_back({ "vco out 1" + at, vco.outputs[v * 2 + 1], Buffer(38 + l + v) });

            const auto& vcf = io.vcf[layer];
            entries.push_back({ "vcf in 0" + at, vcf.inputs[v * 13 + 0], Buffer(22 + l + v) });
            entries.push_back({ "vcf in 1" + at, vcf.inputs[v * 13 + 1], Buffer(102 + l + v) });
            entries.push_back({ "vcf in 2" + at, vcf.inputs[v * 13 + 2], Buffer(153 + l + v) });
            entries.push_back({ "vcf in 3" + at, vcf.inputs[v * 13 + 3], D(v, layer == 0 ? 36 : 41) });
            entries.push_back({ "vcf in 6" + at, vcf.inputs[v * 13 + 6], D(v, layer == 0 ? 35 : 40) });
            entries.push_back({ "vcf in 8" + at, vcf.inputs[v * 13 + 8], M(29) });
            entries.push_back({ "vcf in 10" + at, vcf.inputs[v * 13 + 10], D(v, 30) });
            entries.push_back({ "vcf out" + at, vcf.outputs[v], Buffer(54 + l + v) });

            const auto& vca = io.vca[layer];
            entries.push_back({ "vca in 0" + at, vca.inputs[v * 9 + 0], Buffer(54 + l + v) });
            entries.push_back({ "vca in 1" + at, vca.inputs[v * 9 + 1], Buffer(38 + l + v) });
            entries.push_back({ "vca in 2" + at, vca.inputs[v * 9 + 2], Buffer(118 + l + v) });
            entries.push_back({ "vca in 3" + at, vca.inputs[v * 9 + 3], Buffer(137 + l + v) });
            entries.push_back({ "vca in 6" + at, vca.inputs[v * 9 + 6], D(v, layer == 0 ? 55 : 65) });
            entries.push_back({ "vca in 8" + at, vca.inputs[v * 9 + 8], D(v, 2) });
            entries.push_back({ "vca out 1" + at, vca.outputs[v * 2 + 1], Buffer(86 + l + v) });

            const auto& lfo = io.lfo[layer];
            entries.push_back({ "lfo in 0" + at, lfo.inputs[v * 2], D(v, layer == 0 ? 17 : 24) });
            entries.push_back({ "lfo in 1" + at, lfo.inputs[v * 2 + 1], Buffer(2 + layer) });
            entries.push_back({ "lfo out" + at, lfo.outputs[v], Buffer(4 + l + v) });

            const auto& vcfEnv = io.vcfEnv[layer];
            entries.push_back({ "vcf env in 4" + at, vcfEnv.inputs[v * 9 + 4], D(v, layer == 0 ? 49 : 59) });
            entries.push_back({ "vcf env in 7" + at, vcfEnv.inputs[v * 9 + 7], D(v, layer == 0 ? 50 : 60) });
            entries.push_back({ "vcf env in 8" + at, vcfEnv.inputs[v * 9 + 8], nullptr });
            entries.push_back({ "vcf env out" + at, vcfEnv.outputs[v], Buffer(102 + l + v) });

            const auto& vcaEnv = io.vcaEnv[layer];
            entries.push_back({ "vca env in 2" + at, vcaEnv.inputs[v * 7 + 2], D(v, layer == 0 ? 52 : 62) });
            entries.push_back({ "vca env in 5" + at, vcaEnv.inputs[v * 7 + 5], D(v, layer == 0 ? 54 : 64) });
            entries.push_back({ "vca env in 6" + at, vcaEnv.inputs[v * 7 + 6], nullptr });
            entries.push_back({ "vca env out" + at, vcaEnv.outputs[v], Buffer(118 + l + v) });
        }
        for (uint32_t bank = 0; bank < 4; ++bank)
        {
            entries.push_back({ "adsr in" + voice, io.dispersedEnv[bank].inputs[v * 7 + 3], nullptr });
            entries.push_back({ "adsr out" + voice, io.dispersedEnv[bank].outputs[v], Buffer(137 + 8 * bank + v) });
        }
        for (uint32_t k = 1; k <= 3; ++k)
        {
            const auto& function = io.function[k - 1];
            entries.push_back({ "function in 1" + voice, function.inputs[v * 2 + 1], D(v, 70 + 2 * k) });
            entries.push_back({ "function out" + voice, function.outputs[v], Matrix().GetVoiceSource(v, 10 + k) });
        }
    }
    for (const Entry& entry : entries)
    {
        if (entry.expected != nullptr)
        {
            EXPECT_NE(entry.actual, nullptr) << entry.what;
        }
        EXPECT_EQ(entry.actual, entry.expected) << entry.what;
    }
}

TEST_F(TarsynVWiringTest, SharedCopiesAndSingleModulesFollowTheSignalChain)
{
    const TarsynVChannelRecords& io = synth->GetChannelRecords();
    const std::vector<Entry> entries = {
        { "lfo1 shared in 0", io.lfo[0].inputs[16], M(17) },
        { "lfo2 shared in 0", io.lfo[1].inputs[16], M(24) },
        { "lfo2 shared in 1", io.lfo[1].inputs[17], Buffer(3) },
        { "lfo1 shared out", io.lfo[0].outputs[8], Buffer(20) },
        { "lfo2 shared out", io.lfo[1].outputs[8], Buffer(21) },
        { "function 2 shared in 0", io.function[1].inputs[16], M(73) },
        { "function 3 shared out", io.function[2].outputs[8], Matrix().GetMonoSource(13) },
        { "arp in 1", io.arp.inputs[1], M(9) },
        { "arp in 2", io.arp.inputs[2], nullptr },
        { "noise copy 1 out 1", io.noise.outputs[1], Buffer(2) },
        { "noise copy 2 out 0", io.noise.outputs[2], Buffer(1) },
        { "sub osc in 1", io.subOsc.inputs[1], Buffer(2) },
        { "sub osc out", io.subOsc.outputs[0], Matrix().GetMonoSource(6) },
        { "ring mod in 1", io.ringMod.inputs[1], Buffer(136) },
        { "ring mod in 6", io.ringMod.inputs[6], M(7) },
        { "ring mod out 1", io.ringMod.outputs[1], Buffer(170) },
        { "wah copy 2 in 0", io.wah.inputs[2], Buffer(170) },
        { "wah copy 2 in 1", io.wah.inputs[3], M(78) },
        { "wah copy 2 out", io.wah.outputs[1], Buffer(172) },
        { "chorus in 0", io.chorus.inputs[0], Buffer(171) },
        { "chorus in 3", io.chorus.inputs[3], M(80) },
        { "chorus out 0", io.chorus.outputs[0], Buffer(175) },
        { "hw output in 1", io.hwOutput.inputs[1], Buffer(176) },
        { "hw output out 0", io.hwOutput.outputs[0], Buffer(173) },
        { "effects in 0", io.effects.inputs[0], Buffer(173) },
        { "effects in 3", io.effects.inputs[3], M(83) },
        { "effects in 5", io.effects.inputs[5], M(82) },
        { "effects out 1", io.effects.outputs[1], Buffer(178) },
        { "glider in", io.glider.inputs[0], M(10) },
    };
    for (const Entry& entry : entries)
        EXPECT_EQ(entry.actual, entry.expected) << entry.what;
}

TEST_F(TarsynVWiringTest, RecordsCarryExactlyTheChannelsEachModuleDeclares)
{
    const TarsynVChannelRecords& io = synth->GetChannelRecords();
    auto check = [](const dsp::Module& module, uint32_t inputs, uint32_t outputs) {
        EXPECT_EQ(module.mNumInputs, inputs) << module.mName;
        EXPECT_EQ(module.mNumOutputs, outputs) << module.mName;
    };
    check(synth->GetChild<P::kVco2>(), io.vco[1].kInputCount, io.vco[1].kOutputCount);
    check(synth->GetChild<P::kVcf1>(), io.vcf[0].kInputCount, io.vcf[0].kOutputCount);
    check(synth->GetChild<P::kVca2>(), io.vca[1].kInputCount, io.vca[1].kOutputCount);
    check(synth->GetChild<P::kLfo1>(), io.lfo[0].kInputCount, io.lfo[0].kOutputCount);
    check(synth->GetChild<P::kVcfEnv2>(), io.vcfEnv[1].kInputCount, io.vcfEnv[1].kOutputCount);
    check(synth->GetChild<P::kVcaEnv1>(), io.vcaEnv[0].kInputCount, io.vcaEnv[0].kOutputCount);
    check(synth->GetChild<P::kInitialBrillianceEnv2>(), io.dispersedEnv[3].kInputCount,
        io.dispersedEnv[3].kOutputCount);
    check(synth->GetChild<P::kFunction3>(), io.function[2].kInputCount, io.function[2].kOutputCount);
    check(synth->GetChild<P::kArp>(), io.arp.kInputCount, io.arp.kOutputCount);
    check(synth->GetChild<P::kNoise>(), io.noise.kInputCount, io.noise.kOutputCount);
    check(synth->GetChild<P::kSubOsc>(), io.subOsc.kInputCount, io.subOsc.kOutputCount);
    check(synth->GetChild<P::kRingMod>(), io.ringMod.kInputCount, io.ringMod.kOutputCount);
    check(synth->GetChild<P::kWah>(), io.wah.kInputCount, io.wah.kOutputCount);
    check(synth->GetChild<P::kChorus>(), io.chorus.kInputCount, io.chorus.kOutputCount);
    check(synth->GetChild<P::kHwOutput>(), io.hwOutput.kInputCount, io.hwOutput.kOutputCount);
    check(synth->GetChild<P::kEffectsRack>(), io.effects.kInputCount, io.effects.kOutputCount);
    check(synth->GetChild<P::kGlider>(), io.glider.kInputCount, io.glider.kOutputCount);
}

TEST_F(TarsynVWiringTest, OscillatorsFollowTheNoiseCopyAndTheLfoBankMode)
{
    const TarsynVChannelRecords& io = synth->GetChannelRecords();
    // After preparation layer 2 reads the second noise copy, whatever the noise mode says.
    constexpr uint32_t kNoiseMode = 7199;
    ASSERT_EQ(synth->GetParameterValue(kNoiseMode), 0.0f);
    EXPECT_EQ(io.vco[1].inputs[0], Buffer(1));
    EXPECT_EQ(io.vco[0].inputs[0], Buffer(0));

    auto& lfo2 = synth->GetChild<P::kLfo2>();
    lfo2.mIsPoly = false;
    EXPECT_NO_ALLOCATION(synth->WireOscillators(1, 0));
    for (uint32_t v = 0; v < 8; ++v)
    {
        EXPECT_EQ(io.vco[1].inputs[v * 10], Buffer(0)) << v;
        EXPECT_EQ(io.vco[1].inputs[v * 10 + 1], Buffer(21)) << v;
    }
    lfo2.mIsPoly = true;
    synth->WireOscillators(1, 1);
    for (uint32_t v = 0; v < 8; ++v)
    {
        EXPECT_EQ(io.vco[1].inputs[v * 10], Buffer(1)) << v;
        EXPECT_EQ(io.vco[1].inputs[v * 10 + 1], Buffer(12 + v)) << v;
    }
}

TEST_F(TarsynVWiringTest, PreparingAgainResizesThePoolAndRewiresAndAZeroBlockWritesNothing)
{
    synth->SetSampleRate(8, 96000.0f);
    ASSERT_EQ(synth->GetScratchStride(), 8u);
    EXPECT_EQ(synth->GetChannelRecords().ringMod.outputs[0], Buffer(169));
    EXPECT_EQ(Buffer(169), Buffer(0) + 169 * 8);
    // The limiter's cost of a nanosecond as a share of a block.
    EXPECT_DOUBLE_EQ(synth->GetLimiter().GetCostScale(), 96000.0 / (8 * 1e9));

    synth->SetSampleRate(0, 48000.0f);
    EXPECT_EQ(synth->GetScratchStride(), 0u);
    EXPECT_EQ(Buffer(178), Buffer(0));
    EXPECT_NE(Buffer(0), nullptr);
    EXPECT_EQ(synth->GetChannelRecords().effects.outputs[1], Buffer(0));
}

TEST_F(TarsynVWiringTest, EachResetGivesEveryOscillatorANewStartPhase)
{
    auto phases = [&] {
        std::vector<float> result;
        for (uint32_t v = 0; v < 8; ++v)
        {
            result.push_back(synth->GetChild<P::kVco1>().GetClone(v)->GetPhase());
            result.push_back(synth->GetChild<P::kVco2>().GetClone(v)->GetPhase());
        }
        return result;
    };
    const std::vector<float> first = phases();
    synth->ResetState(true);
    const std::vector<float> second = phases();
    const std::set<float> distinct(second.begin(), second.end());
    EXPECT_EQ(distinct.size(), 16u);
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_NE(first[i], second[i]) << i;
        EXPECT_GE(second[i], 0.0f);
        EXPECT_LT(second[i], 1.0f);
    }
}

TEST_F(TarsynVWiringTest, BlockCallsAfterPreparationAllocateNothing)
{
    std::vector<float> left(kBlock + 2), right(kBlock + 2);
    std::array<float*, 2> outputs = { left.data(), right.data() };
    BlockSpec block;
    block.outputs = outputs.data();
    block.outputCount = 2;
    block.frameCount = 32;
    EXPECT_NO_ALLOCATION({
        for (int i = 0; i < 4; ++i)
        {
            if (synth->PrepareBlock(block))
                synth->ProcessBlock(block);
            synth->SetDirty(false);
        }
    });
}

} // namespace
