#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "tests/wrapperlib/WrapperTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using testing::ElementsAre;
using testing::ElementsAreArray;
using WrapperTest::ThrownMessage;

namespace {

class PrecomputedItemList : public testing::Test
{
protected:
    PrecomputedItemList() { mInfo.mParameterDescriptors = &mDescriptors; }

    // Expands the range node `xml` into `list` (or into a shared list when null).
    ItemList* Expand(const std::string& xml, ItemList* list = nullptr)
    {
        return ContentLoader::GetPrecomputedFromToList(list, mDocuments.Parse(xml), "list", mInfo, mCounter);
    }

    std::string ExpandError(const std::string& xml, ItemList* list = nullptr)
    {
        return ThrownMessage([&] { Expand(xml, list); });
    }

    ItemList* ReadList(const std::string& xml)
    {
        return ContentLoader::ReadUnversionnedItemList(mDocuments.Parse(xml), mInfo, "list", false);
    }

    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    WrapperTest::Documents mDocuments;
    int32_t mCounter = 0;
};

std::vector<int32_t> Iota(int32_t first, int32_t count)
{
    std::vector<int32_t> values;
    for (int32_t i = 0; i < count; ++i)
        values.push_back(first + i);
    return values;
}

} // namespace

TEST_F(PrecomputedItemList, BuildsKeysTextsAndValuesOfEachForm)
{
    const struct
    {
        const char* node;
        const char* key;
        std::vector<std::string> texts;
    } cases[] = {
        { R"(<item from="1" to="3" text="Ch "/>)", "__From1_To3_Ch ", { "Ch 1", "Ch 2", "Ch 3" } },
        { R"(<item from="3" to="1"/>)", "__From3_To1", { "3", "2", "1" } },
        { R"(<item from="1.9" to="3.2"/>)", "__From1_To3", { "1", "2", "3" } },
        { R"(<item from="0" nb="5"/>)", "__From0_Step1_Nb5", { "0", "1", "2", "3", "4" } },
        { R"(<item from="0" nb="4" step="0.25"/>)", "__From0.000000_Step0.250000_Nb4", { "0", "0.25", "0.5", "0.75" } },
        { R"(<item from="-N" nb="N" step="2" text="x"/>)", "__From-3_Step2_Nb3_x", { "x-3", "x-1", "x1" } },
        { R"(<item from="999999" nb="2"/>)", "__From999999_Step1_Nb2", { "999999", "1e+06" } },
        { R"(<item from="999999" to="1000000"/>)", "__From999999_To1000000", { "999999", "1000000" } },
    };
    mInfo.mNumericConstants = { { "N", 3.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        mCounter = 7;
        const ItemList* list = Expand(c.node);
        EXPECT_EQ(mInfo.FindItemList(c.key), list);
        EXPECT_EQ(list->mTexts, c.texts);
        EXPECT_THAT(list->mValues, ElementsAreArray(Iota(7, static_cast<int32_t>(c.texts.size()))));
        EXPECT_EQ(mCounter, 7 + static_cast<int32_t>(c.texts.size()));
        EXPECT_TRUE(list->mAutomaticValues);
    }
}

TEST_F(PrecomputedItemList, SameRangeIsGeneratedOnceAndShared)
{
    ItemList* first = ReadList(R"(<p><item from="1" to="16" text="Ch "/></p>)");
    ASSERT_EQ(first->mTexts.size(), 16u);
    mCounter = 99;
    EXPECT_EQ(Expand(R"(<item from="1" to="16" text="Ch "/>)"), first);
    EXPECT_EQ(mCounter, 16);

    ItemList* empty = Expand(R"(<item from="0" nb="0"/>)");
    EXPECT_TRUE(empty->mTexts.empty());
    mCounter = 5;
    EXPECT_EQ(Expand(R"(<item from="0" nb="0"/>)"), empty);
    EXPECT_EQ(mCounter, 0);
}

TEST_F(PrecomputedItemList, RangeBesideOtherItemsMergesOrGenerates)
{
    ReadList(R"(<p><item from="0" nb="3" text="k"/></p>)");
    // A known key merges the shared list, shifted; first-processor-value no longer applies.
    const ItemList* merged
        = ReadList(R"(<p><item text="A"/><item text="B"/><item from="0" nb="3" text="k" first-processor-value="100"/><item text="C"/></p>)");
    EXPECT_THAT(merged->mTexts, ElementsAre("A", "B", "k0", "k1", "k2", "C"));
    EXPECT_THAT(merged->mValues, ElementsAre(0, 1, 2, 3, 4, 5));

    // A new key is generated straight into the list and not registered.
    const ItemList* generated
        = ReadList(R"(<p><item text="A"/><item from="5" to="6" first-processor-value="100"/><item text="B"/></p>)");
    EXPECT_THAT(generated->mTexts, ElementsAre("A", "5", "6", "B"));
    EXPECT_THAT(generated->mValues, ElementsAre(0, 100, 101, 102));
    EXPECT_EQ(mInfo.FindItemList("__From5_To6"), nullptr);

    // Explicit values refuse a merge but not a generation.
    EXPECT_EQ(ThrownMessage([&] { ReadList(R"(<p><item text="A" processorvalue="9"/><item from="0" nb="3" text="k"/></p>)"); }),
              "Can't use item_list with processor_value attributes when it's not the only node.");
    EXPECT_THAT(ReadList(R"(<p><item text="A" processorvalue="9"/><item from="7" nb="2"/></p>)")->mValues,
                ElementsAre(9, 1, 2));
}

TEST_F(PrecomputedItemList, RefusesContradictoryOrMissingAttributes)
{
    const struct
    {
        const char* node;
        const char* message;
    } cases[] = {
        { R"(<item to="3"/>)", "Internal error in GetPrecomputedFromToList." },
        { R"(<item from="0" to="3" nb="4"/>)", "list: 'to' and 'nb' are mutually exclusive." },
        { R"(<item from="0" to="3" step="2"/>)", "list: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead." },
        { R"(<item from="0"/>)", "list: 'from' requires 'to' or 'nb'." },
        { R"(<item from="0" step="2"/>)", "list: 'from' requires 'to' or 'nb'." },
        { R"(<item from="Q" to="3"/>)", "Unknown constant: Q in expression:\nQ\n^\n" },
        { R"(<item from="0" nb="4" step="1/0"/>)", "Division by zero in expression:\n1/0\n   ^\n" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(ExpandError(c.node), c.message);
    }
}

TEST_F(PrecomputedItemList, BoundsCountsAndValuesFromTheDescription)
{
    const struct
    {
        const char* node;
        const char* message;
    } cases[] = {
        { R"(<item from="0" nb="-1"/>)", "list: 'nb' can't be negative." },
        { R"(<item from="0" nb="1000000000"/>)", "list: item list can't hold more than 100000 items." },
        { R"(<item from="0" nb="100001"/>)", "list: item list can't hold more than 100000 items." },
        { R"(<item from="0" to="100000"/>)", "list: item list can't hold more than 100000 items." },
        { R"(<item from="-2000000000" to="2000000000"/>)", "list: item list can't hold more than 100000 items." },
        { R"(<item from="10000000000" to="1"/>)", "list: 'from' out of range." },
        { R"(<item from="1" to="0-10000000000"/>)", "list: 'to' out of range." },
        { R"(<item from="10000000000" nb="2"/>)", "list: 'from' out of range." },
        { R"(<item from="0" nb="2" step="10000000000"/>)", "list: 'step' out of range." },
        { R"(<item from="0" nb="2" first-processor-value="2147483646"/>)", "list: processor values out of range." },
        { R"(<item from="0" nb="2" first-processor-value="abc"/>)", "list: 'first-processor-value' must be an integer: abc" },
        { R"(<item from="0" nb="2" first-processor-value="9999999999"/>)",
          "list: 'first-processor-value' must be an integer: 9999999999" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(ExpandError(c.node), c.message);
    }
    // A refused range registers nothing.
    EXPECT_TRUE(mInfo.mItemLists.empty());

    // The bound holds for the whole list, not only for one range.
    ItemList* list = mDescriptors.AddItemList();
    Expand(R"(<item from="0" nb="60000"/>)", list);
    EXPECT_EQ(ExpandError(R"(<item from="0" nb="50000"/>)", list), "list: item list can't hold more than 100000 items.");
    EXPECT_EQ(list->mTexts.size(), 60000u);
    EXPECT_EQ(list->mValues.size(), 60000u);
}

TEST(AppendItemList, ContinuesTheNumberingAndRefusesExplicitValues)
{
    ItemList target { { "a", "b", "c" }, { 0, 1, 2 }, true };
    const ItemList source { { "d", "e" }, { 0, 1 }, true };
    ContentLoader::AppendItemList(target, source);
    EXPECT_THAT(target.mTexts, ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_THAT(target.mValues, ElementsAre(0, 1, 2, 3, 4));
    EXPECT_TRUE(target.mAutomaticValues);

    // Appending a list to itself reads the source before growing it.
    ContentLoader::AppendItemList(target, target);
    EXPECT_THAT(target.mValues, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7, 8, 9));

    const std::string merge = "Can't use item_list with processor_value attributes when it's not the only node.";
    ItemList explicitValues { { "x" }, { 5 }, false };
    EXPECT_EQ(ThrownMessage([&] { ContentLoader::AppendItemList(target, explicitValues); }), merge);
    EXPECT_EQ(ThrownMessage([&] { ContentLoader::AppendItemList(explicitValues, source); }), merge);

    ItemList high { { "x" }, { 2147483647 }, true };
    EXPECT_EQ(ThrownMessage([&] { ContentLoader::AppendItemList(target, high); }),
              "Item list processor values out of range.");
    EXPECT_EQ(target.mTexts.size(), 10u);
}
