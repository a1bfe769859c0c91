#include "basictools/stlutils/utils.h"

#include "basictools/CException.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace Orvessa;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

const ConstantsMap kConstants = { { "A", "1" }, { "B", "x" }, { "A_x", "2" }, { "L", "${A}" }, { "E", "" } };

std::string ExpandError(const std::string& text)
{
    try
    {
        ExpandConstants(text, kConstants);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "(no exception)";
}

} // namespace

TEST(ExpandConstants, ExpandsReferences)
{
    const std::pair<std::string, std::string> cases[] = {
        { "${A}+${A}", "1+1" },
        { "${A_${B}}", "2" },
        { "no reference", "no reference" },
        { "", "" },
        { "$A and {A}", "$A and {A}" },
        { "$${A}", "$1" },
        { "[${L}]", "[${A}]" }, // values are inserted literally
        { "<${E}>", "<>" },
        { "${B}${A}", "x1" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandConstants(text, kConstants), expected) << text;
}

TEST(ExpandConstants, ReportsMismatchAndUnknownNames)
{
    EXPECT_THAT(ExpandError("${A"), StartsWith("Brackets mismatch in string: ${A"));
    EXPECT_THAT(ExpandError("x ${A_${B}"), StartsWith("Brackets mismatch in string: x ${A_${B}"));
    EXPECT_THAT(ExpandError("a ${C} b"), StartsWith("In string \"a ${C} b\", constant not found: C"));
    EXPECT_THAT(ExpandError("${}"), StartsWith("In string \"${}\", constant not found: "));
    // The location of the throw ends the text.
    EXPECT_THAT(ExpandError("${A"), HasSubstr("utils.cpp:"));
}

TEST(ExpandKnownConstants, KeepsUnknownReferencesAsWritten)
{
    const ConstantsMap constants = { { "A", "1" }, { "B", "x" }, { "Cx", "red" }, { "E", "" }, { "V", "${A}" } };
    const std::pair<std::string, std::string> cases[] = {
        { "w${A}h", "w1h" },       { "w${Z}h", "w${Z}h" },     { "${C${B}}", "red" }, { "${C${Z}}", "${C${Z}}" },
        { "${A${E}}", "1" },       { "$${A}", "$1" },          { "${}", "${}" },      { "abc}", "abc}" },
        { "[${V}]", "[${A}]" },    { "${Z}${A}", "${Z}1" },    { "", "" },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandKnownConstants(text, constants), expected) << text;
    for (const std::string text : { "${A", "x${A${B}", "${Z" })
    {
        try
        {
            ExpandKnownConstants(text, constants);
            ADD_FAILURE() << text;
        }
        catch (const CException& e)
        {
            EXPECT_THAT(e.what(), StartsWith("Brackets mismatch in string: " + text + "(")) << text;
        }
    }
}

TEST(ResolveConstant, ValueOrSubstitutedExpression)
{
    const ConstantsMap constants = { { "W", "100" }, { "H2", "W" }, { "HALF", "50" }, { "X", "HA" } };
    EXPECT_EQ(ResolveConstant("W", constants), "100");
    EXPECT_EQ(ResolveConstant("W/2", constants), "100/2");
    EXPECT_EQ(ResolveConstant("Q", constants), "Q");
    // "XLF" -> "HALF" (a key) -> its value.
    EXPECT_EQ(ResolveConstant("XLF", constants), "50");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning)
{
    std::string text = "aaa";
    EXPECT_TRUE(ReplaceAll(text, "a", "aa"));
    EXPECT_EQ(text, "aaaaaa");
    EXPECT_FALSE(ReplaceAll(text, "x", "y"));
    EXPECT_EQ(text, "aaaaaa");
    EXPECT_FALSE(ReplaceAll(text, "", "y"));
    EXPECT_EQ(text, "aaaaaa");

    bool changed = true;
    EXPECT_EQ(ReplaceAllCopy("a/./b/./c", "/./", "/", changed), "a/b/c");
    EXPECT_TRUE(changed);
    EXPECT_EQ(ReplaceAllCopy("abc", "x", "y", changed), "abc");
    EXPECT_FALSE(changed);
}

TEST(SplitString, CharacterSetMode)
{
    struct Case
    {
        std::string text, separators;
        size_t maximum;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { ",a,,b,", ",", kUnlimitedPieces, { "a", "b" } },
        { "", ",", kUnlimitedPieces, {} },
        { ",,,", ",", kUnlimitedPieces, {} },
        { "a b;c", " ;", kUnlimitedPieces, { "a", "b", "c" } },
        { "a,b", "", kUnlimitedPieces, { "a,b" } },
        { "a,b,c", ",", 2, { "a", "b" } },
        { "a,b,c", ",", 0, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> pieces = { "kept" };
        SplitString(c.text, pieces, c.separators, false, c.maximum);
        std::vector<std::string> expected = { "kept" };
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(pieces, expected) << c.text;

        std::vector<std::string_view> views;
        SplitToViews(c.text, views, c.separators, false, c.maximum);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.expected) << c.text;
    }
}

TEST(SplitString, WholeSeparatorMode)
{
    struct Case
    {
        std::string text, separator;
        size_t maximum;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "\na\n\nb\n", "\n", kUnlimitedPieces, { "a", "", "b", "" } },
        { "", "\n", kUnlimitedPieces, { "" } },
        { "a\nb\nc", "\n", 2, { "a", "b" } },
        { "a::b:c", "::", kUnlimitedPieces, { "a", "b:c" } },
        { "a\nb", "", kUnlimitedPieces, { "a\nb" } },
        { "a\nb", "\n", 0, {} },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> pieces;
        SplitString(c.text, pieces, c.separator, true, c.maximum);
        EXPECT_EQ(pieces, c.expected);

        std::vector<std::string_view> views;
        SplitToViews(c.text, views, c.separator, true, c.maximum);
        EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), c.expected);
    }
}

TEST(Trim, RemovesGivenCharactersAtBothEnds)
{
    EXPECT_EQ(Trim("  x y  ", " "), "x y");
    EXPECT_EQ(Trim("    ", " "), "");
    EXPECT_EQ(Trim("", " "), "");
    EXPECT_EQ(Trim(" \tx\t", " \t"), "x");
    EXPECT_EQ(Trim(" x ", ""), " x ");
}

TEST(ReplaceNamesWithValues, FormatsNumbersAsStreamsDo)
{
    const std::unordered_map<std::string, double> values = { { "half", 0.5 }, { "big", 100.0 }, { "tiny", 0.0000001 },
                                                              { "", 3.0 }, { "skip", 7.0 } };
    EXPECT_EQ(ReplaceNamesWithValues("half+big*tiny-skip", values, { "skip" }), "0.5+100*1e-07-skip");
    EXPECT_EQ(ReplaceNamesWithValues("half", {}, {}), "half");
}

TEST(IsFloat, WholeTextMustBeOneNumber)
{
    for (const char* yes : { "1.5", "-2", "1e3", "0", ".5" })
        EXPECT_TRUE(IsFloat(yes)) << yes;
    for (const char* no : { "", " 1", "1 ", "1.5x", "x", "1e99" })
        EXPECT_FALSE(IsFloat(no)) << no;
}

TEST(NaturalLess, OrdersNumbersInsideNames)
{
    struct Case
    {
        std::string a, b;
        bool less;
    };
    const Case cases[] = {
        { "File2", "file10", true },   { "file10", "File2", false }, { "abc", "ABD", true },
        { "", "a", true },             { "a", "", false },           { "", "", false },
        { "a01", "a1", true },         { "a1", "a01", false },       { "a9", "a10", true },
        { "a150", "a16", false },      { "a100", "a19", true },      { "ab", "abc", true },
        { "abc", "ABC", false },       { "\xC3\xA9", "a", true },    { "a", "\xC3\xA9", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << '"' << c.a << "\" < \"" << c.b << '"';
}

TEST(NaturalLess, OutOfRangeRunsAreLoggedAndSaturated)
{
    TestSupport::LogCapture log;
    const std::string huge = "a99999999999999999999";
    EXPECT_FALSE(NaturalLess(huge, "a5"));
    EXPECT_TRUE(NaturalLess("a5", huge));
    EXPECT_FALSE(NaturalLess(huge, "a9223372036854775807")); // equal once saturated: '9' < '9' is false
    EXPECT_THAT(log.Texts("error"), ElementsAre("Conversion from string to Long Long Int reached out of range.",
                                                "Conversion from string to Long Long Int reached out of range.",
                                                "Conversion from string to Long Long Int reached out of range."));
    EXPECT_EQ(log.Lines().front().category, "common");
}

TEST(FillRandomHexDigits, KeepsEverythingButThePercentSigns)
{
    const std::string first = FillRandomHexDigits("%%%%-%%%%-%%%%-%%%%");
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"))) << first;
    EXPECT_NE(first, FillRandomHexDigits("%%%%-%%%%-%%%%-%%%%"));
    EXPECT_EQ(FillRandomHexDigits("x-y"), "x-y");
}

TEST(HexToBytes, PairsToBytes)
{
    EXPECT_EQ(HexToBytes("0aff"), std::string("\x0a\xff", 2));
    EXPECT_EQ(HexToBytes("abc"), "");
    EXPECT_EQ(HexToBytes(""), "");
    EXPECT_EQ(HexToBytes("zz41"), std::string("\x00\x41", 2));
}

TEST(ReadLeadingInt, ReadsLikeAtoiWithoutOverflow)
{
    const std::pair<const char*, int> cases[] = {
        { "12", 12 }, { "  -7x", -7 }, { "+3", 3 }, { "on", 0 }, { "", 0 },
        { "99999999999999", 2147483647 }, { "-99999999999999", -2147483647 - 1 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadLeadingInt(text), value) << text;
}
