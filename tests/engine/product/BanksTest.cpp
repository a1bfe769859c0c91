// The instrument's per-voice banks built with their real modules and dispersion lists: channel
// and parameter layout, names, writes reaching every copy, each voice's own dispersion values,
// rendering of listed voices only, the shared LFO, and the re-ranging of bank parameters.

#include "engine/product/InstrumentBanks.h"

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ParamNameWriter.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "support/ParameterNames.h"
#include "support/SignalMeasure.h"
#include "tests/engine/instrument/VcoTestRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::CException;
using Orvessa::dsp::Module;
using Orvessa::dsp::ParamNameWriter;
using Orvessa::dsp::UnitModule;
using Orvessa::engine::VoiceList;
using Orvessa::Test::ModuleHarness;
using namespace Orvessa::Processor;

namespace {

constexpr float kSentinel = 7.0f;

// A bank of any type, reached through the operations every test here needs.
struct AnyBank
{
    std::unique_ptr<Module> module;
    uint32_t copies = 0;
    uint32_t parameters = 0;
    uint32_t copyParameters = 0;
    std::function<UnitModule&(uint32_t)> copy;
    std::function<void(BlockSpec&, const VoiceList&)> processVoices;
    std::function<uint8_t(uint32_t)> changed;
    std::function<void(bool)> setPoly;
};

template <typename Bank>
AnyBank Build(const std::string& name)
{
    constexpr uint32_t seeds = std::tuple_size_v<typename Bank::DispersionSlots>;
    auto bank = std::make_unique<Bank>(name, MakeBankDispersion<seeds>(name));
    Bank* raw = bank.get();
    AnyBank any;
    any.copies = Bank::kCopyCount;
    any.parameters = raw->GetParameterCount();
    any.copyParameters = std::min(any.parameters, Orvessa::dsp::ParameterCountOf(raw->mVoices[0]));
    any.copy = [raw](uint32_t v) -> UnitModule& { return *raw->GetClone(v); };
    any.processVoices = [raw](BlockSpec& block, const VoiceList& voices) { raw->ProcessVoices(block, voices); };
    any.changed = [raw](uint32_t index) { return raw->mDirty[index]; };
    any.setPoly = [raw](bool poly) { raw->mIsPoly = poly; };
    any.module = std::move(bank);
    return any;
}

struct BankCase
{
    std::string name;
    std::function<AnyBank(const std::string&)> build;
    uint32_t parameters;
    uint32_t inputs;
    uint32_t outputs;
    // Engine names of some bank parameters, by local index.
    std::map<uint32_t, std::string> names;
};

const std::vector<BankCase>& Cases()
{
    static const std::vector<BankCase> cases = {
        { "VCO1", Build<VcoBank>, 20, 80, 16,
            { { 0, "VCO1_Freq" }, { 8, "VCO1___PitchDisp" }, { 15, "VCO1_ModDispAmt" }, { 16, "VCO1_DispersionSeed1" },
                { 19, "VCO1_DispersionSeed4" } } },
        { "VCO2", Build<VcoBank>, 20, 80, 16, { { 0, "VCO2_Freq" }, { 17, "VCO2_DispersionSeed2" } } },
        { "Noise", Build<NoiseBank>, 0, 0, 4, {} },
        { "TarsynLFO1", Build<LfoBank>, 15, 18, 9, { { 0, "TarsynLFO1_Mode" }, { 14, "TarsynLFO1_Waveform" } } },
        { "VCF1", Build<VcfBank>, 24, 104, 8,
            { { 0, "VCF1_LpfOn" }, { 2, "VCF1_LpfCutoffFreq" }, { 16, "VCF1___LPCutoffDisp" },
                { 19, "VCF1___HPResonanceDisp" }, { 20, "VCF1_DispersionSeed1" }, { 23, "VCF1_DispersionSeed4" } } },
        { "VCF2", Build<VcfBank>, 24, 104, 8, { { 17, "VCF2___LPResonanceDisp" } } },
        { "VCA1", Build<VcaBank>, 10, 72, 16, { { 0, "VCA1_VcfLevel" }, { 9, "VCA1_Channel" } } },
        { "VcfEnv1", Build<VcfEnvBank>, 24, 72, 8,
            { { 0, "VcfEnv1_InitialLevel" }, { 16, "VcfEnv1_EnvelopeMode" }, { 17, "VcfEnv1_EnvTimeDispersionAmount" },
                { 20, "VcfEnv1___EnvReleaseDispersion" }, { 21, "VcfEnv1_DispersionSeed1" },
                { 23, "VcfEnv1_DispersionSeed3" } } },
        { "VcfEnv2", Build<VcfEnvBank>, 24, 72, 8, { { 18, "VcfEnv2___EnvAttackDispersion" } } },
        { "VcaEnv1", Build<VcaEnvBank>, 19, 56, 8,
            { { 0, "VcaEnv1_Attack" }, { 11, "VcaEnv1_EnvelopeMode" }, { 12, "VcaEnv1_EnvTimeDispersionAmount" },
                { 13, "VcaEnv1___EnvAttackDispersion" }, { 16, "VcaEnv1_DispersionSeed1" },
                { 18, "VcaEnv1_DispersionSeed3" } } },
        { "VcaEnv2", Build<VcaEnvBank>, 19, 56, 8, { { 15, "VcaEnv2___EnvReleaseDispersion" } } },
        { "Wah", Build<WahBank>, 2, 4, 2, { { 0, "Wah_Cutoff" }, { 1, "Wah_Bypass" } } },
    };
    return cases;
}

const BankCase& CaseNamed(const std::string& name)
{
    for (const BankCase& c : Cases())
    {
        if (c.name == name)
            return c;
    }
    throw std::out_of_range(name);
}

// The parameter each seed of a bank drives, by the copied module's own names.
std::string TargetName(std::string_view bank, uint32_t seed)
{
    static const std::map<std::string, std::vector<std::string>> targets = {
        { "VCO", { "__PitchDisp", "__PWDisp", "__SineDisp", "__PWMDisp" } },
        { "VCF", { "__LPCutoffDisp", "__LPResonanceDisp", "__HPCutoffDisp", "__HPResonanceDisp" } },
        { "VcfEnv", { "__EnvAttackDispersion", "__EnvDecayDispersion", "__EnvReleaseDispersion" } },
        { "VcaEnv", { "__EnvAttackDispersion", "__EnvDecayDispersion", "__EnvReleaseDispersion" } },
        { "InitialLevelEnv", { "_DispersionDecay" } },
        { "InitialBrillianceEnv", { "_DispersionDecay" } },
    };
    const std::string family(bank.substr(0, bank.size() - 1));
    return targets.at(family).at(seed - 1);
}

// Channels for a whole bank, every output preset to the sentinel.
struct BankChannels
{
    BankChannels(const Module& bank, uint32_t frames) : harness(bank.mNumInputs, bank.mNumOutputs, frames), frames(frames)
    {
        for (uint32_t o = 0; o < bank.mNumOutputs; ++o)
            std::fill(harness.Output(o), harness.Output(o) + frames, kSentinel);
    }
    bool Untouched(uint32_t output) const
    {
        const float* out = const_cast<ModuleHarness&>(harness).Output(output);
        return std::all_of(out, out + frames, [](float x) { return x == kSentinel; });
    }
    ModuleHarness harness;
    uint32_t frames;
};

} // namespace

TEST(InstrumentBanks, ChannelsParametersAndNamesFollowTheCopiedModule)
{
    for (const BankCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        AnyBank bank = c.build(c.name);
        Module& module = *bank.module;
        EXPECT_EQ(module.mName, c.name);
        EXPECT_EQ(module.mNumInputs, c.inputs);
        EXPECT_EQ(module.mNumOutputs, c.outputs);
        EXPECT_EQ(bank.parameters, c.parameters);
        for (const auto& [index, name] : c.names)
            EXPECT_EQ(TestSupport::ParameterNameOf(module, index), name) << index;
        // Every parameter of the copied module is named by the bank, then the module's own name.
        UnitModule& copy = bank.copy(0);
        for (uint32_t i = 0; i < bank.copyParameters; ++i)
            EXPECT_EQ(TestSupport::ParameterNameOf(module, i), c.name + "_" + copy.mParams[i].mName) << i;

        // One past the last parameter is refused and reaches no copy.
        EXPECT_FALSE(module.SetParameterValue(c.parameters, 0.5f));
        EXPECT_TRUE(c.parameters == 0 || module.SetParameterValue(c.parameters - 1, 0.5f));
    }

    // Without a name the bank gives the bare names.
    VcoBank bare("", MakeBankDispersion<4>("VCO1"));
    EXPECT_EQ(TestSupport::ParameterNameOf(bare, 0), "Freq");
    EXPECT_EQ(TestSupport::ParameterNameOf(bare, 16), "DispersionSeed1");
}

TEST(InstrumentBanks, AWriteReachesEveryCopyAndMarksTheBank)
{
    for (const BankCase& c : Cases())
    {
        SCOPED_TRACE(c.name);
        AnyBank bank = c.build(c.name);
        for (uint32_t i = 0; i < bank.copyParameters; ++i)
        {
            const float value = i % 2 == 0 ? 0.375f : 0.625f;
            ASSERT_TRUE(bank.module->SetParameterValue(i, value));
            EXPECT_EQ(bank.module->GetParameterValue(i), value) << i;
            EXPECT_EQ(bank.changed(i), 1) << i;
            for (uint32_t v = 0; v < bank.copies; ++v)
            {
                EXPECT_EQ(bank.copy(v).GetParameterValue(i), value) << "parameter " << i << " copy " << v;
                EXPECT_EQ(bank.copy(v).mDirty[i], 1) << "parameter " << i << " copy " << v;
            }
        }
    }
}

TEST(InstrumentBanks, EachVoiceHasItsOwnDispersionValuesUntilABankWriteAndBackOnASeedChange)
{
    for (const BankDispersionList& list : BankDispersionLists())
    {
        const std::string bankName(list.bank);
        if (bankName.rfind("Initial", 0) == 0)
            continue; // the dispersed envelope is not built into this library yet
        SCOPED_TRACE(bankName + " seed " + std::to_string(list.seed));
        const BankCase& c = CaseNamed(bankName);
        AnyBank bank = c.build(bankName);
        Module& module = *bank.module;

        EXPECT_EQ(TestSupport::ParameterNameOf(module, list.target), bankName + "_" + TargetName(list.bank, list.seed));
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_EQ(bank.copy(v).GetParameterPlainValue(list.target), list.values[v]) << v;

        // A bank write of the target gives all voices one value (0.75 of -1..1 is 0.5)...
        const uint32_t seed = bank.copyParameters + list.seed - 1;
        module.SetParameterValue(list.target, 0.75f);
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_FLOAT_EQ(bank.copy(v).GetParameterPlainValue(list.target), 0.5f) << v;
        // ...which a seed write that changes nothing keeps...
        module.SetDirty(false);
        module.SetParameterValue(seed, 0.0f);
        EXPECT_FLOAT_EQ(bank.copy(3).GetParameterPlainValue(list.target), 0.5f);
        // ...and any change of the seed puts the list back.
        module.SetParameterValue(seed, 0.37f);
        for (uint32_t v = 0; v < 8; ++v)
            EXPECT_EQ(bank.copy(v).GetParameterPlainValue(list.target), list.values[v]) << v;
        EXPECT_EQ(module.GetParameterValue(seed), 0.37f);
        EXPECT_EQ(TestSupport::ParameterNameOf(module, seed), bankName + "_DispersionSeed" + std::to_string(list.seed));
    }
}

TEST(InstrumentBanks, DispersionListsAreTheInstrumentsOwn)
{
    // The first oscillator's pitch spread, as the instrument was measured.
    const float pitch[] = { 0.0f, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f };
    VcoBank vco("VCO1", MakeBankDispersion<4>("VCO1"));
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(vco.mVoices[v].GetParameterPlainValue(VCO::kPitchDisp), pitch[v]) << v;

    // Lists per bank, seeds counted from 1 without gaps.
    const std::map<std::string, uint32_t> seeds = { { "VCO1", 4 }, { "VCO2", 4 }, { "VCF1", 4 }, { "VCF2", 4 },
        { "VcfEnv1", 3 }, { "VcfEnv2", 3 }, { "VcaEnv1", 3 }, { "VcaEnv2", 3 }, { "InitialLevelEnv1", 1 },
        { "InitialLevelEnv2", 1 }, { "InitialBrillianceEnv1", 1 }, { "InitialBrillianceEnv2", 1 } };
    std::map<std::string, uint32_t> counted;
    for (const BankDispersionList& list : BankDispersionLists())
    {
        EXPECT_EQ(list.seed, ++counted[std::string(list.bank)]) << list.bank;
        for (float value : list.values)
            EXPECT_TRUE(value >= -1.0f && value <= 1.0f) << list.bank;
    }
    EXPECT_EQ(counted, seeds);

    // The second envelope banks hold the first ones' values three voices on.
    for (const char* family : { "VcfEnv", "VcaEnv" })
    {
        for (uint32_t s = 1; s <= 3; ++s)
        {
            const auto first = MakeBankDispersionSlot(std::string(family) + "1", s);
            const auto second = MakeBankDispersionSlot(std::string(family) + "2", s);
            EXPECT_EQ(first.paramIndex, second.paramIndex);
            for (uint32_t v = 0; v < 8; ++v)
                EXPECT_EQ(second.disperser->Value(v), first.disperser->Value((v + 3) % 8)) << family << s << " " << v;
        }
    }

    // A bank or seed the instrument has no list for is a construction error, not silent zeros.
    EXPECT_THROW(MakeBankDispersion<4>("VcaEnv1"), CException);
    EXPECT_THROW(MakeBankDispersionSlot("Noise", 1), CException);
}

TEST(InstrumentBanks, PitchDispersionIsHeardOnEachVoice)
{
    constexpr float kRate = 48000.0f;
    constexpr uint32_t kFrames = 256;
    VcoBank bank("VCO1", MakeBankDispersion<4>("VCO1"));
    bank.SetSampleRate(kFrames, kRate);
    bank.SetParameterPlainValue(VCO::kFreq, 440.0f);
    bank.SetParameterPlainValue(VCO::kGenerateOutput, 1.0f);
    bank.SetParameterPlainValue(VCO::kSawOn, 1.0f);
    bank.SetParameterValue(VCO::kPitchDispAmt, 1.0f);

    ModuleHarness harness(bank.mNumInputs, bank.mNumOutputs, kFrames);
    const uint32_t all[] = { 0, 1, 2, 3, 4, 5, 6, 7 };
    std::vector<std::vector<float>> out(8);
    for (int block = 0; block < 188; ++block) // about one second
    {
        bank.ProcessVoices(harness.Block(kFrames), VoiceList { 8, all });
        for (uint32_t v = 0; v < 8; ++v)
            out[v].insert(out[v].end(), harness.Output(2 * v), harness.Output(2 * v) + kFrames);
    }
    // f (1 + 0.1 spread amount): the listed spread of each voice, at full amount.
    const float spread[] = { 0.0f, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f };
    for (uint32_t v = 0; v < 8; ++v)
    {
        const double frequency = Orvessa::Test::CrossingFrequency(out[v], kRate, Orvessa::Test::Mean(out[v]));
        EXPECT_NEAR(frequency, 440.0 * (1.0 + 0.1 * spread[v]), 0.1) << v;
    }
}

TEST(InstrumentBanks, ProcessVoicesRendersOnlyTheListedVoices)
{
    constexpr uint32_t kFrames = 32;
    const uint32_t listed[] = { 5, 2 };
    for (const char* name : { "VCO1", "TarsynLFO1", "VCF1", "VCA1", "VcfEnv1", "VcaEnv1" })
    {
        SCOPED_TRACE(name);
        const BankCase& c = CaseNamed(name);
        AnyBank bank = c.build(name);
        Module& module = *bank.module;
        module.SetSampleRate(kFrames, 44100.0f);
        BankChannels channels(module, kFrames);
        const uint32_t outputsPerCopy = bank.copy(0).mNumOutputs;

        bank.processVoices(channels.harness.Block(kFrames), VoiceList { 2, listed });
        for (uint32_t v = 0; v < 8; ++v)
        {
            const bool rendered = v == 2 || v == 5;
            EXPECT_EQ(bank.copy(v).mJustReset, !rendered) << v;
            for (uint32_t o = 0; o < outputsPerCopy; ++o)
            {
                const uint32_t channel = v * outputsPerCopy + o;
                // A control-rate module writes its first frame only.
                EXPECT_EQ(channels.harness.Output(channel)[0] != kSentinel, rendered) << "voice " << v << " output " << o;
                if (!rendered)
                {
                    EXPECT_TRUE(channels.Untouched(channel)) << "voice " << v << " output " << o;
                }
            }
        }
        if (module.mNumOutputs == 9)
        {
            EXPECT_TRUE(channels.Untouched(8)) << "the shared group";
        }
        // The bank's block has ended.
        EXPECT_FALSE(module.mJustReset);
        for (uint32_t i = 0; i < c.parameters; ++i)
            EXPECT_EQ(bank.changed(i), 0) << i;

        // A block wider than the bank renders nothing and keeps the bank's flags.
        module.SetActive(true);
        ModuleHarness wide(module.mNumInputs, module.mNumOutputs + 1, kFrames);
        bank.processVoices(wide.Block(kFrames), VoiceList { 2, listed });
        EXPECT_TRUE(module.mJustReset);
        EXPECT_TRUE(bank.copy(2).mJustReset);
        EXPECT_EQ(bank.changed(0), 1);
    }
}

TEST(InstrumentBanks, AVoiceLeftOutKeepsItsStateUntilItIsListed)
{
    constexpr uint32_t kFrames = 64;
    VcaEnvBank bank("VcaEnv1", MakeBankDispersion<3>("VcaEnv1"));
    bank.SetSampleRate(kFrames, 44100.0f);
    bank.SetParameterPlainValue(TarsynVcaEnv::kAttack, 0.05f);
    bank.SetParameterPlainValue(TarsynVcaEnv::kSustain, 1.0f);
    bank.SetParameterPlainValue(TarsynVcaEnv::kGateIn, 1.0f);
    ModuleHarness harness(bank.mNumInputs, bank.mNumOutputs, kFrames);

    // Voice 1 runs its attack while voice 0 waits, untouched.
    const uint32_t one[] = { 1 };
    std::vector<float> voice1;
    for (int block = 0; block < 4; ++block)
    {
        bank.ProcessVoices(harness.Block(kFrames), VoiceList { 1, one });
        voice1.push_back(harness.Output(1)[kFrames - 1]);
    }
    EXPECT_GT(voice1[3], voice1[0]);
    EXPECT_EQ(bank.mVoices[0].GetParameterPlainValue(TarsynVcaEnv::kOutState), 0.0f);

    // Listed at last, voice 0 starts its attack from the beginning, as voice 1 did.
    const uint32_t zero[] = { 0 };
    for (int block = 0; block < 4; ++block)
    {
        bank.ProcessVoices(harness.Block(kFrames), VoiceList { 1, zero });
        EXPECT_EQ(harness.Output(0)[kFrames - 1], voice1[static_cast<size_t>(block)]) << block;
    }
}

TEST(InstrumentBanks, SharedLfoRendersOnTheLastGroupOnly)
{
    constexpr uint32_t kFrames = 32;
    LfoBank bank("TarsynLFO1", {});
    bank.SetSampleRate(kFrames, 44100.0f);
    bank.mIsPoly = false;
    BankChannels channels(bank, kFrames);
    const uint32_t voices[] = { 1, 2 };
    bank.ProcessVoices(channels.harness.Block(kFrames), VoiceList { 2, voices });
    EXPECT_NE(channels.harness.Output(8)[0], kSentinel);
    for (uint32_t g = 0; g < 8; ++g)
        EXPECT_TRUE(channels.Untouched(g)) << g;
    EXPECT_FALSE(bank.mVoices[0].mJustReset);
    for (uint32_t v = 1; v < 8; ++v)
        EXPECT_TRUE(bank.mVoices[v].mJustReset) << v;
    EXPECT_FALSE(bank.mJustReset);

    // The module step around ProcessBlock does the same.
    BankChannels again(bank, kFrames);
    EXPECT_TRUE(again.harness.Render(bank, kFrames));
    EXPECT_NE(again.harness.Output(8)[0], kSentinel);
    EXPECT_TRUE(again.Untouched(1));
    EXPECT_TRUE(bank.mVoices[1].mJustReset);
}

TEST(InstrumentBanks, NoiseBankRendersBothGeneratorsSideBySide)
{
    constexpr uint32_t kFrames = 64;
    NoiseBank bank("Noise", {});
    bank.SetSampleRate(kFrames, 48000.0f);
    BankChannels channels(bank, kFrames);
    EXPECT_TRUE(channels.harness.Render(bank, kFrames));
    for (uint32_t o = 0; o < 4; ++o)
    {
        const float* out = channels.harness.Output(o);
        EXPECT_FALSE(std::all_of(out, out + kFrames, [&](float x) { return x == out[0]; })) << o;
    }
    // Two generators, two different noises.
    EXPECT_FALSE(std::equal(channels.harness.Output(0), channels.harness.Output(0) + kFrames, channels.harness.Output(2)));

    ModuleHarness narrow(0, 3, kFrames);
    EXPECT_FALSE(bank.ProcessBlock(narrow.Block(kFrames)));
}

TEST(InstrumentBanks, WahBankFiltersEachChannelWithItsOwnCopy)
{
    constexpr uint32_t kFrames = 64;
    WahBank bank("Wah", {});
    bank.SetSampleRate(kFrames, 48000.0f);
    bank.SetParameterValue(TarsynWah::kCutoff, 0.5f);
    ModuleHarness channels(bank.mNumInputs, bank.mNumOutputs, kFrames);
    // Audio into the first copy only; the second copy's audio input stays silent.
    for (uint32_t f = 0; f < kFrames; ++f)
        channels.Input(TarsynWah::kInAudio)[f] = f % 8 < 4 ? 0.5f : -0.5f;
    float energy[2] = {};
    for (int block = 0; block < 8; ++block)
    {
        ASSERT_TRUE(channels.Render(bank, kFrames));
        for (uint32_t c = 0; c < 2; ++c)
        {
            for (uint32_t f = 0; f < kFrames; ++f)
                energy[c] += channels.Output(c)[f] * channels.Output(c)[f];
        }
    }
    EXPECT_GT(energy[0], 1e-3f);
    EXPECT_EQ(energy[1], 0.0f);

    ModuleHarness oneOutput(4, 1, kFrames);
    EXPECT_FALSE(bank.ProcessBlock(oneOutput.Block(kFrames)));
}

TEST(InstrumentBanks, RerangeReachesEveryCopyExceptForASeed)
{
    LfoBank lfo("TarsynLFO1", {});
    lfo.SetDirty(false);
    lfo.RerangeParameter(TarsynLfo::kRateUnSynced, Orvessa::MappingTools::kCodeExp, false, 0.0f, 9.0f, 3.1f, 0.5f);
    for (uint32_t v = 0; v < 8; ++v)
    {
        const auto& record = lfo.mVoices[v].mParams[TarsynLfo::kRateUnSynced];
        EXPECT_EQ(record.mType, Orvessa::MappingTools::kCodeExp) << v;
        EXPECT_EQ(record.mHigh, 9.0f) << v;
        EXPECT_EQ(lfo.mVoices[v].GetParameterPlainValue(TarsynLfo::kRateUnSynced), 0.0f) << v;
        EXPECT_FLOAT_EQ(record.NormalizedToPlain(1.0f), 9.0f) << v;
        EXPECT_EQ(lfo.mVoices[v].mDirty[TarsynLfo::kRateUnSynced], 1) << v;
    }
    EXPECT_EQ(lfo.mParams[TarsynLfo::kRateUnSynced].mHigh, 9.0f);
    EXPECT_EQ(lfo.mDirty[TarsynLfo::kRateUnSynced], 1);

    VcaEnvBank env("VcaEnv1", MakeBankDispersion<3>("VcaEnv1"));
    const uint32_t seed = TarsynVcaEnv::kParamCount;
    env.RerangeParameter(seed, Orvessa::MappingTools::kCodeX, false, 0.0f, 5.0f, 2.3f, 0.5f);
    EXPECT_EQ(env.mParams[seed].mHigh, 5.0f);
    EXPECT_EQ(env.mVoices[0].mParams.size(), TarsynVcaEnv::kParamCount);
}

TEST(InstrumentBanks, WritesAndRenderingDoNotAllocate)
{
    constexpr uint32_t kFrames = 64;
    VcoBank vco("VCO1", MakeBankDispersion<4>("VCO1"));
    VcaEnvBank env("VcaEnv1", MakeBankDispersion<3>("VcaEnv1"));
    vco.SetSampleRate(kFrames, 48000.0f);
    env.SetSampleRate(kFrames, 48000.0f);
    ModuleHarness vcoChannels(vco.mNumInputs, vco.mNumOutputs, kFrames);
    ModuleHarness envChannels(env.mNumInputs, env.mNumOutputs, kFrames);
    const uint32_t voices[] = { 0, 3, 7 };
    EXPECT_NO_ALLOCATION(vco.SetParameterValue(VCO::kFreq, 0.3f), vco.SetParameterValue(16, 0.5f),
        vco.SetParameterPlainValue(17, 3.0f), env.SetParameterValue(TarsynVcaEnv::kGateIn, 1.0f),
        vco.ProcessVoices(vcoChannels.Block(kFrames), VoiceList { 3, voices }),
        env.ProcessVoices(envChannels.Block(kFrames), VoiceList { 3, voices }));
}

TARSYN_REGISTER_MODULE_SWEEP(VcoBank,
    { "VCO1 bank", [] { return std::make_unique<VcoBank>("VCO1", MakeBankDispersion<4>("VCO1")); }, 20, 2 });
TARSYN_REGISTER_MODULE_SWEEP(NoiseBank, { "Noise bank", [] { return std::make_unique<NoiseBank>("Noise"); }, 0, 0 });
TARSYN_REGISTER_MODULE_SWEEP(LfoBank,
    { "TarsynLFO1 bank", [] { return std::make_unique<LfoBank>("TarsynLFO1"); }, 15, 2 });
TARSYN_REGISTER_MODULE_SWEEP(VcfBank,
    { "VCF1 bank", [] { return std::make_unique<VcfBank>("VCF1", MakeBankDispersion<4>("VCF1")); }, 24, 1 });
TARSYN_REGISTER_MODULE_SWEEP(WahBank, { "Wah bank", [] { return std::make_unique<WahBank>("Wah"); }, 2, 1 });
TARSYN_REGISTER_MODULE_SWEEP(VcaBank, { "VCA1 bank", [] { return std::make_unique<VcaBank>("VCA1"); }, 10, 3 });
TARSYN_REGISTER_MODULE_SWEEP(VcfEnvBank,
    { "VcfEnv1 bank", [] { return std::make_unique<VcfEnvBank>("VcfEnv1", MakeBankDispersion<3>("VcfEnv1")); }, 24,
        0 });
TARSYN_REGISTER_MODULE_SWEEP(VcaEnvBank,
    { "VcaEnv1 bank", [] { return std::make_unique<VcaEnvBank>("VcaEnv1", MakeBankDispersion<3>("VcaEnv1")); }, 19,
        0 });
