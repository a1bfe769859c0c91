#include "wrapperlib/src/Params/InstrumentRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Orvessa::WrapperLib;

TEST(InstrumentRegistry, NamesShowTheirVersionOnlyWhereTheRowAllows)
{
    struct Case
    {
        int32_t id;
        bool withVersion;
        std::string expected;
    };
    const Case cases[] = {
        { 72, true, "Tarsyn V4" }, { 72, false, "Tarsyn V" }, { 4, true, "Tarsyn V3" },   { 0, true, "" },
        { 105, true, "" },         { -1, false, "" },          { 60, true, "Kelmora" },     { 60, false, "Kelmora" },
        { 24, true, "Taralt" },    { 50, true, "Kelmora2" },   { 22, true, "Lumenar" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetInstrumentName(c.id, c.withVersion), c.expected) << c.id;
    EXPECT_EQ(GetInstrumentBaseName(72), "Tarsyn");
    EXPECT_EQ(GetInstrumentBaseName(105), "");
    EXPECT_EQ(GetInstrumentVersionNumber(60), 5);
}

TEST(InstrumentRegistry, EveryNameLeadsBackToItsId)
{
    for (int32_t id = 1; id < kInstrumentRegistrySize; ++id)
        EXPECT_EQ(GetInstrumentIdFromName(GetInstrumentName(id, true)), id) << GetInstrumentName(id, true);
    EXPECT_EQ(GetInstrumentIdFromName(""), 0);
    EXPECT_EQ(GetInstrumentIdFromName("Tarsyn V"), 0);
}

TEST(InstrumentRegistry, UnversionedIdsAreExactlyTheThirteen)
{
    std::vector<int32_t> unversioned;
    for (int32_t id = -1; id <= kInstrumentRegistrySize; ++id)
    {
        if (IsUnversionedInstrument(id))
            unversioned.push_back(id);
    }
    EXPECT_EQ(unversioned, (std::vector<int32_t> { 15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101 }));
}

TEST(InstrumentRegistry, EffectIdsAreTheCategoryNineRowsInOrder)
{
    const std::vector<std::string> ids = GetEffectInstrumentIds();
    for (const char* effect : { "24", "29", "33", "40", "43", "47", "49", "54", "56", "61" })
        EXPECT_NE(std::find(ids.begin(), ids.end(), effect), ids.end()) << effect;
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a) < std::stoi(b);
    }));
    for (const std::string& id : ids)
        EXPECT_EQ(GetInstrumentCategory(std::stoi(id)), kEffectCategory);
    EXPECT_FALSE(IsEffectInstrument(72));
}

TEST(InstrumentRegistry, SlotNamesFollowTheInstrument)
{
    using Names = std::pair<std::string, std::string>;
    EXPECT_EQ(GetSlotDisplayName(0, 60), Names());
    EXPECT_EQ(GetSlotDisplayName(2, 60), Names("_Slot2_", "Part 2"));
    EXPECT_EQ(GetSlotDisplayName(1, 1), Names("_Slot1_", "Part 1"));
    EXPECT_EQ(GetSlotDisplayName(0, 4), Names("Patch0_", "Patch 1"));
    EXPECT_EQ(GetSlotDisplayName(0, 7), Names("PROG0_", "Upper"));
    EXPECT_EQ(GetSlotDisplayName(3, 7), Names("PROG3_", "Lower"));
    EXPECT_EQ(GetSlotDisplayName(1, 26), Names("Voice1_", "Voice 2"));
    EXPECT_EQ(GetSlotDisplayName(1, 72), Names());
    EXPECT_EQ(GetSlotDisplayName(1, 0), Names());
}

TEST(InstrumentRegistry, EffectSelectorsAndLegacyNames)
{
    using Pair = std::pair<int32_t, int32_t>;
    const std::pair<int32_t, Pair> cases[] = { { 0, { 0, 0 } },  { 9, { 6, 4 } },   { 88, { 6, 4 } },
                                               { 57, { 4, 7 } }, { 103, { 4, 7 } }, { 36, { 5, 4 } },
                                               { 59, { 5, 6 } }, { 72, { 5, 7 } },  { 104, { 5, 7 } } };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(GetDefaultEffectSelectors(id), expected) << id;
    EXPECT_EQ(TranslateLegacyName("TarsynV4"), "Tarsyn");
    EXPECT_EQ(TranslateLegacyName("Unheard Of"), "Unheard Of");
}
