// Near matches offered for a mistyped parameter name.

#include "tools/render/NameSuggestions.h"

#include <gtest/gtest.h>

using Orvessa::RenderTool::NameSuggestions;

namespace {

TEST(NameSuggestions, OffersCloseNamesFirstThenNamesContainingTheText)
{
    const std::vector<std::string> known = { "VCO1_SawOn", "VCO2_SawOn", "VCO1_SquareOn", "Panic", "Pan",
        "VST3_PitchBend", "MPE_PitchBend_0", "MPE_PitchBend_1", "Synth_Master_Volume" };
    EXPECT_EQ(NameSuggestions::Find("vco1_sawon", known), (std::vector<std::string> { "VCO1_SawOn", "VCO2_SawOn" }));
    EXPECT_EQ(NameSuggestions::Find("VST3_PitchBnd", known).front(), "VST3_PitchBend");
    EXPECT_EQ(NameSuggestions::Find("PitchBend", known),
        (std::vector<std::string> { "VST3_PitchBend", "MPE_PitchBend_0", "MPE_PitchBend_1" }));
    EXPECT_EQ(NameSuggestions::Find("Master", known), (std::vector<std::string> { "Synth_Master_Volume" }));
    EXPECT_TRUE(NameSuggestions::Find("Xylophone", known).empty());
    EXPECT_EQ(NameSuggestions::Find("Pan", known, 1).size(), 1u);
}

TEST(NameSuggestions, DistanceCountsEditsIgnoringCase)
{
    EXPECT_EQ(NameSuggestions::Distance("", ""), 0u);
    EXPECT_EQ(NameSuggestions::Distance("abc", ""), 3u);
    EXPECT_EQ(NameSuggestions::Distance("Mix", "mix"), 0u);
    EXPECT_EQ(NameSuggestions::Distance("kitten", "sitting"), 3u);
    EXPECT_EQ(NameSuggestions::Distance("Feet1", "Feet2"), 1u);
}

} // namespace
