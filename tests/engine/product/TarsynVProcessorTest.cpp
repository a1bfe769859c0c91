// The instrument built in-process: its parameter numbering, names, kinds, ranges and initial
// values, its link lists, the settings its construction gives its modules, the plain-value lookup
// by global index, and the panic and preset-loading side effects.

#include "engine/product/TarsynVProcessor.h"

#include "TarsynVLayoutTable.h"
#include "engine/processor/DigitalPPMN.h"
#include "support/LogCapture.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::Processor;
using dsp::ModuleParam;

namespace {

std::string TarsynVProcessorNameOf(const TarsynVProcessor& synth, uint32_t id)
{
    char buffer[256];
    dsp::ParamNameWriter writer(buffer, sizeof(buffer));
    synth.GetParameterName(id, writer);
    return std::string(buffer, writer.length);
}

float ModulePlainOf(TarsynVProcessor& synth, uint32_t id)
{
    float value = 0.0f;
    synth.GetParameterPlainValue(id, value);
    return value;
}

// An exponential mapping of curve k over min..max at normalised x, in double precision.
double ExpectedExponential(double k, double min, double max, double x)
{
    return min + (max - min) * (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
}

class TarsynVProcessorTest : public ::testing::Test
{
protected:
    std::unique_ptr<TarsynVProcessor> synth = std::make_unique<TarsynVProcessor>();
};

TEST_F(TarsynVProcessorTest, NumbersEveryParameterWhereThePluginBindsIt)
{
    EXPECT_EQ(synth->GetOwnParameterStart(), 7102u);
    EXPECT_EQ(synth->GetParameterCount(), 7267u);
    EXPECT_EQ(synth->mNumInputs, 0u);
    EXPECT_EQ(synth->mNumOutputs, 2u);

    const std::vector<std::string> own = TarsynVLayout::OwnNames();
    // The last two belong to the processor interface, not to the synth.
    for (uint32_t i = 0; i + 2 < own.size(); ++i)
        EXPECT_EQ(TarsynVProcessorNameOf(*synth, 7102 + i), own[i]) << 7102 + i;
    for (const auto& [index, name] : TarsynVLayout::ModuleNames())
        EXPECT_EQ(TarsynVProcessorNameOf(*synth, index), name) << index;

    // Each module's first and last index, read back through the names' prefixes (the effects
    // rack's names carry none of its own).
    const std::array<const char*, TarsynVProcessor::kModuleCount> prefixes = { "Arp_", "VCO1_", "VCO2_", "", "TarsynLFO1_",
        "TarsynLFO2_", "VCF1_", "VCF2_", "VCA1_", "VCA2_", "VcfEnv1_", "VcfEnv2_", "VcaEnv1_", "VcaEnv2_",
        "InitialLevelEnv1_", "InitialLevelEnv2_", "InitialBrillianceEnv1_", "InitialBrillianceEnv2_", "SubOsc_",
        "GliderInitialBend_", "Glider_", "RingMod_", "Wah_", "HWOutput_", "TarsynChorus_", "ModulationsHandler_",
        "VelocityCurve_", "AfterTouchCurve_", "ModWheelCurve_", "KbdCurve_", "Function1_", "Function2_", "Function3_",
        "" };
    for (uint32_t m = 0; m < TarsynVProcessor::kModuleCount; ++m)
    {
        const uint32_t first = TarsynVProcessor::kFirstIndex[m];
        const uint32_t last = TarsynVProcessor::kFirstIndex[m + 1];
        if (first == last)
            continue; // the noise bank owns no parameter
        EXPECT_EQ(TarsynVProcessorNameOf(*synth, first).rfind(prefixes[m], 0), 0u) << first;
        EXPECT_EQ(TarsynVProcessorNameOf(*synth, last - 1).rfind(prefixes[m], 0), 0u) << last - 1;
    }

    // One past the own parameters names nothing and says why.
    TestSupport::LogCapture log;
    EXPECT_EQ(TarsynVProcessorNameOf(*synth, 7267), "");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_EQ(log.Texts("error")[0], "ModuleContainer::GetParameterName: paramId 7267 out of bounds. Accessing 166 "
                                     "additional parameters but only 165 ModuleParam are initialized");
}

struct KindCase
{
    uint32_t id;
    int32_t type;
    float low;
    float high;
    float steps; // stepped only
    float normalized;
    float plain;
    bool reversed;
};

constexpr int32_t kRaw = ModuleParam::kTypeRaw;
constexpr int32_t kStepped = ModuleParam::kTypeStepped;
constexpr int32_t kLinear = 1;
constexpr int32_t kExp = 4;
constexpr int32_t kReverse = 13;

TEST_F(TarsynVProcessorTest, DeclaresKindsRangesAndInitialValues)
{
    const KindCase cases[] = {
        { 7102, kLinear, -1.0f, 1.0f, 0, 0.0f, -1.0f, false }, // VST3_PitchBend
        { 7103, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false },
        { 7107, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false }, // Panic
        { 7110, kExp, -60.0f, 0.0f, 0, 1.0f, 0.0f, false }, // Synth_Master_Volume
        { 7112, kLinear, 2.0f, 96.0f, 0, 0.0f, 2.0f, false },
        { 7113, kStepped, 0.0f, 2.0f, 3, 0.0f, 0.0f, false },
        { 7119, kLinear, -1.0f, 1.0f, 0, 0.5f, 0.0f, false }, // MPE_PitchBend_0
        { 7134, kLinear, -1.0f, 1.0f, 0, 0.5f, 0.0f, false }, // MPE_PitchBend_15
        { 7150, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // MPE_Aftertouch_15
        { 7167, kStepped, 0.0f, 8.0f, 9, 0.0f, 0.0f, false }, // PlayMode
        { 7173, kReverse, -0.52f, 0.52f, 0, 0.0f, -0.52f, false }, // Detune
        { 7175, kStepped, 0.0f, 5.0f, 6, 0.0f, 0.0f, false }, // Feet1
        { 7177, kLinear, 0.0f, 2.0f, 0, 0.0f, 0.0f, false }, // Mix
        { 7184, kReverse, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // InitialPitchBend
        { 7186, kStepped, 0.0f, 24.0f, 25, 0.0f, 0.0f, false }, // PitchBendCourse
        { 7187, kLinear, 10.0f / 11.0f, 12.0f / 11.0f, 0, 0.0f, 10.0f / 11.0f, false }, // MasterTune
        { 7189, kExp, 0.0f, 9.0f, 0, 0.0f, 0.0f, false }, // ReleaseOffset
        { 7190, kExp, 0.0f, 2.0f, 0, 0.0f, 0.0f, false }, // GlideTime
        { 7196, kStepped, 1.0f, 8.0f, 8, 0.0f, 1.0f, false }, // UnisonVoiceNb
        { 7197, kLinear, 0.0f, 0.5f, 0, 0.0f, 0.0f, false },
        { 7198, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false }, // EnvelopeMode
        { 7204, kStepped, 0.0f, 2.0f, 3, 0.0f, 0.0f, false }, // Function1_Mode
        { 7207, kStepped, 0.0f, 3.0f, 4, 0.0f, 0.0f, false }, // Function1_RateType
        { 7254, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // Dispersion_ModSubOscVCA2
        { 7265, kLinear, 0.0f, 100.0f, 0, 0.0f, 0.0f, false }, // PolyMaxAllowedCPU
        { 7266, kStepped, 1.0f, 8.0f, 8, 0.0f, 1.0f, false }, // LimitedPolyphonyDisplay
        { 7099, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false }, // FX_Routing
        { 7101, kLinear, -40.0f, 40.0f, 0, 0.5f, 0.0f, false }, // __FX_InGainCompensated: 0 dB
        // The envelope-mode switches the construction makes of the banks' parameters.
        { 192, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false },
        { 216, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false },
        { 235, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false },
        { 254, kStepped, 0.0f, 1.0f, 2, 0.0f, 0.0f, false },
        // Re-ranged and preset module parameters.
        { 80, kExp, 0.1f, 127.0f, 0, 0.0f, 0.1f, false }, // TarsynLFO1_RateUnSynced
        { 95, kExp, 0.1f, 127.0f, 0, 0.0f, 0.1f, false }, // TarsynLFO2_RateUnSynced
        { 89, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // TarsynLFO1_ControlRate
        { 262, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // InitialLevelEnv1 Attack
        { 321, kExp, 0.002f, 24.6f, 0, -1.0f, 14.0f, false }, // InitialBrillianceEnv2 Decay
        { 271, kRaw, 0.0f, 1.0f, 0, 0.0f, 0.0f, false }, // InitialLevelEnv1 HardRetrig
        { 340, kExp, 0.5f, 100.0f, 0, 0.0f, 0.5f, true }, // SubOsc_RateUnSynced
        { 341, kStepped, 0.0f, 9.0f, 10, 0.0f, 0.0f, false }, // SubOsc_RateSynced
        { 342, kStepped, 0.0f, 9.0f, 10, 0.0f, 0.0f, false }, // SubOsc_AllRateSynced
        { 2, kExp, 0.1f, 50.0f, 0, 0.0f, 0.1f, true }, // Arp_RateUnSynced
        { 3, kStepped, 0.0f, 6.0f, 7, 0.0f, 0.0f, false },
        { 4, kStepped, 0.0f, 6.0f, 7, 0.0f, 0.0f, false },
        { 15, kStepped, 1.0f, 4.0f, 4, 0.0f, 1.0f, false }, // Arp_Spread
        { 18, kStepped, 0.0f, 2.0f, 3, 0.5f, 1.0f, false }, // Arp_AllowDuplicatedNotes
        { 37, kStepped, 0.0f, 6.0f, 7, 0.0f, 0.0f, false }, // Arp_Pattern
        { 360, kLinear, 0.0f, 2.0f, 0, 0.0f, 0.0f, false }, // Glider_Time
        { 4478, kExp, 0.1f, 50.0f, 0, 0.0f, 0.1f, false }, // Function1 RateUnSynced
        { 5180, kExp, 0.1f, 50.0f, 0, 0.0f, 0.1f, false }, // Function3 RateUnSynced
    };
    for (const KindCase& c : cases)
    {
        SCOPED_TRACE(TarsynVProcessorNameOf(*synth, c.id));
        ModuleParam* record = synth->GetParameterRecord(c.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mType, c.type);
        if (c.type == kStepped)
        {
            EXPECT_EQ(record->mStepCount, c.steps);
            EXPECT_FLOAT_EQ(record->mLow, c.low);
            EXPECT_FLOAT_EQ(record->mHigh, c.high);
        }
        else if (c.type != kRaw)
        {
            EXPECT_FLOAT_EQ(record->mMapping.mMin, c.low);
            EXPECT_FLOAT_EQ(record->mMapping.mMax, c.high);
            EXPECT_EQ(record->mMapping.mFlipped, c.reversed);
        }
        EXPECT_NEAR(record->GetPlainValue(), c.plain, 1e-6f);
        if (c.normalized >= 0.0f)
        {
            EXPECT_NEAR(record->GetNormalizedValue(), c.normalized, 1e-6f);
        }
    }

    // Plain values of the mapped kinds at a few positions, against the laws written out here.
    struct ValueCase
    {
        uint32_t id;
        float normalized;
        double plain;
    };
    const ValueCase values[] = {
        { 7110, 0.0f, -60.0 },
        { 7110, 0.5f, ExpectedExponential(-3.0, -60.0, 0.0, 0.5) }, // -10.95 dB
        { 7189, 0.5f, ExpectedExponential(3.1, 0.0, 9.0, 0.5) },
        { 7190, 0.25f, ExpectedExponential(6.3333, 0.0, 2.0, 0.25) },
        { 7173, 0.25f, -0.52 + 1.04 * 0.75 }, // Detune counts downwards
        { 7184, 0.0f, 1.0 },
        { 7187, 0.5f, 1.0 },
        { 7186, 1.0f, 24.0 }, // the last step, not one beyond
        { 7196, 1.0f, 8.0 },
        { 7266, 0.99f, 8.0 },
        { 340, 0.0f, 100.0 }, // reversed: normalised 0 is the fastest rate
        { 340, 0.25f, ExpectedExponential(4.8, 0.5, 100.0, 0.75) },
        { 2, 1.0f, 0.1 },
        { 80, 0.5f, ExpectedExponential(9.0, 0.1, 127.0, 0.5) },
        { 264, 0.5f, ExpectedExponential(6.0, 0.002, 24.6, 0.5) },
    };
    for (const ValueCase& v : values)
    {
        synth->SetParameterValue(v.id, v.normalized);
        EXPECT_NEAR(ModulePlainOf(*synth, v.id), v.plain, 1e-4 * std::max(1.0, std::fabs(v.plain)))
            << TarsynVProcessorNameOf(*synth, v.id) << " at " << v.normalized;
    }
    EXPECT_NEAR(std::pow(10.0, ExpectedExponential(-3.0, -60.0, 0.0, 0.5) / 20.0), 0.2836, 1e-4);
}

TEST_F(TarsynVProcessorTest, GivesItsModulesTheirInstrumentSettings)
{
    struct PlainCase
    {
        uint32_t id;
        float plain;
    };
    const PlainCase cases[] = {
        { 353, 1.0f }, { 354, 0.18f }, { 355, 0.0f }, { 356, 0.0f }, // GliderInitialBend On, Time, Speed, Quantize
        { 359, 1.0f }, { 361, 1.0f }, // Glider On, Speed
        { 264, 14.0f }, { 283, 14.0f }, { 302, 14.0f }, { 321, 14.0f }, // envelope decays
        { 265, -1.5f }, { 303, -1.5f }, // envelope decay curves
        { 266, 0.0f }, { 267, 0.0f }, // sustain, release
        { 175, 1.0f }, { 165, 0.0f }, // VCA2_Channel mirrored, VCA1_Channel not
        { 4452, 1.0f }, // KbdCurve_Bipolar
        { 4486, 1.0f }, { 4487, 1.0f }, { 4492, 1.0f }, // Function1 GateIn, ControlRate, Bipolar
        { 6037, 1.0f }, // FX1_CopyOnBypass
    };
    for (const PlainCase& c : cases)
        EXPECT_NEAR(ModulePlainOf(*synth, c.id), c.plain, 1e-6f) << TarsynVProcessorNameOf(*synth, c.id);

    // The same settings reach every copy of a bank.
    auto& decayBank = synth->GetChild<TarsynVProcessor::kInitialLevelEnv1>();
    auto& lfoBank = synth->GetChild<TarsynVProcessor::kLfo2>();
    auto& functionBank = synth->GetChild<TarsynVProcessor::kFunction2>();
    for (uint32_t voice = 0; voice < 8; ++voice)
    {
        EXPECT_FLOAT_EQ(decayBank.GetClone(voice)->GetParameterPlainValue(2), 14.0f) << voice;
        EXPECT_EQ(lfoBank.GetClone(voice)->mParams[2].mMapping.mMax, 127.0f) << voice;
        EXPECT_EQ(functionBank.GetClone(voice)->GetParameterValue(16), 1.0f) << voice;
    }
    // The sub-oscillator's synced rates.
    EXPECT_EQ(synth->GetChild<TarsynVProcessor::kSubOsc>().GetSyncedRates(),
        (std::vector<float> { 8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 0.015625f }));
}

TEST_F(TarsynVProcessorTest, PutsTheDispersionListsIntoTheVoices)
{
    struct Case
    {
        TarsynVProcessor::EModule bank;
        uint32_t target;
        std::array<float, 8> values;
    };
    const auto check = [&](auto& bank, uint32_t target, const std::array<float, 8>& values, const char* what) {
        for (uint32_t voice = 0; voice < 8; ++voice)
            EXPECT_NEAR(bank.GetClone(voice)->GetParameterPlainValue(target), values[voice], 1e-6f)
                << what << " voice " << voice;
    };
    check(synth->GetChild<TarsynVProcessor::kVco1>(), 8, { 0, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f },
        "VCO1 pitch");
    check(synth->GetChild<TarsynVProcessor::kVco2>(), 11, { -0.07f, 0.18f, -0.2f, 0.4f, 0, -0.48f, 0.26f, -0.31f },
        "VCO2 pulse-width modulation");
    check(synth->GetChild<TarsynVProcessor::kVcf2>(), 19, { 0.07f, -0.06f, 0.17f, -0.12f, -0.2f, 0.1f, -0.2f, 0.14f },
        "VCF2 highpass resonance");
    check(synth->GetChild<TarsynVProcessor::kVcaEnv2>(), 14, { 0.36f, 0.11f, 0.45f, 0.2f, -0.1f, -0.02f, 0.31f, -0.11f },
        "VcaEnv2 decay");
    check(synth->GetChild<TarsynVProcessor::kVcfEnv1>(), 20, { 0, -0.08f, 0.55f, 0.26f, -0.06f, 0.38f, 0.08f, 0.3f },
        "VcfEnv1 release");
    check(synth->GetChild<TarsynVProcessor::kInitialBrillianceEnv1>(), 15,
        { 0.15f, -0.39f, 0.11f, 0.55f, -0.27f, 0.41f, 0.26f, -0.18f }, "InitialBrillianceEnv1 decay");

    // A seed change puts the list back after a shared write of the spread parameter.
    synth->SetParameterValue(38 + 8, 0.5f);
    check(synth->GetChild<TarsynVProcessor::kVco1>(), 8, { 0, 0, 0, 0, 0, 0, 0, 0 }, "VCO1 shared");
    synth->SetParameterValue(38 + 16, 0.3f);
    check(synth->GetChild<TarsynVProcessor::kVco1>(), 8, { 0, 0.02f, -0.04f, -0.09f, 0.05f, -0.07f, 0.1f, -0.04f },
        "VCO1 reseeded");
}

TEST_F(TarsynVProcessorTest, LinkListsForwardWritesInOrder)
{
    float value = 0.1f;
    for (const auto& [source, targets] : TarsynVLayout::Links())
    {
        value += 0.04f;
        synth->SetParameterValue(source, value);
        EXPECT_EQ(synth->GetParameterValue(source), value) << source;
        for (uint32_t target : targets)
            EXPECT_EQ(synth->GetParameterValue(target), value) << TarsynVProcessorNameOf(*synth, source) << " -> " << target;
    }
    // A write of a linked module parameter stays where it is.
    synth->SetParameterValue(7178, 0.7f);
    synth->SetParameterValue(114, 0.2f);
    EXPECT_EQ(synth->GetParameterValue(7178), 0.7f);
    EXPECT_EQ(synth->GetParameterValue(138), 0.7f);
    EXPECT_EQ(synth->GetParameterValue(114), 0.2f);

    // The envelope mode drives its four switches, which read back as switches.
    synth->SetParameterValue(7198, 1.0f);
    for (uint32_t target : { 192u, 216u, 235u, 254u })
        EXPECT_EQ(ModulePlainOf(*synth, target), 1.0f) << target;
    // The tuning switch reaches the note glider's continuous retuning.
    synth->SetParameterValue(7116, 1.0f);
    EXPECT_EQ(ModulePlainOf(*synth, 7116), 1.0f);
    EXPECT_EQ(synth->GetParameterValue(363), 1.0f);
    // The links reach every copy of a bank, not only its shared record.
    synth->SetParameterValue(7202, 0.625f);
    for (uint32_t voice = 0; voice < 8; ++voice)
        EXPECT_EQ(synth->GetChild<TarsynVProcessor::kVco1>().GetClone(voice)->GetParameterValue(VCO::kModDispAmt), 0.625f);
}

TEST_F(TarsynVProcessorTest, LooksUpPlainValuesByGlobalIndex)
{
    // Own list, leaf module, bank, bank seed, sub-container and the arpeggiator.
    EXPECT_EQ(ModulePlainOf(*synth, 7110), 0.0f);
    EXPECT_FLOAT_EQ(ModulePlainOf(*synth, 38), 0.01f); // VCO1_Freq's lowest frequency
    synth->SetParameterValue(56, 0.5f);
    EXPECT_EQ(ModulePlainOf(*synth, 56), 50.0f); // VCO1_DispersionSeed3
    synth->SetParameterValue(438, 0.25f);
    EXPECT_EQ(ModulePlainOf(*synth, 438), 0.25f); // TarsynChorus_Speed, inside the chorus container
    EXPECT_EQ(ModulePlainOf(*synth, 7101), 0.0f); // the rack starts at 0 dB input gain
    EXPECT_EQ(ModulePlainOf(*synth, 0), 1.0f); // Arp_Mode: its step clock runs free

    // Nothing holds an index past the own list: the caller's value stays.
    for (uint32_t beyond : { 7267u, 7268u, 100000u })
    {
        float value = 7.5f;
        synth->GetParameterPlainValue(beyond, value);
        EXPECT_EQ(value, 7.5f) << beyond;
    }

    // A read converts once and keeps the result.
    synth->SetParameterValue(7189, 0.5f);
    ModuleParam* record = synth->GetParameterRecord(7189);
    ASSERT_EQ(record->mLastSet, ModuleParam::kNormalizedSetLast);
    const float first = ModulePlainOf(*synth, 7189);
    EXPECT_EQ(record->mLastSet, ModuleParam::kBothCurrent);
    EXPECT_EQ(ModulePlainOf(*synth, 7189), first);
}

TEST_F(TarsynVProcessorTest, LooksUpTheMatrixRoutesByGlobalIndex)
{
    // The matrix's amounts and switches are no parameter records: they answer for themselves.
    constexpr uint32_t kMatrixFirst = 442;
    ModulationsManager& matrix = synth->GetChild<TarsynVProcessor::kModulationsHandler>().Matrix();
    const uint32_t route = ModulationsManager::RouteIndex(9, 40);
    matrix.SetParameterPlainValue(route, -0.375f);
    EXPECT_EQ(ModulePlainOf(*synth, kMatrixFirst + route), -0.375f);
    EXPECT_EQ(ModulePlainOf(*synth, kMatrixFirst + ModulationsManager::kFirstActivation + route), 0.0f);
    matrix.SetParameterPlainValue(ModulationsManager::kFirstActivation + route, 1.0f);
    EXPECT_EQ(ModulePlainOf(*synth, kMatrixFirst + ModulationsManager::kFirstActivation + route), 1.0f);
    EXPECT_EQ(ModulePlainOf(*synth, kMatrixFirst + route), -0.375f);
    // The last route of the matrix, and the first mixer parameter after it.
    matrix.SetParameterPlainValue(ModulationsManager::kRouteCount - 1, 0.5f);
    EXPECT_EQ(ModulePlainOf(*synth, kMatrixFirst + ModulationsManager::kRouteCount - 1), 0.5f);
    synth->SetParameterValue(kMatrixFirst + 3828, 0.25f);
    float mixer = 0.0f;
    synth->GetParameterPlainValue(kMatrixFirst + 3828, mixer);
    EXPECT_EQ(mixer, synth->GetParameterRecord(kMatrixFirst + 3828)->GetPlainValue());
}

TEST(TarsynVNoiseSeeds, ComeFromTheSeedStateInThousandths)
{
    // state x 1000 / 2^32 in single precision, truncated; 0 becomes 2023.
    const std::pair<uint32_t, uint32_t> cases[] = {
        { 1u, 2023u },
        { 4294967u, 2023u },
        { 4294968u, 1u },
        { 2147483648u, 500u },
        { 123456789u, 28u },
        { 0xFFFFFF7Fu, 999u },
        { 0xFFFFFF80u, 1000u }, // within 128 of 2^32
        { 0xFFFFFFFFu, 1000u },
    };
    for (const auto& [state, seed] : cases)
        EXPECT_EQ(TarsynVProcessor::NoiseSeedOf(state), seed) << state;
}

// Renders one block into buffers that hold an earlier block's signal.
struct StaleBlock
{
    static constexpr uint32_t kFrames = 48;
    std::array<std::vector<float>, 5> store;
    std::array<float*, 2> outputs {};
    std::array<float*, 3> feedback {};
    BlockSpec spec;

    StaleBlock()
    {
        for (auto& channel : store)
            channel.assign(kFrames, 0.7f);
        for (size_t i = 0; i < 2; ++i)
            outputs[i] = store[i].data();
        for (size_t i = 0; i < 3; ++i)
            feedback[i] = store[2 + i].data();
        spec.outputs = outputs.data();
        spec.outputCount = 2;
        spec.feedback = feedback.data();
        spec.feedbackCount = 3;
        spec.frameCount = kFrames;
    }

    void Render(TarsynVProcessor& synth)
    {
        if (synth.PrepareBlock(spec))
            synth.ProcessBlock(spec);
        synth.SetDirty(false);
    }

    bool IsSilent() const
    {
        for (const auto& channel : store)
        {
            for (float sample : channel)
            {
                if (sample != 0.0f)
                    return false;
            }
        }
        return true;
    }
};

TEST_F(TarsynVProcessorTest, PanicAndPresetLoadingHandBackSilenceNotStaleAudio)
{
    synth->SetSampleRate(StaleBlock::kFrames, 48000.0f);

    synth->SetParameterValue(TarsynVProcessor::kPanicId, 1.0f);
    StaleBlock panic;
    panic.Render(*synth);
    EXPECT_TRUE(panic.IsSilent());
    synth->SetParameterValue(TarsynVProcessor::kPanicId, 0.0f);

    synth->SetParameterValue(TarsynVProcessor::kPresetLoadingId, 1.0f);
    ASSERT_TRUE(synth->IsPresetLoading());
    StaleBlock loading;
    loading.Render(*synth);
    EXPECT_TRUE(loading.IsSilent());
    synth->SetParameterValue(TarsynVProcessor::kPresetLoadingId, 0.0f);

    StaleBlock playing;
    playing.Render(*synth);
    EXPECT_TRUE(playing.IsSilent());
}

TEST_F(TarsynVProcessorTest, ResetLeavesThePitchUnbentInEitherBendMode)
{
    synth->SetSampleRate(48, 48000.0f);
    const uint32_t bend = TarsynVProcessor::kPitchBend;
    const uint32_t channelBend = TarsynVProcessor::kMpePitchBend0 + 3;
    for (float course : { 12.0f, 0.0f })
    {
        SCOPED_TRACE(course);
        synth->SetParameterPlainValue(TarsynVProcessor::kPitchBendCourse, course);

        // A panic request below 0.5 is only stored: the wheel stays where it is.
        synth->SetParameterValue(bend, 0.9f);
        synth->SetParameterValue(channelBend, 0.1f);
        synth->SetParameterValue(TarsynVProcessor::kPanicId, 0.4f);
        EXPECT_EQ(synth->GetParameterValue(bend), 0.9f);
        EXPECT_EQ(synth->GetParameterValue(TarsynVProcessor::kPanicId), 0.4f);

        synth->SetParameterValue(TarsynVProcessor::kPanicId, 1.0f);
        EXPECT_EQ(ModulePlainOf(*synth, bend), 0.0f);
        EXPECT_EQ(synth->GetParameterValue(bend), 0.5f);
        EXPECT_EQ(ModulePlainOf(*synth, channelBend), 0.0f);
        EXPECT_EQ(synth->PitchBendSmoother().mTarget, 0.0f);
        EXPECT_EQ(synth->PitchBendSmoother().mCurrent, 0.0f);
        EXPECT_EQ(synth->IsPitchBendLinear(), course == 0.0f);
        synth->SetParameterValue(TarsynVProcessor::kPanicId, 0.0f);

        // A preset load resets when it ends, not when it starts.
        synth->SetParameterValue(bend, 0.0f);
        synth->SetParameterValue(TarsynVProcessor::kPresetLoadingId, 1.0f);
        EXPECT_EQ(ModulePlainOf(*synth, bend), -1.0f);
        synth->SetParameterValue(TarsynVProcessor::kPresetLoadingId, 0.0f);
        EXPECT_EQ(ModulePlainOf(*synth, bend), 0.0f);
        EXPECT_TRUE(synth->IsPresetLoaded());
    }
}

TEST_F(TarsynVProcessorTest, ResetSnapsTheMixAndDrawsNewOscillatorPhases)
{
    synth->SetSampleRate(48, 48000.0f);
    synth->SetParameterPlainValue(TarsynVProcessor::kMix, 1.5f);
    auto& layer2 = synth->GetChild<TarsynVProcessor::kVco2>();
    const float before = layer2.GetClone(5)->GetPhase();
    synth->SetParameterValue(TarsynVProcessor::kPanicId, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(synth->MixSmoother().mCurrent), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(synth->MixSmoother().mTarget), 1.5f);
    EXPECT_NE(layer2.GetClone(5)->GetPhase(), before);
    EXPECT_NE(layer2.GetClone(5)->GetPhase(), layer2.GetClone(4)->GetPhase());
}

TEST_F(TarsynVProcessorTest, StartsWithItsOwnMembersInPlace)
{
    EXPECT_EQ(synth->GetPlayMode(), 1);
    EXPECT_TRUE(synth->IsPitchBendLinear());
    EXPECT_GE(synth->GetRenderList().capacity(), 8u);
    EXPECT_TRUE(synth->GetRenderList().empty());
    EXPECT_NE(synth->GetSeedRandom(), 0u);
    EXPECT_TRUE(synth->ProductQueryA());
}

TARSYN_REGISTER_MODULE_SWEEP(DigitalPPMN2,
    { "DigitalPPMN<2>", [] { return std::make_unique<dsp::DigitalPPMN<2>>(); }, 2, 2 });

} // namespace
