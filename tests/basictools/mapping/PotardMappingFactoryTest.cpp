// Creating mappings by code and by name: the kinds chosen, the arguments read, the range and
// settings set, and every refusal with its message.

#include "basictools/CException.h"
#include "basictools/math/mapping/PotardMappingUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Orvessa::MappingTools;

namespace {

// The message of the CException that make() throws, without its source location.
std::string Refusal(const std::function<void()>& make)
{
    try
    {
        make();
    }
    catch (const Orvessa::CException& e)
    {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    }
    return "(accepted)";
}

void ExpectSameMapping(const PotardMappingValue& actual, const PotardMappingValue& expected, const std::string& label)
{
    EXPECT_EQ(actual.mKind, expected.mKind) << label;
    EXPECT_EQ(actual.mActiveMapping->GetCoefficientA(), expected.mActiveMapping->GetCoefficientA()) << label;
    EXPECT_EQ(actual.mActiveMapping->GetCoefficientB(), expected.mActiveMapping->GetCoefficientB()) << label;
    for (const float n : { 0.0f, 0.2f, 0.5f, 0.9f, 1.0f })
        EXPECT_EQ(actual.mActiveMapping->Map(n), expected.mActiveMapping->Map(n)) << label << " at " << n;
}

const std::string kNotWellFormedTail =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";

} // namespace

TEST(CreatePotardMapping, ByCodeSetsRangeAndSettings)
{
    const PotardMappingValue holder = CreatePotardMapping(kCodeX, 3, 20.0f, 20000.0f, 2.0f, 0.5f);
    EXPECT_EQ(holder.mMin, 20.0f);
    EXPECT_EQ(holder.mMax, 20000.0f);
    EXPECT_EQ(holder.mPrecision, 3);
    EXPECT_EQ(holder.mPrecisionFinetune, 3);
    EXPECT_FALSE(holder.mFlipped);
    EXPECT_FALSE(holder.mIsAbsolute);

    const PotardMappingValue none = CreatePotardMapping(kCodeNone, -1, 20.0f, 200.0f, 2.0f, 0.5f);
    EXPECT_EQ(none.mKind, kKindLinear);
    EXPECT_EQ(none.mMin, 0.0f) << "code 0 forces the range to 0..1";
    EXPECT_EQ(none.mMax, 1.0f);
    const PotardMappingValue linear = CreatePotardMapping(kCodeLinear, -1, 20.0f, 200.0f, 2.0f, 0.5f);
    EXPECT_EQ(linear.mMin, 20.0f);
    EXPECT_EQ(linear.mMax, 200.0f);
}

TEST(CreatePotardMapping, PotAUsesItsFixedConstantsWhateverTheArguments)
{
    const PotardMappingValue byCode = CreatePotardMapping(kCodePotA, -1, 0.0f, 1.0f, 9.0f, 9.0f);
    const PotardMappingValue byName = CreatePotardMapping("PotA(3,4)", -1, 0.0f, 1.0f);
    ExpectSameMapping(byName, byCode, "PotA");
    EXPECT_FLOAT_EQ(byCode.mActiveMapping->Map(0.5f), (std::exp(0.5f * 4.429489f) - 1.0f) * 0.012064393f);
    EXPECT_EQ(byCode.mActiveMapping->GetCoefficientA(), 4.429489f);
}

TEST(CreatePotardMapping, ByNameReadsTypeAndArguments)
{
    struct Case { const char* name; int code; float order, center; };
    const Case cases[] = {
        { "linear", kCodeLinear, 1, 0.5f },
        { "reverse", kCodeReverse, 1, 0.5f },
        { "X", kCodeX, 1, 0.5f },
        { "X(2)", kCodeX, 2, 0.5f },
        { "X(2", kCodeX, 2, 0.5f },
        { "X( 2.5)", kCodeX, 2.5f, 0.5f },
        { "X(+2.5)", kCodeX, 2.5f, 0.5f },
        { "X(2abc)", kCodeX, 2, 0.5f },
        { "X(1e1)", kCodeX, 10, 0.5f },
        { "InvX(3)", kCodeInvX, 3, 0.5f },
        { "Exp(3.1)", kCodeExp, 3.1f, 0.5f },
        { "Exp(-4)", kCodeExp, -4, 0.5f },
        { "BipolarExp(2)", kCodeBipolarExp, 2, 0.5f },
        { "BipolarX(3)", kCodeBipolarX, 3, 0.5f },
        { "BipolarVariableCenterInvPow(3,0.3)", kCodeBipolarVariableCenterInvPow, 3, 0.3f },
        { "BipolarVariableCenterInvPow(2)", kCodeBipolarVariableCenterInvPow, 2, 0.5f },
        { "Harmonic(8)", kCodeHarmonic, 8, 0.5f },
        { "PiecewiseLinear(0.25)", kCodePiecewiseLinear, 0.25f, 0.5f },
        { "Inverse(0.1,10)", kCodeInverse, 0.1f, 10 },
        { "Inverse(1,2,3)", kCodeInverse, 1, 3 },
        { "StToFreq(8.1758,128)", kCodeStToFreq, 8.1758f, 128 },
        { "EnveloppeTime", kCodeEnveloppeTime, 1, 0.5f },
        { "MixerTime(whatever", kCodeMixerTime, 1, 0.5f },
        { "VuMeter(abc)", kCodeVuMeter, 1, 0.5f },
        { "linear(nan)", kCodeLinear, 1, 0.5f },
    };
    for (const Case& c : cases)
    {
        if (c.code == kCodeInverse && std::string(c.name) == "Inverse(1,2,3)")
        {
            // The last comma splits: "1,2" reads as 1, then 3.
            ExpectSameMapping(CreatePotardMapping(c.name, -1, 0.0f, 1.0f),
                CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center), c.name);
            continue;
        }
        const PotardMappingValue byName = CreatePotardMapping(c.name, 4, -2.0f, 3.0f);
        ExpectSameMapping(byName, CreatePotardMapping(c.code, -1, 0.0f, 1.0f, c.order, c.center), c.name);
        EXPECT_EQ(byName.mMin, -2.0f) << c.name;
        EXPECT_EQ(byName.mMax, 3.0f) << c.name;
        EXPECT_EQ(byName.mPrecision, 4) << c.name;
        EXPECT_EQ(byName.mPrecisionFinetune, 4) << c.name;
    }
}

TEST(CreatePotardMapping, RefusesUnknownTypesAndBadlyFormedTags)
{
    struct Case { const char* name; std::string message; };
    const Case cases[] = {
        { "Foo", "Potard Mapping not found Foo" },
        { "x(2)", "Potard Mapping not found x(2)" },
        { "Linear", "Potard Mapping not found Linear" },
        { "", "Potard Mapping not found " },
        { "X(", "Not well formed mapping tag X(" + kNotWellFormedTail },
        { "X()", "Not well formed mapping tag X()" + kNotWellFormedTail },
        { "Foo(bar)", "Not well formed mapping tag Foo(bar)" + kNotWellFormedTail },
        { "X(,2)", "Not well formed mapping tag X(,2)" + kNotWellFormedTail },
        { "X(2,)", "Not well formed mapping tag X(2,)" + kNotWellFormedTail },
        { "X(1e60)", "Not well formed mapping tag X(1e60)" + kNotWellFormedTail },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal([&] { CreatePotardMapping(c.name, -1, 0.0f, 1.0f); }), c.message) << c.name;
    for (const int code : { -1, 17, 18, 1000 })
        EXPECT_EQ(Refusal([&] { CreatePotardMapping(code, -1, 0.0f, 1.0f, 1.0f, 0.5f); }), "Potard Mapping not found.")
            << code;
}

TEST(CreatePotardMapping, InverseRangeChecksComeInTheirOrder)
{
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(-1,1)", -1, 0.0f, 1.0f); }),
        "Inverse Mapping range should not cross 0 value");
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(0,1)", -1, 0.0f, 1.0f); }),
        "Inverse Mapping range should not cross 0 value");
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(1,-2)", -1, 0.0f, 1.0f); }),
        "Inverse Mapping range should not cross 0 value");
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(2,1)", -1, 0.0f, 1.0f); }),
        "Max value must be bigger than min value");
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(2,2)", -1, 0.0f, 1.0f); }),
        "Max value must be bigger than min value");
    EXPECT_EQ(Refusal([] { CreatePotardMapping("Inverse(-1,-2)", -1, 0.0f, 1.0f); }),
        "Max value must be bigger than min value");
    try
    {
        CreatePotardMapping(kCodeInverse, -1, 0.0f, 1.0f, 2.0f, 1.0f);
        ADD_FAILURE();
    }
    catch (const Orvessa::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("InversePotardMapping.cpp:"), std::string::npos) << e.what();
    }
}

TEST(CreatePotardMapping, RefusesArgumentsThatMakeNaNOrInfinity)
{
    const std::string power = "Mapping power should be finite and above 0";
    const std::string curve = "Exponential Mapping curve should be finite, not 0 and not above 88";
    const std::string center = "BipolarVariableCenterInvPow Mapping center should be finite and neither 0 nor 1";
    const std::string ratio = "Harmonic Mapping ratio should be finite, above 0 and not 1";
    const std::string knee = "PiecewiseLinear Mapping knee should be finite and neither 0 nor 1";
    const std::string inverse = "Inverse Mapping range should be finite and away from 0";
    const std::string base = "StToFreq Mapping base frequency should be finite and above 0";
    const std::string span = "StToFreq Mapping semitone span should be finite and not 0";
    struct Case { const char* name; std::string message; };
    const Case cases[] = {
        { "X(0)", power }, { "X(-1)", power }, { "X(nan)", power }, { "X(inf)", power }, { "X(1e-39)", power },
        { "InvX(0)", power }, { "BipolarX(-2)", power }, { "BipolarVariableCenterInvPow(0,0.5)", power },
        { "Exp(0)", curve }, { "Exp(1e-30)", curve }, { "Exp(89)", curve }, { "Exp(inf)", curve },
        { "BipolarExp(0)", curve }, { "BipolarExp(-inf)", curve },
        { "BipolarVariableCenterInvPow(2,0)", center }, { "BipolarVariableCenterInvPow(2,1)", center },
        { "BipolarVariableCenterInvPow(2,nan)", center },
        { "Harmonic(1)", ratio }, { "Harmonic(0)", ratio }, { "Harmonic(-1)", ratio }, { "Harmonic", ratio },
        { "PiecewiseLinear(0)", knee }, { "PiecewiseLinear(1)", knee }, { "PiecewiseLinear", knee },
        { "Inverse(1,inf)", inverse }, { "Inverse(1e-39,1)", inverse },
        { "Inverse(nan,1)", "Inverse Mapping range should not cross 0 value" },
        { "StToFreq(0,128)", base }, { "StToFreq(-8,128)", base }, { "StToFreq(nan,128)", base },
        { "StToFreq(8,1)", span }, { "StToFreq(8,inf)", span },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal([&] { CreatePotardMapping(c.name, -1, 0.0f, 1.0f); }), c.message) << c.name;
}

TEST(CreatePotardMapping, EveryAcceptedMappingStaysFiniteOverTheTravel)
{
    const char* names[] = { "X(0.01)", "X(50)", "InvX(0.2)", "Exp(88)", "Exp(-40)", "Exp(1e-6)", "BipolarExp(-30)",
        "BipolarExp(20)", "BipolarX(0.1)", "BipolarVariableCenterInvPow(4,0.999)", "BipolarVariableCenterInvPow(4,0.001)",
        "BipolarVariableCenterInvPow(2,1.5)", "BipolarVariableCenterInvPow(2,-0.5)", "Harmonic(0.5)", "Harmonic(64)",
        "PiecewiseLinear(0.999)", "PiecewiseLinear(3)", "Inverse(1e-6,1e6)", "Inverse(-5,-0.5)", "StToFreq(8,-100)",
        "StToFreq(20000,2)" };
    for (const char* name : names)
    {
        const PotardMappingValue holder = CreatePotardMapping(name, -1, 0.0f, 1.0f);
        for (int i = 0; i <= 64; ++i)
        {
            const float n = static_cast<float>(i) / 64.0f;
            const float v = holder.mActiveMapping->Map(n);
            ASSERT_TRUE(std::isfinite(v)) << name << " Map(" << n << ")";
            float block[1] = { n };
            holder.mActiveMapping->MapBlock(block, 1);
            ASSERT_TRUE(std::isfinite(block[0])) << name << " MapBlock(" << n << ")";
            if (!holder.mIsAbsolute)
            {
                ASSERT_FALSE(std::isnan(holder.mActiveMapping->Unmap(n))) << name << " Unmap(" << n << ")";
            }
        }
    }
}

TEST(TryCreatePotardMapping, RefusesWithoutTouchingTheTargetAndAgreesWithCheck)
{
    PotardMappingValue target = CreatePotardMapping(kCodeExp, 2, 1.0f, 9.0f, 3.0f, 0.5f);
    target.mFlipped = true;
    struct Case { int code; float order, center; };
    const Case refused[] = { { 17, 1, 0.5f }, { -3, 1, 0.5f }, { kCodeX, 0, 0.5f }, { kCodeExp, 0, 0.5f },
        { kCodeInverse, 2, 1 }, { kCodeStToFreq, 8, 1 } };
    for (const Case& c : refused)
    {
        EXPECT_NE(CheckPotardMapping(c.code, c.order, c.center), nullptr) << c.code;
        EXPECT_FALSE(TryCreatePotardMapping(c.code, 5, -1.0f, 1.0f, c.order, c.center, target)) << c.code;
        EXPECT_EQ(target.mKind, kKindExponential);
        EXPECT_EQ(target.mActiveMapping->GetCoefficientA(), 3.0f);
        EXPECT_EQ(target.mMin, 1.0f);
        EXPECT_EQ(target.mMax, 9.0f);
        EXPECT_EQ(target.mPrecision, 2);
        EXPECT_TRUE(target.mFlipped);
    }
    EXPECT_STREQ(CheckPotardMapping(17, 1, 0.5f), "Potard Mapping not found.");

    ASSERT_TRUE(TryCreatePotardMapping(kCodeHarmonic, 5, -1.0f, 1.0f, 4.0f, 0.5f, target));
    ExpectSameMapping(target, CreatePotardMapping(kCodeHarmonic, -1, 0.0f, 1.0f, 4.0f, 0.5f), "Harmonic");
    EXPECT_TRUE(target.mIsAbsolute);
    EXPECT_FALSE(target.mFlipped);
    EXPECT_EQ(target.mMin, -1.0f);
    EXPECT_EQ(target.mPrecision, 5);
}
