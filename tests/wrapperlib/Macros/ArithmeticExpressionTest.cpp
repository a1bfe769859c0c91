#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include "tests/wrapperlib/WrapperTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Orvessa;
using WrapperTest::ThrownMessage;
using WrapperTest::ThrownText;

namespace {

// Both kinds of constants table hold W = 100 and must behave alike.
struct Tables
{
    NumericConstants hashed { { "W", 100.0 } };
    OrderedNumericConstants ordered { { "W", 100.0 } };
};

struct ValueCase
{
    const char* text;
    double value;
};

struct FailureCase
{
    std::string text;
    std::string message;
};

} // namespace

TEST(ArithmeticExpression, EvaluatesOperatorsPrecedenceAndConstants)
{
    const ValueCase cases[] = {
        { "   7   ", 7 },
        { "1 2", 12 },
        { "1 . 5", 1.5 },
        { "1.", 1 },
        { ".25", 0.25 },
        { "2 + 3 * 4", 14 },
        { "(2 + 3) * 4", 20 },
        { "8 - 2 - 1", 5 },
        { "7 / 2", 3.5 },
        { "1 or 0 and 0", 1 },
        { "3 and 4", 1 },
        { "1 || 0", 1 },
        { "1 && 0", 0 },
        { "!5", 0 },
        { "!!5", 1 },
        { "!0 + 1", 2 },
        { "--3", 3 },
        { "+-+3", -3 },
        { "-W", -100 },
        { "1 < 2 < 3", 1 },
        { "3 >= 3", 1 },
        { "3 ge 3", 1 },
        { "2 lt 3", 1 },
        { "2 le 1", 0 },
        { "2 gt 1", 1 },
        { "2 <= 1", 0 },
        { "3 ne 3", 0 },
        { "1 != 2", 1 },
        { "0 eq 0", 1 },
        { "1 == 1.0", 1 },
        { "W / 4", 25 },
        { "W/4", 25 },
        { "${W} - 1", 99 },
        { "W == 100 and W > 50", 1 },
        { "2 ^ 3 ^ 2", 64 },
        { "2 ^ 10", 1024 },
        { "-2 ^ 2", 4 },
        { "2 ^ -1", 0.5 },
        { "7 \\ 2", 3 },
        { "-7 \\ 2", -4 },
        { "7 % 3", 1 },
        { "-7 % 3", -1 },
        { "9 m 4", 4 },
        { "9 M 4", 9 },
        { "2m3", 2 },
        { "W M 7 * 2", 200 },
        { "count()", 0 },
        { "count( )", 1 },
        { "count(1,2,3)", 3 },
        { "count(,)", 2 },
        { "count(W,W)", 2 },
        { "1 + count(a b)*2", 3 },
    };
    Tables tables;
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.text, tables.hashed), c.value);
        EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate(c.text, tables.ordered), c.value);
    }
}

TEST(ArithmeticExpression, RefusesMalformedTextWithItsMessage)
{
    const FailureCase cases[] = {
        { "", "Unexpected end" },
        { "2 l 3", "Unknown operator 'l3', did you mean 'lt' or 'le' ?" },
        { "2 g= 3", "Unknown operator 'g=', did you mean 'gt' or 'ge' ?" },
        { "2 = 3", "Unknown operator '= ', did you mean '==' ?" },
        { "2a", "Unknown operator 'a', did you mean 'and' ?" },
        { "1 |", "Unknown operator '|', did you mean '||' ?" },
        { "0x10", "Unknown character or missing operator" },
        { "1 2 W", "Unknown character or missing operator" },
        { "(1 + 2", "Mismatched parentheses" },
        { "1 + 2)", "Unknown character or missing operator" },
        { "2 * )", "Missing operand" },
        { "w", "Unknown constant: w" },
        { "W^2", "Unknown constant: W^2" },
        { "2e5", "Unknown operator 'e', did you mean 'eq' ?" },
        { "count (1,2)", "Unknown constant: count" },
        { "count(1,2", "Mismatched parentheses for count()." },
        { "count(", "Mismatched parentheses for count()." },
    };
    Tables tables;
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string expected = c.message + " in expression:\n" + c.text + "\n";
        EXPECT_THAT(ThrownMessage([&] { ArithmeticExpression::Evaluate(c.text, tables.hashed); }),
                    testing::StartsWith(expected));
        EXPECT_THAT(ThrownMessage([&] { ArithmeticExpression::Evaluate(c.text, tables.ordered); }),
                    testing::StartsWith(expected));
    }
}

TEST(ArithmeticExpression, ErrorTextPointsAtTheFailingPosition)
{
    const OrderedNumericConstants none;
    EXPECT_EQ(ThrownMessage([&] { ArithmeticExpression::Evaluate("1 + x", none); }),
              "Unknown constant: x in expression:\n1 + x\n    ^\n");
    EXPECT_EQ(ThrownMessage([&] { ArithmeticExpression::Evaluate("(1 + 2", none); }),
              "Mismatched parentheses in expression:\n(1 + 2\n      ^\n");
    EXPECT_EQ(ThrownMessage([&] { ArithmeticExpression::Evaluate("1 ) 2", none); }),
              "Unknown character or missing operator in expression:\n1 ) 2\n  ^\n");
    EXPECT_EQ(ThrownMessage([&] { ArithmeticExpression::Evaluate("count(1,2", none); }),
              "Mismatched parentheses for count(). in expression:\ncount(1,2\n      ^\n");
}

TEST(ArithmeticExpression, RefusesDivisionByZeroAndValuesThatAreNotFinite)
{
    Tables tables;
    tables.ordered["Huge"] = std::numeric_limits<double>::infinity();
    tables.ordered["Nan"] = std::numeric_limits<double>::quiet_NaN();
    const FailureCase cases[] = {
        { "1 / 0", "Division by zero" },
        { "0 / 0", "Division by zero" },
        { "1 / (W - W)", "Division by zero" },
        { "5 % 0", "Division by zero" },
        { "5 \\ 0", "Division by zero" },
        { "(0 - 1) ^ 0.5", "Value out of range" },
        { "10 ^ 400", "Value out of range" },
        { std::string(400, '9'), "Value out of range" },
        { "Huge", "Value out of range" },
        { "Nan == Nan", "Value out of range" },
        { "9" + std::string(300, '9') + " * 10" + std::string(10, '0'), "Value out of range" },
    };
    for (const FailureCase& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(ThrownMessage([&] { ArithmeticExpression::Evaluate(c.text, tables.ordered); }),
                    testing::StartsWith(c.message + " in expression:\n"));
    }
    // Division itself still works wherever the divisor is not zero.
    EXPECT_DOUBLE_EQ(ArithmeticExpression::Evaluate("0 / W", tables.ordered), 0.0);
}

TEST(ArithmeticExpression, BoundsNestingInsteadOfExhaustingTheStack)
{
    const OrderedNumericConstants none;
    const int allowed = ArithmeticExpression::kMaxDepth - 1;
    EXPECT_DOUBLE_EQ(
        ArithmeticExpression::Evaluate(std::string(allowed, '(') + "4" + std::string(allowed, ')'), none), 4.0);

    for (const std::string& text : { std::string(100000, '(') + "1" + std::string(100000, ')'),
                                     std::string(100000, '-') + "1", std::string(100000, '!') + "1" })
    {
        EXPECT_THAT(ThrownMessage([&] { ArithmeticExpression::Evaluate(text, none); }),
                    testing::StartsWith("Expression nested too deeply in expression:\n"));
    }
}
