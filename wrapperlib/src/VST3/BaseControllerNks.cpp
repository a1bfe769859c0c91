#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace Orvessa::WrapperLib {

namespace {

constexpr const char* kBlanks = " \t\n\v\f\r";
constexpr int32_t kMidiCCHelperFlagsOnly = HostFlags::kMidiCCHelper;

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// "Osc 2" gives "Osc"; a text without trailing digits, or of digits only, gives nothing.
std::string WithoutTrailingDigits(const std::string& text)
{
    size_t end = text.size();
    while (end > 0 && IsAsciiDigit(text[end - 1]))
        --end;
    if (end == text.size() || end == 0)
        return {};
    return text.substr(0, end);
}

template <typename Item>
Item& FindOrInsert(std::vector<Item>& items, const std::string& name, const char* firstName)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const Item& item) { return item.mName == name; });
    if (found != items.end())
        return *found;
    Item item;
    item.mName = name;
    if (name == firstName)
        return *items.insert(items.begin(), std::move(item));
    return items.emplace_back(std::move(item));
}

void WriteLine(std::ofstream& file, const std::string& line)
{
    file << line << '\n';
    file.flush();
}

} // namespace

std::string StripParamPrefix(const std::string& text, const std::string& prefix)
{
    if (text.compare(0, prefix.size(), prefix) != 0)
        return text;
    const std::string rest = text.substr(prefix.size());
    const size_t first = rest.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return text;
    const size_t last = rest.find_last_not_of(kBlanks);
    std::string trimmed = rest.substr(first, last - first + 1);
    return IsAsciiDigit(trimmed.front()) ? text : trimmed;
}

std::vector<ParamSection> BaseController::BuildParamSectionTree()
{
    std::vector<ParamSection> sections;
    const int32_t count = parameters.getParameterCount();
    for (int32_t index = 0; index < count; ++index)
    {
        const ParamDescriptor& descriptor = GetParamDescriptor(static_cast<uint32_t>(index));
        if (descriptor.mVst3Flags == kMidiCCHelperFlagsOnly
            || (descriptor.mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset)) == 0)
            continue;
        const std::string section = descriptor.mParentGroup.empty() ? "Master" : descriptor.mParentGroup;
        std::string group = descriptor.mGroup.empty() ? "Main" : descriptor.mGroup;
        const std::string stripped = WithoutTrailingDigits(section);

        std::string name = StripParamPrefix(descriptor.mName, section + " " + group);
        if (!stripped.empty())
            name = StripParamPrefix(name, stripped + " " + group);
        name = StripParamPrefix(name, group);
        name = StripParamPrefix(name, section);
        if (!stripped.empty())
            name = StripParamPrefix(name, stripped);
        group = StripParamPrefix(group, section);

        ParamSection& into = FindOrInsert(sections, section, "Master");
        FindOrInsert(into.mGroups, group, "Main").mParams.push_back({ index, std::move(name) });
    }
    return sections;
}

const std::map<int32_t, uint32_t>* BaseController::FindMidiConfiguration(const std::string& /*name*/)
{
    // MIDI learn keeps the configurations; without it there are none.
    return nullptr;
}

std::vector<NksPerformanceEntry> BaseController::BuildNksPerformanceList()
{
    std::vector<NksPerformanceEntry> list;
    const std::map<int32_t, uint32_t>* configuration = FindMidiConfiguration(kNksPerformanceConfiguration);
    if (configuration == nullptr)
        return list;
    for (const int32_t controller : kNksPerformanceControllers)
    {
        if (list.size() >= kNksPerformanceSize)
            break;
        const auto assigned = configuration->find(controller);
        if (assigned == configuration->end())
            continue;
        const ParamDescriptor& descriptor = GetParamDescriptor(assigned->second);
        list.push_back({ assigned->second, descriptor.mShortDisplayName.empty() ? descriptor.mDisplayName
                                                                                : descriptor.mShortDisplayName });
    }
    return list;
}

void BaseController::ExportNKSInfo()
{
    const std::string home = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getFullPathName().toStdString();
    const std::string path = home + "/Desktop/" + "/"
        + GetInstrumentBaseName(static_cast<int32_t>(GetSlotInstrumentId(0))) + "_NKS2.txt";
    juce::PopupMenu root;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (file.is_open())
    {
        int item = 1;
        WriteLine(file, "# PERFORMANCE");
        juce::PopupMenu performance;
        for (const NksPerformanceEntry& entry : BuildNksPerformanceList())
        {
            WriteLine(file, "--- " + std::to_string(entry.mParamId) + " " + entry.mLabel);
            performance.addItem(item++, juce::String::fromUTF8(entry.mLabel.c_str()));
        }
        root.addSubMenu("Performance", performance);

        WriteLine(file, "# GROUPS");
        for (const ParamSection& section : BuildParamSectionTree())
        {
            WriteLine(file, "# " + section.mName);
            juce::PopupMenu sectionMenu;
            const bool groupMenus = section.mGroups.size() > 1;
            for (const ParamGroup& group : section.mGroups)
            {
                WriteLine(file, "=== " + group.mName);
                juce::PopupMenu groupMenu;
                juce::PopupMenu& into = groupMenus ? groupMenu : sectionMenu;
                for (const ParamEntry& entry : group.mParams)
                {
                    WriteLine(file, "----- " + std::to_string(entry.mIndex) + " " + entry.mName);
                    into.addItem(item++, juce::String::fromUTF8(entry.mName.c_str()));
                }
                if (groupMenus)
                    sectionMenu.addSubMenu(juce::String::fromUTF8(group.mName.c_str()), groupMenu);
            }
            root.addSubMenu(juce::String::fromUTF8(section.mName.c_str()), sectionMenu);
        }
    }
    ShowNksMenu(std::move(root));
}

void BaseController::ShowNksMenu(juce::PopupMenu menu)
{
    // Modal loops are not allowed in a plug-in: the menu shows and the export returns at once.
    menu.showMenuAsync(juce::PopupMenu::Options());
}

} // namespace Orvessa::WrapperLib
