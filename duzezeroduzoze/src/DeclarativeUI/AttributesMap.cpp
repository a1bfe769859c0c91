#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"

#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

AttributeKind KindOfValue(const AttributeValue& value)
{
    switch (value.GetIndex())
    {
    case AttributeValue::kBool:
        return AttributeKind::Bool;
    case AttributeValue::kInt:
        return AttributeKind::Int;
    case AttributeValue::kUnsigned:
        return AttributeKind::Unsigned;
    case AttributeValue::kDouble:
        return AttributeKind::Number;
    case AttributeValue::kColour:
        return AttributeKind::Colour;
    default:
        return AttributeKind::String;
    }
}

AttributesMap::AttributesMap(std::string_view tag)
    : mTag(tag)
{
}

AttributesMap::AttributesMap(std::string_view tag, const AttributesMap& base)
    : mTag(tag)
    , mEntries(base.mEntries)
{
}

AttributesMap::Entry& AttributesMap::MakeEntry(std::string_view name)
{
    const auto found = mEntries.find(name);
    if (found != mEntries.end())
        return found.value();
    return mEntries.emplace(std::string(name), Entry {}).first.value();
}

const AttributesMap::Entry* AttributesMap::Find(std::string_view name) const
{
    const auto found = mEntries.find(name);
    return found == mEntries.end() ? nullptr : &found->second;
}

const AttributesMap::Entry& AttributesMap::GetAttribute(std::string_view name) const
{
    if (const Entry* entry = Find(name))
        return *entry;
    throw std::out_of_range("attribute " + std::string(name) + " not found.");
}

AttributesMap& AttributesMap::DefAccessors(std::string_view name, Getter getter, Setter setter,
                                           AttributeValue defaultValue, int flags, Parser parser)
{
    Entry& entry = MakeEntry(name);
    entry.kind = static_cast<int>(KindOfValue(defaultValue));
    entry.defaultValue = std::move(defaultValue);
    entry.getter = std::move(getter);
    entry.setter = std::move(setter);
    entry.parser = std::move(parser);
    entry.flags = flags;
    return *this;
}

AttributesMap& AttributesMap::DefSubMap(std::string_view prefix,
                                        std::function<AttributesHolder&(AttributesHolder&)> locate,
                                        const AttributesMap& subMap)
{
    for (const auto& [name, subEntry] : subMap.mEntries)
    {
        Entry& entry = MakeEntry(std::string(prefix) + name);
        entry.kind = subEntry.kind;
        entry.defaultValue = subEntry.defaultValue;
        entry.parser = subEntry.parser;
        entry.flags = subEntry.flags;
        entry.getter = [locate, name = name](const AttributesHolder& holder) {
            // The holder is only read; the locator takes a mutable reference to find the member.
            const AttributesHolder& sub = locate(const_cast<AttributesHolder&>(holder));
            return sub.GetAttributesMap().GetAttribute(name).getter(sub);
        };
        entry.setter = [locate, name = name](AttributesHolder& holder, const AttributeValue& value) {
            AttributesHolder& sub = locate(holder);
            sub.GetAttributesMap().GetAttribute(name).setter(sub, value);
        };
    }
    return *this;
}

AttributesMap& AttributesMap::DefImage(std::string_view name)
{
    Entry& entry = MakeEntry(name);
    entry.kind = static_cast<int>(AttributeKind::String);
    entry.defaultValue = std::string();
    entry.getter = [name = std::string(name)](const AttributesHolder& holder) -> AttributeValue {
        return dynamic_cast<const IImageAttributeTable&>(holder).GetImageAttributeValue(name);
    };
    entry.setter = [name = std::string(name)](AttributesHolder& holder, const AttributeValue& value) {
        const std::string& image = value.ToString();
        if (!image.empty())
            dynamic_cast<IImageAttributeTable&>(holder).SetImageAttribute(name, image, true);
    };
    entry.parser = nullptr;
    entry.flags = AttributeFlags::Image;
    return *this;
}

AttributesMap& AttributesMap::DefConstant(std::string_view name, AttributeValue value)
{
    Entry& entry = MakeEntry(name);
    entry.kind = static_cast<int>(KindOfValue(value));
    entry.defaultValue = value;
    entry.getter = [value](const AttributesHolder&) { return value; };
    entry.setter = [](AttributesHolder&, const AttributeValue&) {};
    entry.parser = nullptr;
    entry.flags = AttributeFlags::ReadOnly | AttributeFlags::NotCopied;
    return *this;
}

void CopyAttributes(AttributesHolder& target, const AttributesHolder& source)
{
    const AttributesMap& targetMap = target.GetAttributesMap();
    const AttributesMap& sourceMap = source.GetAttributesMap();
    for (const auto& [name, entry] : targetMap.GetEntries())
    {
        if ((entry.flags & AttributeFlags::NotCopied) != 0)
            continue;
        const AttributesMap::Entry* sourceEntry = &entry;
        if (&sourceMap != &targetMap)
        {
            sourceEntry = sourceMap.Find(name);
            if (sourceEntry == nullptr || sourceEntry->kind != entry.kind)
                continue;
        }
        const AttributeValue value = sourceEntry->getter(source);
        if (!(value == entry.getter(target)))
            entry.setter(target, value);
    }
}

} // namespace Orvessa::DuzeZeroduzOze
