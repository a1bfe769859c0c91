#include "duzezeroduzoze/src/Preset/InstrumentEntries.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetTaxonomy.h"

#include <gtest/gtest.h>

using namespace Orvessa::DuzeZeroduzOze;

TEST(PresetNameRules, NamesAreCheckedRuleByRule)
{
    const std::pair<std::string, int> cases[] = {
        { "Bass 1", kFileNameValid },       { "", kFileNameEmpty },          { " Bass", kFileNameSpaceAtEnd },
        { "Bass ", kFileNameSpaceAtEnd },   { ".Bass", kFileNameDotAtEnd },  { "..", kFileNameDotAtEnd },
        { ".", kFileNameDotAtEnd },         { "Bass.", kFileNameDotAtEnd },  { "con", kFileNameReserved },
        { "Lpt9", kFileNameReserved },      { "COM0", kFileNameValid },      { "COM10", kFileNameValid },
        { "a/b", kFileNameBadCharacter },   { std::string("a\0b", 3), kFileNameBadCharacter },
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(ValidateFileName(name), code) << name;
}

TEST(PresetNameRules, EveryCodeHasItsMessage)
{
    EXPECT_EQ(GetFileNameErrorMessage(0, "bank"), "");
    EXPECT_EQ(GetFileNameErrorMessage(1, "bank"), "This bank name cannot be empty.");
    EXPECT_EQ(GetFileNameErrorMessage(2, "preset"), "This preset name cannot start or end with a space.");
    EXPECT_EQ(GetFileNameErrorMessage(3, "preset"), "This preset name cannot start or end with a dot.");
    EXPECT_EQ(GetFileNameErrorMessage(4, "bank"), "This bank name cannot be used because it's reserved by the system.");
    EXPECT_EQ(GetFileNameErrorMessage(5, "preset"), "This preset already exists.");
    EXPECT_EQ(GetFileNameErrorMessage(kFileNameBadCharacter, "preset"), "This preset name is not allowed.");
}

TEST(PresetNameRules, TheDebugTextNamesTheIdentity)
{
    PresetDataId identity("Pack", "Name", "Bass", "Me", 1);
    identity.mInstrumentId = 72;
    identity.mIsFactory = true;
    EXPECT_EQ(PresetIdToDebugString(identity),
              "p : Name sd : Me pk : Pack i : Tarsyn V4 (72) v-1 t : Bass st :  m : Multi c : [] (Factory)");
}

TEST(InstrumentEntries, InstrumentsCountOncePerVariation)
{
    // Instrument 16 has three variations in the shipped taxonomy.
    ASSERT_EQ(PresetTaxonomy::Get().FindVariations(16)->mNames.size(), 3u);
    EXPECT_EQ(CountInstrumentEntries({ "72", "72", "4" }), 2);
    EXPECT_EQ(CountInstrumentEntries({ "16", "72" }), 4);
    EXPECT_EQ(CountInstrumentEntries({}), 0);
    EXPECT_THROW(CountInstrumentEntries({ "x" }), std::invalid_argument);

    using Entry = std::pair<int32_t, std::string>;
    const std::vector<std::string> ids = { "72", "16", "4" };
    EXPECT_EQ(GetInstrumentEntry(ids, 72, 0), Entry(4, "Tarsyn"));
    EXPECT_EQ(GetInstrumentEntry(ids, 16, 1), Entry(2, "Piano Upright"));
    EXPECT_EQ(GetInstrumentEntry(ids, 16, -1), Entry(1, "Landael"));
    EXPECT_EQ(GetInstrumentEntry(ids, 16, 3), Entry(1, "Landael"));
    EXPECT_EQ(GetInstrumentEntry(ids, 60, 0), Entry(0, ""));
}
