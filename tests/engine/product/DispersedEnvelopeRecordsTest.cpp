// The engine parameters of the four "Initial…Env" banks, record by record as the plug-in has
// always bound them: the envelope behind them may change, their numbering, names, kinds, ranges
// and initial values may not.

#include "engine/product/TarsynVProcessor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

struct BoundEnvelopeRecord
{
    uint32_t id;
    const char* name;
    int32_t type;
    int32_t mappingKind;
    float mappingMin;
    float mappingMax;
    bool flipped;
    float stepCount;
    float stepSize;
    float low;
    float high;
    float plain;
    float normalized;
    // The plain value at normalised 0.5: shows the mapping's curve, not only its ends.
    float plainAtHalf;
};

// Recorded from the engine as the plug-in first bound it.
const BoundEnvelopeRecord kBoundEnvelopeRecords[] = {
    { 262, "InitialLevelEnv1_ADSRDisp_Attack", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 263, "InitialLevelEnv1_ADSRDisp_AttackCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -20.0f, 0.0f, 0.0f },
    { 264, "InitialLevelEnv1_ADSRDisp_Decay", 4, 5, 0.00200000009f, 24.6000004f, false, 2.0f, 1.0f, 0.00200000009f, 24.6000004f, 14.0f, 0.906354129f, 1.1685816f },
    { 265, "InitialLevelEnv1_ADSRDisp_DecayCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -1.5f, 0.462500006f, 0.0f },
    { 266, "InitialLevelEnv1_ADSRDisp_Sustain", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 267, "InitialLevelEnv1_ADSRDisp_Release", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 268, "InitialLevelEnv1_ADSRDisp_ReleaseCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -5.0f, 0.375f, 0.0f },
    { 269, "InitialLevelEnv1_ADSRDisp_ReleaseLink", 18, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
    { 270, "InitialLevelEnv1_ADSRDisp_ADRMode", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 271, "InitialLevelEnv1_ADSRDisp_HardRetrig", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 272, "InitialLevelEnv1_ADSRDisp_GateIn", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 273, "InitialLevelEnv1_ADSRDisp_ControlRate", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 274, "InitialLevelEnv1_ADSRDisp_OutState", 18, 1, 0.0f, 1.0f, false, 5.0f, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2.0f },
    { 275, "InitialLevelEnv1_ADSRDisp_OutStatePhase", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 276, "InitialLevelEnv1_ADSRDisp__DispersionAttack", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 277, "InitialLevelEnv1_ADSRDisp__DispersionDecay", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 278, "InitialLevelEnv1_ADSRDisp__DispersionRelease", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 279, "InitialLevelEnv1_ADSRDisp_DispersionAmount", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 280, "InitialLevelEnv1_DispersionSeed1", 18, 1, 0.0f, 1.0f, false, 100.0f, 1.0f, 0.0f, 99.0f, 0.0f, 0.0f, 50.0f },
    { 281, "InitialLevelEnv2_ADSRDisp_Attack", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 282, "InitialLevelEnv2_ADSRDisp_AttackCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -20.0f, 0.0f, 0.0f },
    { 283, "InitialLevelEnv2_ADSRDisp_Decay", 4, 5, 0.00200000009f, 24.6000004f, false, 2.0f, 1.0f, 0.00200000009f, 24.6000004f, 14.0f, 0.906354129f, 1.1685816f },
    { 284, "InitialLevelEnv2_ADSRDisp_DecayCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -1.5f, 0.462500006f, 0.0f },
    { 285, "InitialLevelEnv2_ADSRDisp_Sustain", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 286, "InitialLevelEnv2_ADSRDisp_Release", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 287, "InitialLevelEnv2_ADSRDisp_ReleaseCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -5.0f, 0.375f, 0.0f },
    { 288, "InitialLevelEnv2_ADSRDisp_ReleaseLink", 18, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
    { 289, "InitialLevelEnv2_ADSRDisp_ADRMode", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 290, "InitialLevelEnv2_ADSRDisp_HardRetrig", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 291, "InitialLevelEnv2_ADSRDisp_GateIn", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 292, "InitialLevelEnv2_ADSRDisp_ControlRate", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 293, "InitialLevelEnv2_ADSRDisp_OutState", 18, 1, 0.0f, 1.0f, false, 5.0f, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2.0f },
    { 294, "InitialLevelEnv2_ADSRDisp_OutStatePhase", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 295, "InitialLevelEnv2_ADSRDisp__DispersionAttack", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 296, "InitialLevelEnv2_ADSRDisp__DispersionDecay", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 297, "InitialLevelEnv2_ADSRDisp__DispersionRelease", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 298, "InitialLevelEnv2_ADSRDisp_DispersionAmount", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 299, "InitialLevelEnv2_DispersionSeed1", 18, 1, 0.0f, 1.0f, false, 100.0f, 1.0f, 0.0f, 99.0f, 0.0f, 0.0f, 50.0f },
    { 300, "InitialBrillianceEnv1_ADSRDisp_Attack", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 301, "InitialBrillianceEnv1_ADSRDisp_AttackCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -20.0f, 0.0f, 0.0f },
    { 302, "InitialBrillianceEnv1_ADSRDisp_Decay", 4, 5, 0.00200000009f, 24.6000004f, false, 2.0f, 1.0f, 0.00200000009f, 24.6000004f, 14.0f, 0.906354129f, 1.1685816f },
    { 303, "InitialBrillianceEnv1_ADSRDisp_DecayCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -1.5f, 0.462500006f, 0.0f },
    { 304, "InitialBrillianceEnv1_ADSRDisp_Sustain", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 305, "InitialBrillianceEnv1_ADSRDisp_Release", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 306, "InitialBrillianceEnv1_ADSRDisp_ReleaseCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -5.0f, 0.375f, 0.0f },
    { 307, "InitialBrillianceEnv1_ADSRDisp_ReleaseLink", 18, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
    { 308, "InitialBrillianceEnv1_ADSRDisp_ADRMode", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 309, "InitialBrillianceEnv1_ADSRDisp_HardRetrig", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 310, "InitialBrillianceEnv1_ADSRDisp_GateIn", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 311, "InitialBrillianceEnv1_ADSRDisp_ControlRate", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 312, "InitialBrillianceEnv1_ADSRDisp_OutState", 18, 1, 0.0f, 1.0f, false, 5.0f, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2.0f },
    { 313, "InitialBrillianceEnv1_ADSRDisp_OutStatePhase", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 314, "InitialBrillianceEnv1_ADSRDisp__DispersionAttack", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 315, "InitialBrillianceEnv1_ADSRDisp__DispersionDecay", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 316, "InitialBrillianceEnv1_ADSRDisp__DispersionRelease", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 317, "InitialBrillianceEnv1_ADSRDisp_DispersionAmount", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 318, "InitialBrillianceEnv1_DispersionSeed1", 18, 1, 0.0f, 1.0f, false, 100.0f, 1.0f, 0.0f, 99.0f, 0.0f, 0.0f, 50.0f },
    { 319, "InitialBrillianceEnv2_ADSRDisp_Attack", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 320, "InitialBrillianceEnv2_ADSRDisp_AttackCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -20.0f, 0.0f, 0.0f },
    { 321, "InitialBrillianceEnv2_ADSRDisp_Decay", 4, 5, 0.00200000009f, 24.6000004f, false, 2.0f, 1.0f, 0.00200000009f, 24.6000004f, 14.0f, 0.906354129f, 1.1685816f },
    { 322, "InitialBrillianceEnv2_ADSRDisp_DecayCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -1.5f, 0.462500006f, 0.0f },
    { 323, "InitialBrillianceEnv2_ADSRDisp_Sustain", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 324, "InitialBrillianceEnv2_ADSRDisp_Release", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 325, "InitialBrillianceEnv2_ADSRDisp_ReleaseCurve", 1, 1, -20.0f, 20.0f, false, 2.0f, 1.0f, -20.0f, 20.0f, -5.0f, 0.375f, 0.0f },
    { 326, "InitialBrillianceEnv2_ADSRDisp_ReleaseLink", 18, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f },
    { 327, "InitialBrillianceEnv2_ADSRDisp_ADRMode", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 328, "InitialBrillianceEnv2_ADSRDisp_HardRetrig", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 329, "InitialBrillianceEnv2_ADSRDisp_GateIn", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 330, "InitialBrillianceEnv2_ADSRDisp_ControlRate", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 331, "InitialBrillianceEnv2_ADSRDisp_OutState", 18, 1, 0.0f, 1.0f, false, 5.0f, 1.0f, 0.0f, 4.0f, 0.0f, 0.0f, 2.0f },
    { 332, "InitialBrillianceEnv2_ADSRDisp_OutStatePhase", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 333, "InitialBrillianceEnv2_ADSRDisp__DispersionAttack", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 334, "InitialBrillianceEnv2_ADSRDisp__DispersionDecay", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 335, "InitialBrillianceEnv2_ADSRDisp__DispersionRelease", 1, 1, -1.0f, 1.0f, false, 2.0f, 1.0f, -1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
    { 336, "InitialBrillianceEnv2_ADSRDisp_DispersionAmount", 0, 1, 0.0f, 1.0f, false, 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.5f },
    { 337, "InitialBrillianceEnv2_DispersionSeed1", 18, 1, 0.0f, 1.0f, false, 100.0f, 1.0f, 0.0f, 99.0f, 0.0f, 0.0f, 50.0f },
};

TEST(DispersedEnvelopeRecords, EveryIndexOfTheFourBanksKeepsItsRecord)
{
    auto synth = std::make_unique<TarsynVProcessor>();
    const uint32_t first = TarsynVProcessor::kFirstIndex[TarsynVProcessor::kInitialLevelEnv1];
    const uint32_t end = TarsynVProcessor::kFirstIndex[TarsynVProcessor::kInitialBrillianceEnv2 + 1];
    ASSERT_EQ(end - first, static_cast<uint32_t>(std::size(kBoundEnvelopeRecords)));
    for (uint32_t k = 0; k < std::size(kBoundEnvelopeRecords); ++k)
    {
        const BoundEnvelopeRecord& expected = kBoundEnvelopeRecords[k];
        ASSERT_EQ(expected.id, first + k);
        SCOPED_TRACE(expected.name);
        char buffer[256];
        dsp::ParamNameWriter writer(buffer, sizeof(buffer));
        synth->GetParameterName(expected.id, writer);
        EXPECT_EQ(std::string(buffer, writer.length), expected.name);
        dsp::ModuleParam* record = synth->GetParameterRecord(expected.id);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mType, expected.type);
        EXPECT_EQ(record->mMapping.mKind, expected.mappingKind);
        EXPECT_FLOAT_EQ(record->mMapping.mMin, expected.mappingMin);
        EXPECT_FLOAT_EQ(record->mMapping.mMax, expected.mappingMax);
        EXPECT_EQ(record->mMapping.mFlipped, expected.flipped);
        EXPECT_FLOAT_EQ(record->mStepCount, expected.stepCount);
        EXPECT_FLOAT_EQ(record->mStepSize, expected.stepSize);
        EXPECT_FLOAT_EQ(record->mLow, expected.low);
        EXPECT_FLOAT_EQ(record->mHigh, expected.high);
        EXPECT_FLOAT_EQ(record->GetPlainValue(), expected.plain);
        EXPECT_FLOAT_EQ(record->GetNormalizedValue(), expected.normalized);
        dsp::ModuleParam half = *record;
        half.SetNormalizedValue(0.5f);
        EXPECT_FLOAT_EQ(half.GetPlainValue(), expected.plainAtHalf);
    }
}

} // namespace
