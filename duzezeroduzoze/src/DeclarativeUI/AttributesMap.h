#pragma once
// The per-class table of named attributes of editor components and drawables: for each name its
// kind, default, getter, setter, optional parser and flags, so that generic code can read and
// write any attribute of any object by name.

#include "duzezeroduzoze/src/DeclarativeUI/AttributeValue.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <tsl/robin_map.h>

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace Orvessa::DuzeZeroduzOze {

class AttributesMap;

// The base through which every accessor reaches the object it works on.
class AttributesHolder
{
public:
    virtual ~AttributesHolder() = default;
    virtual const AttributesMap& GetAttributesMap() const = 0;
};

// What an image attribute needs of its component: its table of image names.
class IImageAttributeTable
{
public:
    virtual ~IImageAttributeTable() = default;
    // The stored image name of an attribute, empty when none.
    virtual std::string GetImageAttributeValue(std::string_view attribute) const = 0;
    // Empty: nothing stored; "NO_IMAGE": stored as is; else stored when the image manager finds it.
    virtual bool SetImageAttribute(const std::string& attribute, const std::string& image, bool flag) = 0;
};

enum class AttributeKind : int
{
    Bool = 0,
    Int = 1,
    Unsigned = 2,
    Number = 3,
    String = 4,
    Colour = 5,
};

namespace AttributeFlags {
constexpr int ReadOnly = 1;
constexpr int NotCopied = 2;
constexpr int Image = 4;
} // namespace AttributeFlags

struct member_function_pointer_tag
{
};
struct classic_function_tag
{
};

// True for parse functions taking the value text and the context text.
template <typename F>
constexpr bool use_two_strings = std::is_invocable_v<F, const std::string&, const std::string&>;

// The attribute kind that goes with a C++ type.
template <typename T>
constexpr AttributeKind KindOf()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return AttributeKind::Bool;
    else if constexpr (std::is_enum_v<U>)
        return std::is_signed_v<std::underlying_type_t<U>> ? AttributeKind::Int : AttributeKind::Unsigned;
    else if constexpr (std::is_integral_v<U>)
        return std::is_signed_v<U> ? AttributeKind::Int : AttributeKind::Unsigned;
    else if constexpr (std::is_floating_point_v<U>)
        return AttributeKind::Number;
    else if constexpr (std::is_same_v<U, juce::Colour>)
        return AttributeKind::Colour;
    else
        return AttributeKind::String;
}

// The kind of a value, from its alternative.
AttributeKind KindOfValue(const AttributeValue& value);

class AttributesMap
{
public:
    using Getter = std::function<AttributeValue(const AttributesHolder&)>;
    using Setter = std::function<void(AttributesHolder&, const AttributeValue&)>;
    using Parser = std::function<AttributeValue(const std::string&, const std::string&)>;

    struct Entry
    {
        int kind = 0;
        AttributeValue defaultValue = false;
        Getter getter;
        Setter setter;
        Parser parser;
        int flags = 0;
    };

    using Table = tsl::robin_map<std::string, Entry, TransparentStringHash, std::equal_to<>>;

    explicit AttributesMap(std::string_view tag);
    // Starts with a copy of every entry of `base`: how a class inherits its base class's table.
    AttributesMap(std::string_view tag, const AttributesMap& base);

    const std::string& GetTag() const { return mTag; }
    const Table& GetEntries() const { return mEntries; }

    // The entry of that name, created empty when missing: every definition goes through it.
    Entry& MakeEntry(std::string_view name);
    // Null when the name is not in the table; allocates nothing.
    const Entry* Find(std::string_view name) const;
    // Throws std::out_of_range "attribute " + name + " not found." for a missing name.
    const Entry& GetAttribute(std::string_view name) const;

    // Converts the holder to the class that owns an accessor: our classes by their fixed
    // AttributesHolder base, others (juce::Component) by a verified cross-cast (std::bad_cast).
    template <typename T>
    static T& Cast(AttributesHolder& holder)
    {
        if constexpr (std::is_base_of_v<AttributesHolder, T>)
            return static_cast<T&>(holder);
        else
            return dynamic_cast<T&>(holder);
    }
    template <typename T>
    static const T& Cast(const AttributesHolder& holder)
    {
        if constexpr (std::is_base_of_v<AttributesHolder, T>)
            return static_cast<const T&>(holder);
        else
            return dynamic_cast<const T&>(holder);
    }

    // ---- Wrapping accessors -------------------------------------------------------------------

    template <typename T, typename R>
    static Getter WrapGetter(member_function_pointer_tag, R (T::*get)() const)
    {
        return [get](const AttributesHolder& holder) { return ToValue((Cast<T>(holder).*get)()); };
    }
    template <typename T, typename R>
    static Getter WrapGetter(member_function_pointer_tag, R (T::*get)() const noexcept)
    {
        return [get](const AttributesHolder& holder) { return ToValue((Cast<T>(holder).*get)()); };
    }
    template <typename T, typename F>
    static Getter WrapGetter(classic_function_tag, F get)
    {
        return [get](const AttributesHolder& holder) { return ToValue(get(Cast<T>(holder))); };
    }

    template <typename T, typename A>
    static Setter WrapSetter(member_function_pointer_tag, void (T::*set)(A))
    {
        return [set](AttributesHolder& holder, const AttributeValue& value) {
            (Cast<T>(holder).*set)(FromValue<A>(value));
        };
    }
    template <typename T, typename A, typename F>
    static Setter WrapSetter(classic_function_tag, F set)
    {
        return [set](AttributesHolder& holder, const AttributeValue& value) { set(Cast<T>(holder), FromValue<A>(value)); };
    }

    template <typename F>
    static Parser WrapParser(F parse)
    {
        return [parse](const std::string& text, const std::string& context) -> AttributeValue {
            if constexpr (use_two_strings<F>)
                return ToValue(parse(text, context));
            else
                return ToValue(parse(text));
        };
    }

    // ---- Definitions (each returns the map, so that definitions chain) -------------------------

    // An entry bound to a data member; the setter converts, skips an equal value (and a NaN) and
    // repaints the object when it stores.
    template <typename T, typename M, typename D>
    AttributesMap& DefReadWrite(std::string_view name, M T::*member, D defaultValue)
    {
        Entry& entry = MakeEntry(name);
        entry.kind = static_cast<int>(KindOf<M>());
        entry.defaultValue = ToValue(static_cast<M>(defaultValue));
        entry.getter = [member](const AttributesHolder& holder) -> AttributeValue {
            const M& value = Cast<T>(holder).*member;
            if constexpr (std::is_same_v<M, std::string>)
                return AttributeValue::Reference(value);
            else
                return ToValue(value);
        };
        entry.setter = [member](AttributesHolder& holder, const AttributeValue& value) {
            M converted = FromValue<M>(value);
            T& object = Cast<T>(holder);
            M& stored = object.*member;
            if constexpr (std::is_floating_point_v<M>)
            {
                // An unordered comparison (a NaN) counts as unchanged: a NaN is never stored.
                if (!(converted < stored || converted > stored))
                    return;
            }
            else if (stored == converted)
                return;
            stored = std::move(converted);
            RepaintOwner(object);
        };
        entry.parser = nullptr;
        entry.flags = 0;
        return *this;
    }
    template <typename T, typename M, typename D, typename P>
    AttributesMap& DefReadWrite(std::string_view name, M T::*member, D defaultValue, P parse)
    {
        DefReadWrite(name, member, defaultValue);
        MakeEntry(name).parser = WrapParser(parse);
        return *this;
    }

    // An entry from a getter and a setter; the kind follows the default value.
    AttributesMap& DefAccessors(std::string_view name, Getter getter, Setter setter, AttributeValue defaultValue,
                                int flags = 0, Parser parser = nullptr);

    // Every entry of `subMap` again under prefix + name, acting on the sub-object that `locate`
    // finds inside the holder; the entry is looked up in the sub-object's own table at each call.
    AttributesMap& DefSubMap(std::string_view prefix, std::function<AttributesHolder&(AttributesHolder&)> locate,
                             const AttributesMap& subMap);
    template <typename T, typename S>
    AttributesMap& DefSubMap(std::string_view prefix, S T::*member, const AttributesMap& subMap)
    {
        return DefSubMap(prefix,
                         [member](AttributesHolder& holder) -> AttributesHolder& { return Cast<T>(holder).*member; },
                         subMap);
    }

    // An image attribute: string kind, flag Image, kept in the component's table of image names.
    AttributesMap& DefImage(std::string_view name);
    // A constant: read-only and not copied; the setter does nothing.
    AttributesMap& DefConstant(std::string_view name, AttributeValue value);

    // ---- Value conversions used by the wrappers ------------------------------------------------

    template <typename R>
    static AttributeValue ToValue(R&& result)
    {
        using U = std::remove_cvref_t<R>;
        if constexpr (std::is_same_v<U, AttributeValue>)
            return std::forward<R>(result);
        else if constexpr (std::is_same_v<U, std::string> && std::is_lvalue_reference_v<R>
                           && std::is_const_v<std::remove_reference_t<R>>)
            return AttributeValue::Reference(result);
        else if constexpr (std::is_same_v<U, std::string_view>)
            return AttributeValue(std::string(result));
        else
            return AttributeValue(static_cast<U>(result));
    }

    template <typename A>
    static decltype(auto) FromValue(const AttributeValue& value)
    {
        using U = std::remove_cvref_t<A>;
        if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>)
            return static_cast<U>(value.ToString());
        else
            return value.As<U>();
    }

private:
    template <typename T>
    static void RepaintOwner(T& object)
    {
        if constexpr (requires(T& t) { t.RepaintPaintedArea(); })
            object.RepaintPaintedArea();
        else if constexpr (std::is_base_of_v<juce::Component, T>)
            object.repaint();
    }

    std::string mTag;
    Table mEntries;
};

// Copies every attribute the two holders share (same name, same kind, not flagged NotCopied)
// from `source` to `target`, calling a setter only where the values differ.
void CopyAttributes(AttributesHolder& target, const AttributesHolder& source);

} // namespace Orvessa::DuzeZeroduzOze
