#include "duzezeroduzoze/src/DeclarativeUI/AttributeValue.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

std::string Quoted(const char* kind, const std::string& text, const char* rest)
{
    return std::string(kind) + " attribute '" + text + "'" + rest;
}

[[noreturn]] void ThrowFit(const std::string& text, const char* target)
{
    throw std::out_of_range("Attribute value '" + text + "' doesn't fit in " + target + ".");
}

} // namespace

AttributeValue AttributeValue::Reference(const std::string& text)
{
    return AttributeValue(RefTag {}, &text);
}

std::string AttributeValue::Text() const
{
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue) ? "1" : "0";
    case kInt:
        return std::to_string(std::get<kInt>(mValue));
    case kUnsigned:
        return std::to_string(std::get<kUnsigned>(mValue));
    case kDouble:
    {
        char buffer[512];
        std::snprintf(buffer, sizeof(buffer), "%f", std::get<kDouble>(mValue));
        return buffer;
    }
    case kString:
        return std::get<kString>(mValue);
    case kStringRef:
        return *std::get<kStringRef>(mValue);
    case kColour:
        return std::get<kColour>(mValue).toDisplayString(true).toStdString();
    }
    return {};
}

void AttributeValue::ThrowNoFit(const char* target) const
{
    ThrowFit(Text(), target);
}

bool AttributeValue::ToBool() const
{
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue);
    case kInt:
        return std::get<kInt>(mValue) != 0;
    case kUnsigned:
        return std::get<kUnsigned>(mValue) != 0;
    case kDouble:
        return std::get<kDouble>(mValue) != 0.0;
    case kString:
    case kStringRef:
        throw std::invalid_argument(Quoted("std::string", Text(), " can't convert to bool."));
    case kColour:
        break;
    }
    throw std::invalid_argument(Quoted("Colour", Text(), " can't convert to bool"));
}

int64_t AttributeValue::ToInt64() const
{
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue) ? 1 : 0;
    case kInt:
        return std::get<kInt>(mValue);
    case kUnsigned:
        if (std::get<kUnsigned>(mValue) > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            ThrowNoFit("an int64");
        return static_cast<int64_t>(std::get<kUnsigned>(mValue));
    case kDouble:
    {
        const double value = std::get<kDouble>(mValue);
        if (!(value >= -kTwoTo63 && value < kTwoTo63))
            ThrowNoFit("an int64");
        return static_cast<int64_t>(value);
    }
    case kString:
        throw std::invalid_argument(Quoted("std::string", Text(), " can't implicitly convert to int. Use ToInt()"));
    case kStringRef:
        throw std::invalid_argument(Quoted("std::string", Text(), " implicitly convert to int. Use ToInt()"));
    case kColour:
        break;
    }
    throw std::invalid_argument(Quoted("Colour", Text(), " can't convert to int"));
}

uint64_t AttributeValue::ToUInt64() const
{
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue) ? 1 : 0;
    case kInt:
        if (std::get<kInt>(mValue) < 0)
            ThrowNoFit("an uint64");
        return static_cast<uint64_t>(std::get<kInt>(mValue));
    case kUnsigned:
        return std::get<kUnsigned>(mValue);
    case kDouble:
    {
        const double value = std::get<kDouble>(mValue);
        if (!(value >= 0.0 && value < kTwoTo64))
            ThrowNoFit("an uint64");
        return static_cast<uint64_t>(value);
    }
    case kString:
        throw std::invalid_argument(
            Quoted("std::string", Text(), " can't implicitly convert to unsigned. Use ToUnsigned()"));
    case kStringRef:
        throw std::invalid_argument(Quoted("std::string", Text(), " implicitly convert to unsigned. Use ToUnsigned()"));
    case kColour:
        break;
    }
    throw std::invalid_argument(Quoted("Colour", Text(), " can't convert to int"));
}

int AttributeValue::ToInt() const
{
    const int64_t value = ToInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        ThrowFit(std::to_string(value), "an int");
    return static_cast<int>(value);
}

unsigned AttributeValue::ToUnsigned() const
{
    const uint64_t value = ToUInt64();
    if (value > std::numeric_limits<unsigned>::max())
        ThrowFit(std::to_string(value), "an unsigned");
    return static_cast<unsigned>(value);
}

double AttributeValue::ToDouble() const
{
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue) ? 1.0 : 0.0;
    case kInt:
        return static_cast<double>(std::get<kInt>(mValue));
    case kUnsigned:
        return static_cast<double>(std::get<kUnsigned>(mValue));
    case kDouble:
        return std::get<kDouble>(mValue);
    case kString:
    case kStringRef:
        throw std::invalid_argument(
            Quoted("std::string", Text(), " can't implicitly convert to double. Use ToDouble()"));
    case kColour:
        break;
    }
    throw std::invalid_argument(Quoted("Colour", Text(), " can't convert to double"));
}

float AttributeValue::ToFloat() const
{
    const double value = ToDouble();
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (!(value >= -kLargest && value <= kLargest))
        ThrowNoFit("a float");
    return static_cast<float>(value);
}

const std::string& AttributeValue::ToString() const
{
    if (GetIndex() == kString)
        return std::get<kString>(mValue);
    if (GetIndex() == kStringRef)
        return *std::get<kStringRef>(mValue);
    const char* kind = GetIndex() == kColour ? "Colour" : "Number";
    throw std::invalid_argument(Quoted(kind, Text(), " can't implicitly convert to string. Use ToString()."));
}

juce::Colour AttributeValue::ToColour() const
{
    if (GetIndex() == kColour)
        return std::get<kColour>(mValue);
    if (IsText())
        throw std::invalid_argument(Quoted("std::string", Text(), " can't implicitly convert to Colour. Use ToColour()"));
    throw std::invalid_argument(Quoted("Number", Text(), " can't convert to juce::Colour."));
}

bool AttributeValue::operator==(const AttributeValue& other) const
{
    if (IsText() || other.IsText())
        return IsText() && other.IsText() && ToString() == other.ToString();
    if (GetIndex() != other.GetIndex())
        return false;
    switch (GetIndex())
    {
    case kBool:
        return std::get<kBool>(mValue) == std::get<kBool>(other.mValue);
    case kInt:
        return std::get<kInt>(mValue) == std::get<kInt>(other.mValue);
    case kUnsigned:
        return std::get<kUnsigned>(mValue) == std::get<kUnsigned>(other.mValue);
    case kDouble:
        return std::get<kDouble>(mValue) == std::get<kDouble>(other.mValue);
    case kColour:
        return std::get<kColour>(mValue).getARGB() == std::get<kColour>(other.mValue).getARGB();
    default:
        return false;
    }
}

} // namespace Orvessa::DuzeZeroduzOze
