#include "duzezeroduzoze/src/DeclarativeUI/AttributeSlots.h"

#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/DeclarativeUI/EditorNames.h"

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

constexpr bool IsCapital(char c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr char Lower(char c)
{
    return IsCapital(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// What one slot needs to write its component: the holder, its title for messages, the slot name.
struct SlotTarget
{
    AttributesHolder* holder;
    AttributeSlots::TitleGetter title;
    std::string slot;

    // Writes through the setter; a value the attribute refuses is logged and the old value stays.
    void Write(const AttributesMap::Entry& entry, std::string_view attribute, const AttributeValue& value) const
    {
        try
        {
            entry.setter(*holder, value);
        }
        catch (const std::exception& error)
        {
            CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kError, "Slot ", slot, ": attribute '", attribute,
                                            "' of component ", title(), " keeps its value: ", error.what());
        }
    }

    AttributeValue Colour(const std::string& text, std::string_view attribute) const
    {
        juce::Colour colour;
        if (!AttributeSlots::ParseColour(text, colour))
            CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kWarning, "Slot ", slot, ": colour '", text,
                                            "' for attribute '", attribute, "' of component ", title(),
                                            " holds no hexadecimal number: transparent white is set");
        return colour;
    }

    // The entry a generic slot names, or null after logging why it cannot be written.
    const AttributesMap::Entry* Writable(const std::string& attribute) const
    {
        const AttributesMap::Entry* entry = holder->GetAttributesMap().Find(attribute);
        const char* problem = entry == nullptr ? "' not found in component "
                              : (entry->flags & AttributeFlags::ReadOnly) != 0 ? "' is read only in component "
                                                                               : nullptr;
        if (problem == nullptr)
            return entry;
        CLog::GetInstance()->LogMessage(kGuiCategory, CLog::kError, "Slot ", slot, ": attribute '", attribute, problem,
                                        title());
        return nullptr;
    }
};

bool RegisterGeneric(Slots& slots, const SlotTarget& target)
{
    const std::string& name = target.slot;
    if (name == "SetAttributeInt")
        slots.RegisterSlot<void(const std::string&, int)>(name, [target](const std::string& attribute, int value) {
            if (const auto* entry = target.Writable(attribute))
                target.Write(*entry, attribute, AttributeValue(static_cast<int64_t>(value)));
        });
    else if (name == "SetAttributeDouble")
        slots.RegisterSlot<void(const std::string&, double)>(name, [target](const std::string& attribute, double value) {
            if (const auto* entry = target.Writable(attribute))
                target.Write(*entry, attribute, AttributeValue(value));
        });
    else if (name == "SetAttributeStr")
        slots.RegisterSlot<void(const std::string&, const std::string&)>(
            name, [target](const std::string& attribute, const std::string& value) {
                if (const auto* entry = target.Writable(attribute))
                    target.Write(*entry, attribute, AttributeValue::Reference(value));
            });
    else if (name == "SetAttributeColor")
        slots.RegisterSlot<void(const std::string&, const std::string&)>(
            name, [target](const std::string& attribute, const std::string& value) {
                if (const auto* entry = target.Writable(attribute))
                    target.Write(*entry, attribute, target.Colour(value, attribute));
            });
    else
        return false;
    return true;
}

} // namespace

std::string AttributeSlots::AttributeName(std::string_view camelCase)
{
    std::string name;
    name.reserve(camelCase.size() + 4);
    for (std::size_t i = 0; i < camelCase.size(); ++i)
    {
        const char c = camelCase[i];
        if (i > 0 && IsCapital(c)
            && (!IsCapital(camelCase[i - 1]) || (i + 1 < camelCase.size() && !IsCapital(camelCase[i + 1]))))
            name += '-';
        name += Lower(c);
    }
    return name;
}

bool AttributeSlots::ParseColour(const std::string& text, juce::Colour& colour)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long argb = std::strtoull(text.c_str(), &end, 16);
    if (end == text.c_str() || errno == ERANGE)
    {
        colour = EditorNames::kUnsetColour;
        return false;
    }
    colour = juce::Colour(static_cast<juce::uint32>(argb & 0xFFFFFFFFu));
    return true;
}

bool AttributeSlots::Register(Slots& slots, AttributesHolder& holder, const TitleGetter& title, std::string_view name)
{
    SlotTarget target { &holder, title, std::string(name) };
    if (RegisterGeneric(slots, target))
        return true;
    if (name.size() < 4 || !name.starts_with("Set"))
        return false;
    const std::string attribute = AttributeName(name.substr(3));
    const AttributesMap::Entry* entry = holder.GetAttributesMap().Find(attribute);
    if (entry == nullptr || (entry->flags & AttributeFlags::ReadOnly) != 0)
    {
        const bool missing = entry == nullptr;
        CLog::GetInstance()->LogMessage(kGuiCategory, missing ? CLog::kWarning : CLog::kError, "Slot ", name,
                                        ": attribute '", attribute,
                                        missing ? "' not found in component '" : "' is read only in component '",
                                        title(), "'");
        return false;
    }
    // Class maps live until exit, so the slot keeps the entry itself and looks nothing up again.
    switch (static_cast<AttributeKind>(entry->kind))
    {
    case AttributeKind::Bool:
    case AttributeKind::Int:
    case AttributeKind::Unsigned:
        slots.RegisterSlot<void(int)>(name, [target, entry, attribute](int value) {
            target.Write(*entry, attribute, AttributeValue(static_cast<int64_t>(value)));
        });
        break;
    case AttributeKind::Number:
        slots.RegisterSlot<void(double)>(name, [target, entry, attribute](double value) {
            target.Write(*entry, attribute, AttributeValue(value));
        });
        break;
    case AttributeKind::Colour:
        slots.RegisterSlot<void(const std::string&)>(name, [target, entry, attribute](const std::string& value) {
            target.Write(*entry, attribute, target.Colour(value, attribute));
        });
        break;
    default:
        slots.RegisterSlot<void(const std::string&)>(name, [target, entry, attribute](const std::string& value) {
            target.Write(*entry, attribute, AttributeValue::Reference(value));
        });
        break;
    }
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
