#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/ItemList.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

namespace Orvessa::WrapperLib {

using LogText::Log;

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

bool ShownOnPages(const ParamDescriptor& descriptor)
{
    return descriptor.mVst3Flags != kMidiCCHelperFlagsOnly
        && (descriptor.mFlags & (ParamFlags::kSavedInState | ParamFlags::kSavedInPreset)) != 0;
}

std::string Lowered(const std::string& text)
{
    std::string lowered = text;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered;
}

bool Has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// "Chorus On/Off" is shown as "Chorus"; "On/Off" alone stays.
std::string WithoutOnOff(const std::string& name)
{
    const size_t at = Lowered(name).find("on/off");
    if (at == std::string::npos)
        return name;
    std::string before = Trimmed(name.substr(0, at));
    return before.empty() ? name : before;
}

// The icon of a waveform item; empty for an on/off item, which has none.
std::string WaveIcon(const std::string& item)
{
    const std::string text = Lowered(item);
    if (text == "on" || text == "off")
        return {};
    if (Has(text, "rand"))
        return "Rand";
    if (Has(text, "noise"))
        return "noise";
    if (Has(text, "square"))
        return "square";
    if (Has(text, "saw"))
        return Has(text, "up") ? "saw" : Has(text, "down") ? "saw2" : "saw3";
    if (Has(text, "sine"))
        return "sine";
    if (Has(text, "tri"))
        return "triangle";
    if (Has(text, "s & h") || Has(text, "s&h") || Has(text, "snh"))
        return "S&H";
    return "default";
}

std::optional<nks::NKSParameterInfo> ControlKind(const ParamDescriptor& d)
{
    const float low = d.mMapping.mMin;
    if (low < 0.0f && d.mMapping.mMax == -low)
        return nks::NKSParameterInfo { 1, 0, 0, {} };
    if (Has(Lowered(d.mDisplayName), "on/off") && !d.mDiscrete)
        return nks::NKSParameterInfo { 2, 0, 2, { "Off", "On" } };
    const std::string name = Lowered(d.mName);
    if (!d.mDiscrete || d.mItems == nullptr || d.mItems->mTexts.size() <= 2 || !(Has(name, "wave") || Has(name, "shape")))
        return std::nullopt;
    std::vector<std::string> icons;
    for (const std::string& item : d.mItems->mTexts)
    {
        std::string icon = WaveIcon(item);
        if (icon.empty())
            return std::nullopt;
        icons.push_back(std::move(icon));
    }
    const auto count = static_cast<uint32_t>(icons.size());
    return nks::NKSParameterInfo { 3, 6, count, std::move(icons) };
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
        if (!ShownOnPages(descriptor))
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

nks::NKSMetadata BaseController::BuildNKSMetadata()
{
    nks::NKSMetadata metadata;
    nks::NKSNavigationSection& performance = metadata.mPerformance.emplace_back();
    performance.mName = "Main";
    for (NksPerformanceEntry& entry : BuildNksPerformanceList())
    {
        Log("parameters", CLog::kInfo, "[NKS] Performance: ", entry.mLabel);
        performance.mEntries.emplace_back(static_cast<int32_t>(entry.mParamId), std::move(entry.mLabel));
    }

    for (const ParamSection& treeSection : BuildParamSectionTree())
    {
        nks::NKSNavigationGroup& group = metadata.mGroups.emplace_back();
        group.mName = treeSection.mName;
        for (const ParamGroup& treeGroup : treeSection.mGroups)
        {
            nks::NKSNavigationSection& section = group.mSections.emplace_back();
            section.mName = treeGroup.mName;
            for (const ParamEntry& entry : treeGroup.mParams)
            {
                std::string shown = WithoutOnOff(entry.mName);
                Log("parameters", CLog::kInfo, "[NKS] Group: ", treeSection.mName, " Section:", treeGroup.mName,
                    " Parameter:", shown);
                section.mEntries.emplace_back(entry.mIndex, std::move(shown));
            }
        }
    }

    const int32_t count = parameters.getParameterCount();
    for (int32_t index = 0; index < count; ++index)
    {
        const ParamDescriptor& descriptor = GetParamDescriptor(static_cast<uint32_t>(index));
        if (!ShownOnPages(descriptor))
            continue;
        if (std::optional<nks::NKSParameterInfo> info = ControlKind(descriptor))
            metadata.mParameterInfos.emplace(index, std::move(*info));
    }
    return metadata;
}

Steinberg::int32 BaseController::EncodeNKSMetadata(const nks::NKSMetadata& metadata, std::string& bytes)
{
    return nks::WriteNKSMetadata(metadata, bytes);
}

Steinberg::int32 PLUGIN_API BaseController::GetNKSMetadata(Steinberg::IBStream* stream)
{
    if (stream == nullptr)
        return 1;
    try
    {
        std::string bytes;
        if (EncodeNKSMetadata(BuildNKSMetadata(), bytes) != 0)
        {
            Log("parameters", CLog::kError, "[NKS] Failed to write");
            return 1;
        }
        // A host stream that takes less than everything leaves the host with damaged metadata.
        Steinberg::int32 written = 0;
        const auto size = static_cast<Steinberg::int32>(bytes.size());
        if (stream->write(bytes.data(), size, &written) != Steinberg::kResultOk || written != size)
        {
            Log("parameters", CLog::kError, "[NKS] Failed to write ", size, " bytes of metadata, the stream took ",
                written);
            return 1;
        }
        return 0;
    }
    catch (const std::exception& error)
    {
        Log("parameters", CLog::kError, "[NKS] Failed to write: ", error.what());
        return 1;
    }
}

bool PLUGIN_API BaseController::AnswerNKSHostQuery(Steinberg::int32 query, Steinberg::int32 value,
                                                   Steinberg::int32& answer)
{
    // The answer is one int32: a reply of another size must not run past it.
    return mNksHostNotifier.HandleVendorSpecific(query, value, &answer, sizeof answer) != 0;
}

void BaseController::TakeNKSHostExtension(Steinberg::FUnknown* context)
{
    DropNKSHostExtension();
    if (context == nullptr || IsWrapperHost())
        return;
    nks::INKSHostExtension* extension = nullptr;
    if (context->queryInterface(nks::INKSHostExtension::iid, reinterpret_cast<void**>(&extension))
            != Steinberg::kResultOk
        || extension == nullptr)
        return;
    // queryInterface handed over one reference, which the pointer now owns.
    mNksHostExtension = Steinberg::IPtr<nks::INKSHostExtension>(extension, false);
    mNksHostNotifier.SetVst3HostExtension(extension);
}

void BaseController::DropNKSHostExtension()
{
    mNksHostNotifier.SetVst3HostExtension(nullptr);
    mNksHostExtension = nullptr;
}

} // namespace Orvessa::WrapperLib
