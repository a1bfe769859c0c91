#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/math/mapping/TablePotardMapping.h"
#include "tests/wrapperlib/WrapperTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

using namespace Orvessa;
using namespace Orvessa::WrapperLib;
using namespace Orvessa::MappingTools;
using WrapperTest::ThrownMessage;

namespace {

class MappingReading : public testing::Test
{
protected:
    MappingReading()
    {
        mInfo.mParameterDescriptors = &mDescriptors;
        mInfo.mNumericConstants = { { "W", 100.0 } };
    }

    void ReadTables(const std::string& xml) { ContentLoader::ReadMappingTables(mDocuments.Parse(xml), mInfo); }

    std::optional<PotardMappingValue> Read(const std::string& xml)
    {
        return ContentLoader::ReadMapping(mDocuments.Parse(xml), mInfo, "Osc_Pitch");
    }

    ParameterDescriptors mDescriptors;
    ContentLoader::SPredefinedInfo mInfo;
    WrapperTest::Documents mDocuments;
};

} // namespace

TEST_F(MappingReading, TablesAreScannedIntoNamedTableMappings)
{
    ReadTables(R"x(<rootnode>
        <mapping-table name="steps" values="0, 0.25f,	1"/>
        <item_list name="ignored"/>
        <mapping-table name="octaves" values="1f,2f,4f,8f"/>
    </rootnode>)x");
    const IPotardMappingCustom* steps = mDescriptors.GetCustomMapping("steps");
    ASSERT_NE(steps, nullptr);
    EXPECT_FLOAT_EQ(steps->GetMinValue(), 0.0f);
    EXPECT_FLOAT_EQ(steps->GetMaxValue(), 1.0f);
    EXPECT_FLOAT_EQ(steps->Map(0.5f), 0.25f);
    ASSERT_NE(mDescriptors.GetCustomMapping("octaves"), nullptr);
    EXPECT_FLOAT_EQ(mDescriptors.GetCustomMapping("octaves")->GetMaxValue(), 8.0f);
    EXPECT_EQ(mDescriptors.GetCustomMapping("ignored"), nullptr);
}

TEST_F(MappingReading, TableErrors)
{
    const struct
    {
        const char* node;
        const char* message;
    } cases[] = {
        { R"x(<mapping-table name="t" values="0, abc 2"/>)x", "mapping-table 't': Can't convert value to float: abc 2" },
        // Values that are not finite would make the mapping produce them.
        { R"x(<mapping-table name="t" values="0, 1e50"/>)x", "mapping-table 't': Can't convert value to float: 1e50" },
        { R"x(<mapping-table name="t" values="0, inf"/>)x", "mapping-table 't': Can't convert value to float: inf" },
        { R"x(<mapping-table name="t" values="nan"/>)x", "mapping-table 't': Can't convert value to float: nan" },
        { R"x(<mapping-table values="0"/>)x", "Attribute (name) required not defined" },
        { R"x(<mapping-table name="t"/>)x", "Attribute (values) required not defined" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(ThrownMessage([&] { ReadTables(std::string("<rootnode>") + c.node + "</rootnode>"); }), c.message);
    }

    EXPECT_THROW(ReadTables(R"x(<rootnode><mapping-table name="t" values=""/></rootnode>)x"), std::invalid_argument);
    EXPECT_THROW(ReadTables(R"x(<rootnode><mapping-table name="t" values="2, 1"/></rootnode>)x"), std::invalid_argument);
    EXPECT_EQ(mDescriptors.GetCustomMapping("t"), nullptr);

    ReadTables(R"x(<rootnode><mapping-table name="t" values="0,1"/></rootnode>)x");
    EXPECT_EQ(ThrownMessage([&] { ReadTables(R"x(<rootnode><mapping-table name="t" values="0,2"/></rootnode>)x"); }),
              "Custom mapping 't' already defined");
    EXPECT_FLOAT_EQ(mDescriptors.GetCustomMapping("t")->GetMaxValue(), 1.0f);
}

TEST_F(MappingReading, NamedMappingTakesItsRangeFromExpressions)
{
    EXPECT_FALSE(Read(R"x(<param name="p" precision="2"/>)x").has_value());

    const auto exp = Read(R"x(<param mapping="Exp(4)" mapping-min="0" mapping-max="W * 2"/>)x");
    ASSERT_TRUE(exp.has_value());
    EXPECT_EQ(exp->mKind, kKindExponential);
    EXPECT_FLOAT_EQ(exp->mMin, 0.0f);
    EXPECT_FLOAT_EQ(exp->mMax, 200.0f);
    EXPECT_EQ(exp->mPrecision, -1);
    EXPECT_FALSE(exp->mFlipped);

    // Without a name the mapping is linear; an absolute mapping needs no range.
    const auto linear = Read(R"x(<param mapping-min="-W" mapping-max="W"/>)x");
    EXPECT_EQ(linear->mKind, kKindLinear);
    EXPECT_FLOAT_EQ(linear->mMin, -100.0f);
    const auto harmonic = Read(R"x(<param mapping="Harmonic(2)"/>)x");
    EXPECT_EQ(harmonic->mKind, kKindHarmonic);
    EXPECT_TRUE(harmonic->mIsAbsolute);
    EXPECT_FLOAT_EQ(harmonic->mMin, 0.0f);
    EXPECT_FLOAT_EQ(harmonic->mMax, 1.0f);
}

TEST_F(MappingReading, TableMappingIsReferencedByName)
{
    ReadTables(R"x(<rootnode><mapping-table name="steps" values="2, 3, 5"/></rootnode>)x");
    const auto table = Read(R"x(<param mapping-table="steps"/>)x");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->mKind, kKindCustom);
    EXPECT_EQ(table->mActiveMapping, mDescriptors.GetCustomMapping("steps"));
    EXPECT_FLOAT_EQ(table->mMin, 2.0f);
    EXPECT_FLOAT_EQ(table->mMax, 5.0f);
    EXPECT_TRUE(table->mIsAbsolute);
    EXPECT_EQ(table->mPrecision, -1);
}

TEST_F(MappingReading, PrecisionAndFlip)
{
    const struct
    {
        const char* attributes;
        int precision;
        int finetune;
        bool flipped;
    } cases[] = {
        { R"(mapping-precision="2")", 2, 2, false },
        { R"(mapping-precision="2" mapping-precision-finetune="-1")", 2, 2, false },
        { R"(mapping-precision="2" mapping-precision-finetune="4")", 2, 4, false },
        { R"(mapping-precision-finetune="4")", -1, -1, false },
        { R"(mapping-precision="x")", 0, 0, false },
        { R"(mapping-flipped="true")", -1, -1, true },
        { R"(mapping-flipped="0")", -1, -1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        const auto mapping = Read(std::string(R"(<param mapping="linear" mapping-min="0" mapping-max="1" )")
                                  + c.attributes + "/>");
        ASSERT_TRUE(mapping.has_value());
        EXPECT_EQ(mapping->mPrecision, c.precision);
        EXPECT_EQ(mapping->mPrecisionFinetune, c.finetune);
        EXPECT_EQ(mapping->mFlipped, c.flipped);
    }
}

TEST_F(MappingReading, MappingErrors)
{
    ReadTables(R"x(<rootnode><mapping-table name="steps" values="2, 3, 5"/></rootnode>)x");
    const struct
    {
        const char* node;
        const char* message;
    } cases[] = {
        { R"x(<param mapping="linear" mapping-table="steps"/>)x",
          "mapping-table is not compatible with mapping, mapping-min, and mapping-max." },
        { R"x(<param mapping-max="1" mapping-table="steps"/>)x",
          "mapping-table is not compatible with mapping, mapping-min, and mapping-max." },
        { R"x(<param mapping-table="nope"/>)x", "mapping-table 'nope' not found." },
        { R"x(<param mapping-min="0"/>)x", "Osc_Pitch: Attribute (mapping-max) required not defined" },
        { R"x(<param mapping="X(2)" mapping-max="1"/>)x", "Osc_Pitch: Attribute (mapping-min) required not defined" },
        { R"x(<param mapping="Foo" mapping-min="0" mapping-max="1"/>)x", "Potard Mapping not found Foo" },
        { R"x(<param mapping-min="0" mapping-max="1" mapping-flipped="maybe"/>)x",
          "Invalid argument for attribute mapping-flipped in node param: required one of 0, false, 1, true instead of : maybe" },
        // A range that is not a finite float would reach the parameter as infinity or NaN.
        { R"x(<param mapping-min="0" mapping-max="1 / (W - 100)"/>)x",
          "Division by zero in expression:\n1 / (W - 100)\n             ^\n" },
        { R"x(<param mapping-min="0" mapping-max="W * 10000000000000000000000000000000000000"/>)x",
          "Osc_Pitch: 'mapping-max' out of range." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(ThrownMessage([&] { Read(c.node); }), c.message);
    }

    ContentLoader::SPredefinedInfo withoutDescriptors;
    EXPECT_EQ(ThrownMessage([&] { ContentLoader::ReadMapping(mDocuments.Parse(R"x(<param mapping-table="steps"/>)x"),
                                                             withoutDescriptors); }),
              "mapping-table 'steps' not found.");
}
