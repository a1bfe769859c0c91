// Re-ranging on the instrument's real modules: voice-LFO and envelope banks (seeds included), a
// sub-container, a single module, and processor-level parameters that pass the change on
// through their links. Results are read from the records and, for the LFO rate, measured from
// the rendered output.

#include "engine/product/ParameterReranging.h"

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "engine/framework/ModuleCloner.h"
#include "engine/framework/ModuleContainer.h"
#include "engine/instrument/TarsynChorus.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

using namespace Orvessa;
using Orvessa::Processor::TarsynChorus;
using Orvessa::Processor::TarsynLfo;
using Orvessa::Processor::TarsynVcaEnv;
using Orvessa::Processor::TarsynVcfEnv;
namespace MappingTools = Orvessa::MappingTools;

namespace {

using LfoBank = engine::ModuleCloner<TarsynLfo, 8, engine::ClonerMode::MonoOrPoly, 0>;
using VcfEnvBank = engine::ModuleCloner<TarsynVcfEnv, 8, engine::ClonerMode::PolyOnly, 3>;
using VcaEnvBank = engine::ModuleCloner<TarsynVcaEnv, 8, engine::ClonerMode::PolyOnly, 3>;

// A processor in miniature: banks, a sub-container and a single module, then own parameters
// "EnvelopeMode" and "ReleaseOffset" linked to the envelope banks' parameters of those names.
class Instrument : public dsp::ModuleContainer<LfoBank, VcfEnvBank, VcaEnvBank, TarsynChorus, TarsynLfo>
{
public:
    static constexpr uint32_t kLfoBank = 0;
    static constexpr uint32_t kVcfEnvBank = kLfoBank + TarsynLfo::kParamCount;
    static constexpr uint32_t kVcaEnvBank = kVcfEnvBank + TarsynVcfEnv::kParamCount + 3;
    static constexpr uint32_t kChorus = kVcaEnvBank + TarsynVcaEnv::kParamCount + 3;
    static constexpr uint32_t kSingleLfo = kChorus + TarsynChorus::kParamCount;
    static constexpr uint32_t kEnvelopeMode = kSingleLfo + TarsynLfo::kParamCount;
    static constexpr uint32_t kReleaseOffset = kEnvelopeMode + 1;

    Instrument()
        : ModuleContainer(std::string(), 0, 2, std::piecewise_construct, std::forward_as_tuple("TarsynLFO1"),
            std::forward_as_tuple("VcfEnv1"), std::forward_as_tuple("VcaEnv1"), std::forward_as_tuple("TarsynChorus"),
            std::forward_as_tuple("SubOsc"))
    {
        AddParameter(dsp::ModuleParam::InitStepped("EnvelopeMode", 3, 0.0f, 1.0f),
            { kVcfEnvBank + TarsynVcfEnv::kEnvelopeMode, kVcaEnvBank + TarsynVcaEnv::kEnvelopeMode });
        AddParameter(dsp::ModuleParam::InitContinuous("ReleaseOffset", MappingTools::kCodeX, false, 0.0f, 4.0f, 2.0f, 0.0f),
            { kVcfEnvBank + TarsynVcfEnv::kReleaseOffset, kVcaEnvBank + TarsynVcaEnv::kReleaseOffset });
    }

    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }
    bool ProcessBlock(BlockSpec&) override { return true; }

    LfoBank& Lfos() { return GetChild<0>(); }
    VcfEnvBank& VcfEnvs() { return GetChild<1>(); }
    VcaEnvBank& VcaEnvs() { return GetChild<2>(); }
    TarsynChorus& Chorus() { return GetChild<3>(); }
    TarsynLfo& SingleLfo() { return GetChild<4>(); }
};

// Every field a re-range writes, for comparing records.
struct Shape
{
    int32_t type;
    float low;
    float high;
    float normalized;
    float plain;
    int32_t lastSet;
    bool flipped;
    bool operator==(const Shape&) const = default;
};

Shape ShapeOf(const dsp::ModuleParam& record)
{
    return { record.mType, record.mLow, record.mHigh, record.mNormalized, record.mPlain, record.mLastSet,
        record.mMapping.mFlipped };
}

// The bank's record and every copy's: the same shape, each marked changed.
template <typename Bank>
void ExpectBankShape(Bank& bank, uint32_t index, const Shape& expected)
{
    EXPECT_EQ(ShapeOf(bank.mParams[index]), expected) << "bank record " << index;
    EXPECT_EQ(bank.mDirty[index], 1) << "bank record " << index;
    for (uint32_t copy = 0; copy < 8; ++copy)
    {
        EXPECT_EQ(ShapeOf(bank.mVoices[copy].mParams[index]), expected) << "copy " << copy;
        EXPECT_EQ(bank.mVoices[copy].mDirty[index], 1) << "copy " << copy;
    }
}

template <typename Bank>
void ClearFlags(Bank& bank)
{
    bank.SetDirty(false);
    for (auto& copy : bank.mVoices)
        copy.SetDirty(false);
}

double Exponential(double k, double low, double high, double x)
{
    return low + (high - low) * (std::exp(k * x) - 1.0) / (std::exp(k) - 1.0);
}

} // namespace

TEST(ParameterReranging, VoiceLfoRateReachesEveryCopyAndIsHeardAtTheNewRate)
{
    Instrument instrument;
    LfoBank& lfos = instrument.Lfos();
    ClearFlags(lfos);
    ASSERT_TRUE(Processor::RerangeParameter(lfos, TarsynLfo::kRateUnSynced, MappingTools::kCodeExp, false, 0.1f,
        127.0f, 9.0f, 0.5f));
    ExpectBankShape(lfos, TarsynLfo::kRateUnSynced, { MappingTools::kCodeExp, 0.1f, 127.0f, 0.0f, 0.1f, 0, false });

    // The new law, against the formula; each copy converts with a mapping of its own.
    for (double x : { 0.25, 0.5, 1.0 })
    {
        const float expected = static_cast<float>(Exponential(9.0, 0.1, 127.0, x));
        EXPECT_NEAR(lfos.mParams[TarsynLfo::kRateUnSynced].NormalizedToPlain(static_cast<float>(x)), expected,
            expected * 1e-5);
        EXPECT_NEAR(lfos.mVoices[5].mParams[TarsynLfo::kRateUnSynced].NormalizedToPlain(static_cast<float>(x)),
            expected, expected * 1e-5);
    }

    // 12 Hz by the new law, measured on copy 4's sine: 4000 samples per cycle at 48 kHz.
    const float rate = 48000.0f;
    const uint32_t frames = 64;
    const double hertz = 12.0;
    const double x = std::log((hertz - 0.1) / 126.9 * (std::exp(9.0) - 1.0) + 1.0) / 9.0;
    lfos.SetSampleRate(frames, rate);
    lfos.SetParameterValue(TarsynLfo::kControlRate, 0.0f);
    lfos.SetParameterValue(TarsynLfo::kWaveform, 1.0f);
    lfos.SetParameterValue(TarsynLfo::kRateUnSynced, static_cast<float>(x));
    Orvessa::Test::ModuleHarness harness(lfos.mNumInputs, lfos.mNumOutputs, frames);
    std::vector<float> out;
    for (int block = 0; block < 400; ++block)
    {
        harness.Render(lfos, frames);
        out.insert(out.end(), harness.Output(4), harness.Output(4) + frames);
    }
    std::vector<size_t> rising;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i - 1] < 0.0f && out[i] >= 0.0f)
            rising.push_back(i);
    ASSERT_GE(rising.size(), 3u);
    const double period = static_cast<double>(rising.back() - rising.front()) / (rising.size() - 1);
    EXPECT_NEAR(rate / period, hertz, hertz * 1e-3);
}

TEST(ParameterReranging, EnvelopeBankSeedsChangeOnTheBankRecordAlone)
{
    Instrument instrument;
    VcfEnvBank& bank = instrument.VcfEnvs();
    ClearFlags(bank);
    std::vector<Shape> copies;
    for (auto& copy : bank.mVoices)
        for (auto& record : copy.mParams)
            copies.push_back(ShapeOf(record));

    const uint32_t seed = TarsynVcfEnv::kParamCount + 1; // "DispersionSeed2"
    ASSERT_TRUE(Processor::RerangeParameter(bank, seed, MappingTools::kCodeX, false, 0.0f, 50.0f, 2.0f, 0.5f));
    EXPECT_EQ(ShapeOf(bank.mParams[seed]), (Shape { MappingTools::kCodeX, 0.0f, 50.0f, 0.0f, 0.0f, 0, false }));
    EXPECT_EQ(bank.mDirty[seed], 1);
    std::vector<Shape> after;
    for (auto& copy : bank.mVoices)
    {
        for (auto& record : copy.mParams)
            after.push_back(ShapeOf(record));
        EXPECT_EQ(std::count(copy.mDirty.begin(), copy.mDirty.end(), 1), 0);
    }
    EXPECT_EQ(after, copies);

    // Past the last seed, or with a mapping the factory refuses, nothing changes anywhere.
    const Shape release = ShapeOf(bank.mParams[TarsynVcfEnv::kRelease]);
    EXPECT_FALSE(Processor::RerangeParameter(bank, TarsynVcfEnv::kParamCount + 3, MappingTools::kCodeExp, false,
        0.0f, 1.0f, 3.0f, 0.5f));
    EXPECT_FALSE(Processor::RerangeParameter(bank, TarsynVcfEnv::kRelease, 17, false, 0.0f, 1.0f, 3.0f, 0.5f));
    EXPECT_FALSE(Processor::RerangeParameter(bank, TarsynVcfEnv::kRelease, MappingTools::kCodeExp, false, 0.0f,
        1.0f, 0.0f, 0.5f)) << "an exponential curve of 0 has no law";
    EXPECT_EQ(ShapeOf(bank.mParams[TarsynVcfEnv::kRelease]), release);
    EXPECT_EQ(ShapeOf(bank.mVoices[7].mParams[TarsynVcfEnv::kRelease]), release);
}

TEST(ParameterReranging, ReleaseOffsetOfTheEnvelopeBanksTakesThePolynomialRange)
{
    // As the control update does every block: kind 2 over 0..R with coefficients 2.3 and 0.5.
    Instrument instrument;
    VcaEnvBank& bank = instrument.VcaEnvs();
    ClearFlags(bank);
    ASSERT_TRUE(Processor::RerangeParameter(bank, TarsynVcaEnv::kReleaseOffset, MappingTools::kCodeX, false, 0.0f,
        6.0f, 2.3f, 0.5f));
    ExpectBankShape(bank, TarsynVcaEnv::kReleaseOffset, { MappingTools::kCodeX, 0.0f, 6.0f, 0.0f, 0.0f, 0, false });
    bank.SetParameterValue(TarsynVcaEnv::kReleaseOffset, 0.5f);
    EXPECT_NEAR(bank.mVoices[2].GetParameterPlainValue(TarsynVcaEnv::kReleaseOffset), 6.0 * std::pow(0.5, 2.3), 1e-5);
}

TEST(ParameterReranging, SwitchAndExponentialRangeFollowTheProcessorsLinks)
{
    Instrument instrument;
    ClearFlags(instrument.VcfEnvs());
    ClearFlags(instrument.VcaEnvs());
    instrument.SetDirty(false);

    ASSERT_TRUE(Processor::MakeSwitchParameter(instrument, Instrument::kEnvelopeMode));
    const uint32_t own = Instrument::kEnvelopeMode - instrument.GetOwnParameterStart();
    const dsp::ModuleParam& mode = instrument.mParams[own];
    EXPECT_EQ(ShapeOf(mode), (Shape { dsp::ModuleParam::kTypeStepped, 0.0f, 1.0f, 0.0f, 0.0f, 0, false }));
    EXPECT_EQ(mode.mStepCount, 2.0f);
    EXPECT_EQ(instrument.mDirty[own], 1);
    const Shape switchShape { dsp::ModuleParam::kTypeStepped, 0.0f, 1.0f, 0.0f, 0.0f, 0, false };
    ExpectBankShape(instrument.VcfEnvs(), TarsynVcfEnv::kEnvelopeMode, switchShape);
    ExpectBankShape(instrument.VcaEnvs(), TarsynVcaEnv::kEnvelopeMode, switchShape);
    // The link carries a write on to the copies, where 0.5 is already "on".
    instrument.SetParameterValue(Instrument::kEnvelopeMode, 0.5f);
    EXPECT_EQ(instrument.VcaEnvs().mVoices[6].GetParameterPlainValue(TarsynVcaEnv::kEnvelopeMode), 1.0f);

    for (float range : { 9.0f, 30.0f })
    {
        SCOPED_TRACE(range);
        ASSERT_TRUE(Processor::SetExponentialRange(instrument, Instrument::kReleaseOffset, range));
        const Shape expected { MappingTools::kCodeExp, 0.0f, range, 0.0f, 0.0f, 0, false };
        dsp::ModuleParam& offset = instrument.mParams[own + 1];
        EXPECT_EQ(ShapeOf(offset), expected);
        ExpectBankShape(instrument.VcfEnvs(), TarsynVcfEnv::kReleaseOffset, expected);
        ExpectBankShape(instrument.VcaEnvs(), TarsynVcaEnv::kReleaseOffset, expected);
        EXPECT_EQ(instrument.GetParameterValue(Instrument::kReleaseOffset), 0.0f) << "until written again";
        for (double x : { 0.5, 1.0 })
        {
            const float plain = static_cast<float>(Exponential(3.1, 0.0, range, x));
            EXPECT_NEAR(offset.NormalizedToPlain(static_cast<float>(x)), plain, range * 1e-6);
            EXPECT_NEAR(instrument.VcfEnvs().mVoices[1].mParams[TarsynVcfEnv::kReleaseOffset].NormalizedToPlain(
                            static_cast<float>(x)),
                plain, range * 1e-6);
        }
    }
}

TEST(ParameterReranging, SubContainersAndSingleModulesAreReachedByEngineIndex)
{
    Instrument instrument;
    // The chorus's fast LFO rate, through the chorus's own operation and by the processor's index.
    TarsynChorus& chorus = instrument.Chorus();
    const uint32_t fastRate = TarsynChorus::kFastLfoFirst + TarsynLfo::kRateUnSynced;
    ASSERT_TRUE(Processor::RerangeParameter(chorus, fastRate, MappingTools::kCodeExp, false, 0.5f, 20.0f, 4.0f, 0.5f));
    const dsp::ModuleParam* record = chorus.GetParameterRecord(fastRate);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(ShapeOf(*record), (Shape { MappingTools::kCodeExp, 0.5f, 20.0f, 0.0f, 0.5f, 0, false }));

    TarsynLfo& single = instrument.SingleLfo();
    single.SetDirty(false);
    ASSERT_TRUE(Processor::MakeSwitchParameter(instrument, Instrument::kSingleLfo + TarsynLfo::kGateIn));
    EXPECT_EQ(single.mParams[TarsynLfo::kGateIn].mType, dsp::ModuleParam::kTypeStepped);
    EXPECT_EQ(single.mDirty[TarsynLfo::kGateIn], 1);
    ASSERT_TRUE(Processor::SetExponentialRange(instrument, Instrument::kSingleLfo + TarsynLfo::kRateUnSynced, 50.0f));
    EXPECT_EQ(single.mParams[TarsynLfo::kRateUnSynced].mHigh, 50.0f);

    // Indices nobody owns are ignored.
    EXPECT_FALSE(Processor::MakeSwitchParameter(instrument, Instrument::kReleaseOffset + 1));
    EXPECT_FALSE(Processor::SetExponentialRange(instrument, Instrument::kReleaseOffset + 1, 9.0f));
}

TEST(ParameterReranging, ReshapingInsideABlockDoesNotAllocate)
{
    Instrument instrument;
    bool ranged = false;
    bool reranged = false;
    EXPECT_NO_ALLOCATION(ranged = Processor::SetExponentialRange(instrument, Instrument::kReleaseOffset, 30.0f),
        reranged = Processor::RerangeParameter(instrument.VcaEnvs(), TarsynVcaEnv::kReleaseOffset,
            MappingTools::kCodeX, false, 0.0f, 30.0f, 2.3f, 0.5f));
    EXPECT_TRUE(ranged);
    EXPECT_TRUE(reranged);
}
