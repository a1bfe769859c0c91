// Every index of the three function generator banks keeps the name, kind, range and starting
// value the plug-in binds, record by record.

#include "engine/product/TarsynVProcessor.h"

#include "FunctionBankRecords.h"
#include "support/ParameterNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Orvessa;
using namespace Orvessa::Processor;

namespace {

template <TarsynVProcessor::EModule M>
void ExpectBankRecords(TarsynVProcessor& synth, const std::string& bankName)
{
    auto& bank = synth.GetChild<M>();
    ASSERT_EQ(bank.GetParameterCount(), FunctionBankLayout::kRecords.size());
    for (uint32_t i = 0; i < FunctionBankLayout::kRecords.size(); ++i)
    {
        const FunctionBankLayout::Record& expected = FunctionBankLayout::kRecords[i];
        const uint32_t id = TarsynVProcessor::kFirstIndex[M] + i;
        EXPECT_EQ(TestSupport::ParameterNameOf(synth, id), bankName + "_" + expected.name) << id;
        // The curve's two feedback values report where it was last read: the real generator has
        // read its start by then, which a host sees as the first reading, not as a setting.
        const std::string name = expected.name;
        const bool feedback = name.ends_with("FeedbackNextPoint") || name.ends_with("FeedbackPositionInSegment");
        if (!feedback)
        {
            EXPECT_NEAR(synth.GetParameterValue(id), expected.initial, 1e-6f) << id << " " << expected.name;
        }
        dsp::ModuleParam record = *bank.GetParameterRecord(i);
        EXPECT_EQ(record.mType, expected.kind) << expected.name;
        EXPECT_NEAR(record.NormalizedToPlain(0.0f), expected.atZero, 1e-5f * (1.0f + std::fabs(expected.atZero)))
            << expected.name;
        EXPECT_NEAR(record.NormalizedToPlain(0.5f), expected.atHalf, 1e-5f * (1.0f + std::fabs(expected.atHalf)))
            << expected.name;
        EXPECT_NEAR(record.NormalizedToPlain(1.0f), expected.atOne, 1e-5f * (1.0f + std::fabs(expected.atOne)))
            << expected.name;
    }
}

} // namespace

TEST(FunctionBankLayout, EveryIndexOfTheThreeBanksKeepsItsRecord)
{
    auto synth = std::make_unique<TarsynVProcessor>();
    ExpectBankRecords<TarsynVProcessor::kFunction1>(*synth, "Function1");
    ExpectBankRecords<TarsynVProcessor::kFunction2>(*synth, "Function2");
    ExpectBankRecords<TarsynVProcessor::kFunction3>(*synth, "Function3");
}
