#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "tests/wrapperlib/WrapperTestSupport.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using testing::ElementsAre;
using WrapperTest::LocationOf;
using WrapperTest::ThrownMessage;
using WrapperTest::ThrownText;

namespace {

const std::string kMissingValueWarning
    = "Node item in list uses item without specifying the value for the processor\n"
      "If you prefer to have automatic values use just never set the processor value for any of the items and values "
      "will be starting at zero like an enumeration ";

class ItemListReading : public testing::Test
{
protected:
    ItemListReading() { mInfo.mParameterDescriptors = &mDescriptors; }

    // Reads `xml` (an element whose children are the items) as the list "list".
    ItemList* Read(const std::string& xml, bool strict = false)
    {
        return ContentLoader::ReadUnversionnedItemList(mDocuments.Parse(xml), mInfo, "list", strict);
    }

    // Registers a named list read from `xml`, as the top level of a description does.
    ItemList* Define(const std::string& name, const std::string& xml)
    {
        ItemList* list = ContentLoader::ReadUnversionnedItemList(mDocuments.Parse(xml), mInfo, name, false);
        mInfo.mItemLists.emplace(name, list);
        return list;
    }

    std::string ReadError(const std::string& xml, bool strict = false)
    {
        return ThrownMessage([&] { Read(xml, strict); });
    }

    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    WrapperTest::Documents mDocuments;
};

} // namespace

TEST_F(ItemListReading, ItemsWithoutValuesAreNumberedFromZero)
{
    const ItemList* list = Read(R"(<p><item text="A"/><comment text="ignored"/><item text="B"/><item text="C"/></p>)");
    EXPECT_THAT(list->mTexts, ElementsAre("A", "B", "C"));
    EXPECT_THAT(list->mValues, ElementsAre(0, 1, 2));
    EXPECT_TRUE(list->mAutomaticValues);
}

TEST_F(ItemListReading, CounterCountsItemsAndWarnsAboutAMissingValue)
{
    TestSupport::LogCapture log({ "description" });
    const ItemList* list = Read(R"(<p><item text="A" processorvalue="5"/><item text="B"/></p>)");
    EXPECT_THAT(list->mValues, ElementsAre(5, 1));
    EXPECT_FALSE(list->mAutomaticValues);
    EXPECT_THAT(log.Texts("error"), ElementsAre(kMissingValueWarning));

    // Where the caller requires values, the same item is refused instead.
    EXPECT_EQ(ReadError(R"(<p><item text="A" processorvalue="5"/><item text="B"/></p>)", true),
              "Attribute (processorvalue) required not defined");
    // Without explicit values nothing is required.
    EXPECT_THAT(Read(R"(<p><item text="A"/><item text="B"/></p>)", true)->mValues, ElementsAre(0, 1));
}

TEST_F(ItemListReading, ProcessorValuesMustBeWholeNumbers)
{
    const struct
    {
        const char* value;
        int32_t expected;
    } accepted[] = { { "3.0", 3 }, { "-1", -1 }, { " 7 ", 7 }, { "2147483647", 2147483647 } };
    for (const auto& c : accepted)
    {
        SCOPED_TRACE(c.value);
        const ItemList* list = Read(std::string(R"(<p><item text="A" processorvalue=")") + c.value + R"("/></p>)");
        EXPECT_THAT(list->mValues, ElementsAre(c.expected));
    }

    const std::string nonInt = "list uses a non int discrete value, the items should be mapped to int values for the processor";
    for (const char* value : { "2.5", "1e10", "-3000000000" })
    {
        SCOPED_TRACE(value);
        TestSupport::LogCapture log({ "description" });
        const std::string text
            = ThrownText([&] { Read(std::string(R"(<p><item text="A" processorvalue=")") + value + R"("/></p>)"); });
        EXPECT_EQ(text.substr(0, nonInt.size()), nonInt);
        EXPECT_EQ(LocationOf(text), "operator()");
        EXPECT_THAT(log.Texts("error"), ElementsAre("Node item in " + nonInt));
    }

    // Malformed numbers used to read as 0; they are refused.
    for (const char* value : { "abc", "", "5x", "nan", "inf" })
    {
        SCOPED_TRACE(value);
        EXPECT_EQ(ReadError(std::string(R"(<p><item text="A" processorvalue=")") + value + R"("/></p>)"),
                  std::string("list: processorvalue is not a number: ") + value);
    }
}

TEST_F(ItemListReading, ItemTextIsRequiredAndBounded)
{
    const std::string longest(256, 'x');
    EXPECT_THAT(Read(R"(<p><item text=")" + longest + R"("/></p>)")->mTexts, ElementsAre(longest));
    EXPECT_EQ(ReadError(R"(<p><item text=")" + longest + R"(y"/></p>)"), "Item too long " + longest + "y");
    EXPECT_EQ(ReadError(R"(<p><item processorvalue="1"/></p>)"), "Attribute (text) required not defined");
}

TEST_F(ItemListReading, IfBlocksAreReadInPlaceWithTheSameCounter)
{
    mInfo.mNumericConstants = { { "FLAG", 1.0 }, { "ZERO", 0.0 } };
    mInfo.mStringConstants = { { "HAS_C", "FLAG == 1" } };
    const ItemList* list = Read(R"(<p>
        <item text="A"/>
        <if constant="FLAG">
            <item text="B"/>
            <if constant="ZERO"><item text="X"/></if>
            <if constant="0.7"><item text="Y"/></if>
            <if constant="HAS_C"><item text="C"/></if>
        </if>
        <item text="D"/>
    </p>)");
    EXPECT_THAT(list->mTexts, ElementsAre("A", "B", "C", "D"));
    EXPECT_THAT(list->mValues, ElementsAre(0, 1, 2, 3));

    const std::string condition = "<if>: constant must evaluate to 0 or 1.";
    for (const char* constant : { "2", "-1", "1000000000000" })
    {
        SCOPED_TRACE(constant);
        const std::string text
            = ThrownText([&] { Read(std::string(R"(<p><if constant=")") + constant + R"("/></p>)"); });
        EXPECT_EQ(text.substr(0, condition.size()), condition);
        EXPECT_THAT(LocationOf(text), testing::EndsWith("ContentLoader.h"));
    }
    EXPECT_EQ(ReadError(R"(<p><if><item text="A"/></if></p>)"), "if: Attribute (constant) required not defined");
    EXPECT_THAT(ReadError(R"(<p><if constant="1 / ZERO"/></p>)"), testing::StartsWith("Division by zero"));
}

TEST_F(ItemListReading, ReferenceAppendsTheNamedListAndMovesTheCounterOn)
{
    Define("three", R"(<l><item text="x"/><item text="y"/><item text="z"/></l>)");
    const ItemList* list = Read(R"(<p><item text="A"/><item text="B"/><item_list name="three"/><item text="C"/></p>)");
    EXPECT_THAT(list->mTexts, ElementsAre("A", "B", "x", "y", "z", "C"));
    EXPECT_THAT(list->mValues, ElementsAre(0, 1, 2, 3, 4, 5));
    EXPECT_TRUE(list->mAutomaticValues);

    Define("explicit", R"(<l><item text="x" processorvalue="10"/><item text="y" processorvalue="20"/></l>)");
    Define("empty", R"(<l/>)");
    const std::string merge = "Can't use item_list with processor_value attributes when it's not the only node.";
    EXPECT_EQ(ReadError(R"(<p><item text="A"/><item_list name="explicit"/></p>)"), merge);
    EXPECT_EQ(ReadError(R"(<p><item text="A" processorvalue="3"/><item_list name="three"/></p>)"), merge);
    EXPECT_EQ(ReadError(R"(<p><item text="A"/><item_list name="nope"/></p>)"), "Item List nope not existing");
    EXPECT_EQ(ReadError(R"(<p><item text="A"/><item_list name="three" version="1.0.0"/></p>)"),
              "list: can't have versionned item_list inside another item_list.");
    EXPECT_EQ(ReadError(R"(<p><item text="A"/><item_list/></p>)"), "Attribute (name) required not defined");
    // An empty reference as first node leaves the counter at 0.
    EXPECT_THAT(Read(R"(<p><item_list name="empty"/><item text="A"/></p>)")->mValues, ElementsAre(0));
}

TEST_F(ItemListReading, LoneReferenceAndLoneRangeShareTheirList)
{
    ItemList* named = Define("explicit", R"(<l><item text="x" processorvalue="10"/></l>)");
    EXPECT_EQ(Read(R"(<p><item_list name="explicit"/></p>)"), named);
    EXPECT_EQ(ReadError(R"(<p><item_list name="nope"/></p>)"), "Item List nope not existing");

    ItemList* range = Read(R"(<p><item from="1" to="3"/></p>)");
    EXPECT_THAT(range->mTexts, ElementsAre("1", "2", "3"));
    EXPECT_EQ(mInfo.FindItemList("__From1_To3"), range);
    EXPECT_EQ(Read(R"(<p><item from="1" to="3"/></p>)"), range);
}

TEST_F(ItemListReading, CounterRefusesToLeaveTheThirtyTwoBitRange)
{
    EXPECT_EQ(ReadError(R"(<p><item from="0" nb="1" first-processor-value="2147483646"/><item text="A"/><item text="B"/></p>)"),
              "list: processor values out of range.");
}
