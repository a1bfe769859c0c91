#include "basictools/math/mapping/PotardMappingUtils.h"
#include "tests/support/LogCapture.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/ParamValueText.h"

#include <gtest/gtest.h>

using namespace Orvessa::WrapperLib;
using Orvessa::MappingTools::CreatePotardMapping;

namespace {

ParamDescriptor Continuous(const char* mapping, float low, float high, int precision, bool reversed,
                           const char* units)
{
    ParamDescriptor descriptor;
    descriptor.mMapping = CreatePotardMapping(mapping, precision, low, high);
    descriptor.mMapping.mFlipped = reversed;
    descriptor.mUnit = units;
    return descriptor;
}

} // namespace

TEST(ParamValueText, ItemsAreChosenByTheirShareOfTheRange)
{
    ItemList items;
    items.mTexts = { "Sine", "Saw", "Square", "Noise" };
    ParamDescriptor descriptor;
    descriptor.mItems = &items;
    descriptor.mUnit = "wave";
    // Reversal does not apply to items.
    descriptor.mMapping.mFlipped = true;
    const std::pair<float, const char*> cases[] = {
        { 0.0f, "Sine" }, { 0.24f, "Sine" }, { 0.25f, "Saw" }, { 0.99f, "Noise" }, { 1.0f, "Noise" }, { -0.5f, "Sine" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatParamValueText(descriptor, ParamValue(value), false), text) << value;
    EXPECT_EQ(FormatParamValueText(descriptor, ParamValue(0.5f), true), "Square wave");
}

TEST(ParamValueText, PlainValuesAreMappedReversedAndPrinted)
{
    const ParamDescriptor linear = Continuous("linear", 0.0f, 200.0f, -1, false, "Hz");
    EXPECT_EQ(FormatParamValueText(linear, ParamValue(0.25f), true), "50.0 Hz");
    EXPECT_EQ(FormatParamValueText(linear, ParamValue(1.5f), false), "200");
    const ParamDescriptor reversed = Continuous("linear", 0.0f, 10.0f, 1, true, "");
    EXPECT_EQ(FormatParamValueText(reversed, ParamValue(0.2f), true), "8.0");
    // An inverse mapping from 1 to 100 halfway: 1 + 99 * (1 / 0.505 - 1) / 99.
    const ParamDescriptor inverse = Continuous("Inverse(1,100)", 1.0f, 100.0f, 2, false, "ms");
    EXPECT_EQ(FormatParamValueText(inverse, ParamValue(0.5f), true), "1.98 ms");

    TestSupport::LogCapture log;
    ParamValue data;
    data.SetData("xy", 2);
    EXPECT_EQ(FormatParamValueText([&](uint32_t) -> const ParamDescriptor& { return linear; }, 4, data, false),
              "0.00");
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "GetFloat called on a ParamValue containing data." });
}
