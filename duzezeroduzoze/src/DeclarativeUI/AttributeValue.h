#pragma once
// The value of one named attribute of an editor component or drawable: a boolean, an integer,
// a double, a text (owned or referenced) or a colour, with strict, range-checked conversions.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace Orvessa::DuzeZeroduzOze {

class AttributeValue
{
public:
    enum Index : std::size_t
    {
        kBool = 0,
        kInt = 1,
        kUnsigned = 2,
        kDouble = 3,
        kString = 4,
        kStringRef = 5,
        kColour = 6,
    };

    AttributeValue(bool value) : mValue(std::in_place_index<kBool>, value) {}
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_signed_v<T>)
    AttributeValue(T value) : mValue(std::in_place_index<kInt>, static_cast<int64_t>(value))
    {
    }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && std::is_unsigned_v<T>)
    AttributeValue(T value) : mValue(std::in_place_index<kUnsigned>, static_cast<uint64_t>(value))
    {
    }
    template <typename T>
        requires std::is_enum_v<T>
    AttributeValue(T value) : AttributeValue(static_cast<std::underlying_type_t<T>>(value))
    {
    }
    AttributeValue(float value) : mValue(std::in_place_index<kDouble>, static_cast<double>(value)) {}
    AttributeValue(double value) : mValue(std::in_place_index<kDouble>, value) {}
    AttributeValue(std::string value) : mValue(std::in_place_index<kString>, std::move(value)) {}
    AttributeValue(const char* value) : mValue(std::in_place_index<kString>, std::string(value)) {}
    AttributeValue(juce::Colour value) : mValue(std::in_place_index<kColour>, value) {}

    // A value that refers to a string owned elsewhere, which must outlive it.
    static AttributeValue Reference(const std::string& text);

    Index GetIndex() const { return static_cast<Index>(mValue.index()); }
    bool IsText() const { return GetIndex() == kString || GetIndex() == kStringRef; }

    // Strict conversions: std::invalid_argument for a kind that cannot convert, std::out_of_range
    // for a number that does not fit. No conversion parses text.
    bool ToBool() const;
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    int ToInt() const;
    unsigned ToUnsigned() const;
    double ToDouble() const;
    float ToFloat() const;
    const std::string& ToString() const;
    std::string_view ToStringView() const { return ToString(); }
    juce::Colour ToColour() const;

    // The value as messages quote it: 0/1, decimal, six decimals, AARRGGBB or the text itself.
    std::string Text() const;

    // Equal kinds (owned and referenced text count as one) and equal values.
    bool operator==(const AttributeValue& other) const;

    // The value converted to T by the conversion of T.
    template <typename T>
    T As() const
    {
        if constexpr (std::is_same_v<T, bool>)
            return ToBool();
        else if constexpr (std::is_enum_v<T>)
            return static_cast<T>(As<std::underlying_type_t<T>>());
        else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, long long>)
            return static_cast<T>(ToInt64());
        else if constexpr (std::is_same_v<T, uint64_t> || std::is_same_v<T, unsigned long long>)
            return static_cast<T>(ToUInt64());
        else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
            return static_cast<T>(ToInt());
        else if constexpr (std::is_integral_v<T>)
            return static_cast<T>(ToUnsigned());
        else if constexpr (std::is_same_v<T, float>)
            return ToFloat();
        else if constexpr (std::is_same_v<T, double>)
            return ToDouble();
        else if constexpr (std::is_same_v<T, juce::Colour>)
            return ToColour();
        else
            return T(ToString());
    }

private:
    struct RefTag
    {
    };
    AttributeValue(RefTag, const std::string* text) : mValue(std::in_place_index<kStringRef>, text) {}

    [[noreturn]] void ThrowNoFit(const char* target) const;

    std::variant<bool, int64_t, uint64_t, double, std::string, const std::string*, juce::Colour> mValue;
};

} // namespace Orvessa::DuzeZeroduzOze
