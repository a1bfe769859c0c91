// ContentLoader: the "vst" and "internal" elements with the parameters the loader adds around
// them, and the mandatory-parameter check that ends a read.

#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"

#include "basictools/logging/CLog.h"
#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/resources/Resources.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/HostKinds.h"

#include <array>
#include <sstream>

namespace Orvessa::WrapperLib {

namespace {

using namespace ParamFlags;

template <typename... Args>
void Log(int level, const Args&... args)
{
    CLog::GetInstance()->LogMessage("description", level, args...);
}

// The VST3 controller parameters and the MIDI controller each stands for.
constexpr std::array<std::pair<std::string_view, uint32_t>, 14> kVst3Controllers = { {
    { "VST3_PitchBend", 129 }, { "VST3_AfterTouch", 128 }, { "VST3_CtrlSustainOnOff", 64 },
    { "VST3_CtrlSustenutoOnOff", 66 }, { "VST3_CtrlSoftPedalOnOff", 67 }, { "VST3_CtrlExpression", 11 },
    { "VST3_CtrlModWheel", 1 }, { "VST3_CtrlBreath", 2 }, { "VST3_CtrlAllNotesOff", 123 },
    { "VST3_CtrlAllSoundsOff", 120 }, { "VST3_CtrlOmniModeOff", 124 }, { "VST3_CtrlOmniModeOn", 125 },
    { "VST3_CtrlPolyModeOnOff", 126 }, { "VST3_CtrlPolyModeOn", 127 } } };

// Registered for every channel at once.
constexpr uint32_t kAnyChannel = 0xFFFFFFFFu;

struct SReservedVst
{
    const char* name;
    const char* displayName;
    bool midiAssignable;
};

ParamDescriptor Reserved(const std::string& name, uint64_t flags, float defaultValue, int32_t hostFlags)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mFlags = flags;
    d.mDefaultValue.SetFloat(defaultValue);
    d.mVst3Flags = hostFlags;
    d.mTransmissionMode = kNotTransmitted;
    return d;
}

ParamDescriptor ReservedData(const std::string& name, uint64_t flags, const void* bytes, std::size_t size)
{
    ParamDescriptor d = Reserved(name, flags, 0.0f, 0);
    d.mDefaultValue.SetData(bytes, size);
    return d;
}

void ToEngine(ParamDescriptor& d, int32_t processorId)
{
    d.mTransmissionMode = kTransmittedToProcessor;
    d.mProcessorId = processorId;
    d.mProcessorParamName = d.mName;
}

ItemList* Items(ParameterDescriptors& descriptors, const std::vector<std::string>& texts)
{
    ItemList* list = descriptors.AddItemList();
    list->mTexts = texts;
    list->mValues.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        list->mValues.push_back(static_cast<int32_t>(i));
    return list;
}

std::vector<std::string> Numbered(std::string first, int from, int to)
{
    std::vector<std::string> texts;
    if (!first.empty())
        texts.push_back(std::move(first));
    for (int i = from; i <= to; ++i)
        texts.push_back(std::to_string(i));
    return texts;
}

void Discrete(ParamDescriptor& d, ItemList* items)
{
    d.mDiscrete = true;
    d.mItems = items;
}

} // namespace

int32_t ContentLoader::MainProcessorId() const
{
    ProcessorDescriptor main = ProcessorDescriptors::GetInstance()->FindByInstanceName(mMainProcessorName);
    if (main.mProcessorId < 0)
        Log(CLog::kError, "ProcessorDescriptors: processor not found: ", mMainProcessorName);
    if (main.mInstanceName.empty())
        ORV_THROW("No main processor !");
    return main.mProcessorId;
}

void ContentLoader::InitVstReservedParams(const XmlNode& root)
{
    const XmlNode* vst = root.first_node("vst");
    RequireNode(vst, __FILE__, __LINE__, "vst");
    if (vst->next_sibling("vst") != nullptr)
        ORV_THROW("Only one vst node is allowed");
    const XmlNode* internal = root.first_node("internal");
    RequireNode(internal, __FILE__, __LINE__, "internal");
    if (internal->next_sibling("internal") != nullptr)
        ORV_THROW("Only one internal node is allowed");

    ParameterDescriptors& descriptors = *mParameterDescriptors;
    std::unique_ptr<ParametersParsingHelper> helper = CreateParametersParsingHelper(
        &descriptors, true, mFullMode, mAllowAssignableInternalParam, mMidiAssignableByDefault);
    helper->mMainProcessorName = mMainProcessorName;
    helper->mHostName = mHostName;

    const uint32_t vstCount = CountParamsTags(*vst, helper->mCounts, mPredefinedInfo);
    const uint32_t internalCount = CountParamsTags(*internal, helper->mCounts, mPredefinedInfo);
    descriptors.Reserve(vstCount + kReservedVstEntries + (mFullMode ? kMidiCCHelperEntries : 0),
                        internalCount + kReservedInternalEntries);
    ReadAndInsertParamsTags(*vst, mPredefinedInfo, *helper, SNamingContext {});

    if (mFullMode && CLog::GetInstance()->IsEnabled("parameters", CLog::kInfo))
    {
        std::ostringstream list;
        list << "VST Parameters:\n";
        for (std::size_t i = 0; i < descriptors.VstCount() && descriptors.VstDescriptors()[i].IsAutomatable(); ++i)
            list << i << ": " << descriptors.VstDescriptors()[i].mDisplayName << "\n";
        CLog::GetInstance()->LogMessage("parameters", CLog::kInfo, list.str());
    }
    for (const auto& [name, controller] : kVst3Controllers)
        descriptors.AddMidiChannelParams(std::string(name), controller);

    Log(CLog::kInfo, "[XML] Init Vst Reserved parameters.");
    AddReservedVstParams(*helper);
    Log(CLog::kInfo, "[XML] Init Vst Reserved parameters done.");

    helper->mVstList = false;
    helper->mAllAutomatableSoFar = true;
    ReadAndInsertParamsTags(*internal, mPredefinedInfo, *helper, SNamingContext {});
    AddInternalParams(*helper);
}

void ContentLoader::AddReservedVstParams(ParametersParsingHelper& helper)
{
    ParameterDescriptors& descriptors = *mParameterDescriptors;
    ItemList* programs = Items(descriptors, Numbered("", 0, 127));
    for (int channel = 0; channel < 16; ++channel)
    {
        ParamDescriptor d = Reserved("VST_ProgramChange_" + std::to_string(channel), kIgnoreOnLoad, 0.0f,
                                     HostFlags::kIsProgramChange);
        Discrete(d, programs);
        InsertParamDescriptor(helper, std::move(d));
    }

    const bool clavenne = CurrentFileStem(mPredefinedInfo) == "Clavenne";
    const SReservedVst rows[] = { { "Select Preset Timeout", nullptr, false },
        { "Browse Preset", "Navigate through presets", true }, { "Validate Preset", "Select Preset", true },
        { "Browse Filter", "Navigate through filters", true }, { "Validate Filter", "Add/Remove selected filter", true },
        { "Select Multi Filter", nullptr, false }, { "Clear Filters", nullptr, false },
        { "Active Filter Preset", nullptr, false }, { "Active Filter Category", nullptr, false },
        { "Browse Back", nullptr, false }, { "SendValuesToMIDIController", nullptr, false },
        { clavenne ? "Unused" : "Previous Preset", nullptr, !clavenne },
        { clavenne ? "Unused2" : "Next Preset", nullptr, !clavenne }, { "HW Controller Shift", nullptr, false },
        { "Select VantorMk2 Filter", nullptr, false }, { "Oct Minus", nullptr, false }, { "Oct Plus", nullptr, false },
        { "HardwareSaveControl", "Saves the current preset", true },
        { "HardwareUndoControl", "Undo the last action", true }, { "HardwareRedoControl", "Redo the last action", true },
        { "HardwareDisplayControl1", nullptr, false }, { "HardwareDisplayControl2", nullptr, false },
        { "HardwareDisplayControl3", nullptr, false }, { "HardwareDisplayControl4", nullptr, false },
        { "HardwareDisplayControl5", nullptr, false }, { "HardwareDisplayControl6", nullptr, false },
        { "HardwareDisplayControl7", nullptr, false }, { "HardwareDisplayControl8", nullptr, false },
        { "HardwareBackControl", nullptr, false } };
    for (std::size_t i = 0; i < std::size(rows); ++i)
    {
        const SReservedVst& row = rows[i];
        ParamDescriptor d = Reserved(row.name, kIgnoreOnLoad | (row.midiAssignable ? kMidiAssignable : 0),
                                     i < 11 ? 0.5f : 0.0f, HostFlags::kIsReadOnly);
        if (row.displayName != nullptr)
            d.mDisplayName = row.displayName;
        InsertParamDescriptor(helper, std::move(d));
    }

    const int32_t main = MainProcessorId();
    const MappingTools::PotardMappingValue bipolar
        = MappingTools::CreatePotardMapping(MappingTools::kCodeLinear, -1, -1.0f, 1.0f, 1.0f, 0.5f);
    const MappingTools::PotardMappingValue unipolar
        = MappingTools::CreatePotardMapping(MappingTools::kCodeLinear, -1, 0.0f, 1.0f, 1.0f, 0.5f);
    const auto mpe = [&](const std::string& name, const MappingTools::PotardMappingValue& mapping) {
        ParamDescriptor d = Reserved(name, kIgnoreOnLoad, 0.5f, HostFlags::kMidiCCHelper);
        d.mMapping = mapping;
        ToEngine(d, main);
        InsertParamDescriptor(helper, std::move(d));
    };
    const std::pair<const char*, uint32_t> perChannel[] = { { "MPE_PitchBend_", 129 }, { "MPE_Aftertouch_", 128 },
        { "MPE_Brightness_", 74 } };
    for (const auto& [prefix, controller] : perChannel)
    {
        for (uint32_t channel = 0; channel < 16; ++channel)
        {
            const std::string name = prefix + std::to_string(channel);
            mpe(name, controller == 129 ? bipolar : unipolar);
            descriptors.AddMpeChannelParam(name, channel, controller);
        }
    }
    mpe("MPE_GlobalBrightness", unipolar);
    descriptors.AddMpeChannelParam("MPE_GlobalBrightness", kAnyChannel, 74);
    descriptors.AddMpeChannelParam("VST3_PitchBend", kAnyChannel, 129);
    descriptors.AddMpeChannelParam("VST3_AfterTouch", kAnyChannel, 128);

    if (!mFullMode)
        return;
    descriptors.SetFirstMidiHelper(descriptors.VstCount());
    for (int channel = 1; channel <= 16; ++channel)
    {
        for (int controller = 0; controller < 130; ++controller)
        {
            ParamDescriptor d = Reserved("MIDI CC helper " + std::to_string(controller) + " [" + std::to_string(channel) + "]",
                                         0, -1.0f, HostFlags::kMidiCCHelper);
            d.mResetValue = -1.0f;
            InsertParamDescriptor(helper, std::move(d));
        }
    }
}

void ContentLoader::AddInternalParams(ParametersParsingHelper& helper)
{
    ParameterDescriptors& descriptors = *mParameterDescriptors;
    const int32_t main = MainProcessorId();
    const auto insert = [&](ParamDescriptor&& d) { InsertParamDescriptor(helper, std::move(d)); };
    // The first five may be declared by an older description; theirs is kept.
    const auto insertOnce = [&](ParamDescriptor&& d) {
        if (descriptors.FindParamId(d.mName))
        {
            Log(CLog::kWarning, "Internal parameter ", d.mName,
                " is automatically added on the ContentLoader - please remove it from the param xml file");
            return;
        }
        insert(std::move(d));
    };
    const std::vector<std::string> offOn = { "Off", "On" };

    insertOnce(Reserved("CPU", kNotSetModified, 0.0f, 0));
    ItemList* channels = Items(descriptors, Numbered("All", 1, 16));
    {
        ParamDescriptor d = Reserved("MIDI Channel", kSavedInState | kSavedInPrefFile | kNotSetModified, 0.0f, 0);
        d.mTextDescription = "Defines the instrument input MIDI channel";
        Discrete(d, channels);
        insertOnce(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("MIDI Assign", kNotSetModified | kIgnoreOnLoad, 0.0f, 0);
        d.mTextDescription = "Enables the MIDI learn mode";
        Discrete(d, Items(descriptors, offOn));
        insertOnce(std::move(d));
    }
    insertOnce(ReservedData("ParamIdMidiAssignmentChanged", kNotSetModified | kIgnoreOnLoad, nullptr, 24));
    insertOnce(Reserved("CurrentParamIdSelectedForMidiCCAssignment", kNotSetModified | kIgnoreOnLoad, -1.0f, 0));

    if (mKelmoraParams)
    {
        const int32_t none = -1;
        for (const char* prefix : { "__Mapped__", "__HW_Mapped__" })
        {
            for (int i = 0; i < 20; ++i)
            {
                ParamDescriptor d = ReservedData(prefix + std::to_string(i), kSavedInState | kSavedInPreset, &none,
                                                 sizeof(none));
                d.SetMapping(MappingFlags::kIsMappingParam, true);
                insert(std::move(d));
            }
        }
    }
    {
        ParamDescriptor d = Reserved("MIDI Controller", kIgnoreOnLoad, 0.5f, HostFlags::kIsReadOnly);
        d.mTextDescription = "Sets the MIDI Controller type for the MIDI mapping";
        Discrete(d, Items(descriptors, mMidiControllerNames.empty() ? std::vector<std::string> { "None" }
                                                                      : mMidiControllerNames));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = ReservedData("MidiControllerName", kSavedInState | kNotSetModified, nullptr, 32);
        d.mVst3Flags = HostFlags::kIsReadOnly;
        insert(std::move(d));
    }
    insert(ReservedData("Hardware Display", kNotSetModified, nullptr, 1024));
    insert(Reserved("Preview Mode", kNotSetModified, 0.0f, 0));
    {
        ParamDescriptor d = Reserved("Hardware VantorMk2 Filter Display", kNotSetModified, 0.0f, 0);
        std::vector<std::string> buttons = { "Off" };
        for (int i = 1; i <= 9; ++i)
            buttons.push_back("Btn" + std::to_string(i));
        Discrete(d, Items(descriptors, buttons));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("Hardware VantorMk2 Filter Mode", kNotSetModified, 0.0f, 0);
        Discrete(d, Items(descriptors, { "Category", "Preset" }));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("MIDITakeOverMode", kSavedInPrefFile | kNotSetModified, 1.0f, 0);
        d.mDisplayName = "Fader Pick-Up Mode";
        Discrete(d, Items(descriptors, { "None", "Hook", "Scale" }));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("GUI Visible", kNotSetModified, 0.0f, 0);
        Discrete(d, Items(descriptors, offOn));
        ToEngine(d, main);
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PluginHostType", kNotSetModified, 0.0f, 0);
        Discrete(d, Items(descriptors, std::vector<std::string>(kHostKindNames.begin(), kHostKindNames.end())));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PolyLimiter", kNotSetModified, 0.0f, 0);
        Discrete(d, Items(descriptors, Numbered("None", 1, 512)));
        ToEngine(d, main);
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PolyBudget", kNotSetModified, 0.0f, 0);
        Discrete(d, Items(descriptors, Numbered("None", 1, 1000)));
        ToEngine(d, main);
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("PolyMaxAllowedCPU", kNotSetModified, 0.0f, 0);
        ToEngine(d, main);
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("HardwareMappingChanged", kSavedInPreset, 0.0f, 0);
        Discrete(d, Items(descriptors, offOn));
        insert(std::move(d));
    }
    {
        ParamDescriptor d = Reserved("EnableAccessibility", kNotSetModified | kIgnoreOnLoad, 1.0f, 0);
        Discrete(d, Items(descriptors, offOn));
        insert(std::move(d));
    }
    for (const char* name : { "HardwareReceiveSoftConnect", "HardwareSendSoftConnect" })
    {
        ParamDescriptor d = Reserved(name, kNotSetModified | kIgnoreOnLoad, 1.0f, HostFlags::kIsReadOnly);
        d.mDisplayName = name == std::string_view("HardwareReceiveSoftConnect") ? "Hardware Receive Soft Connect"
                                                                                : "Hardware Send Soft Connect";
        Discrete(d, Items(descriptors, offOn));
        insert(std::move(d));
    }
    insert(Reserved("WarnSafetyClip", kNotSetModified, 0.0f, 0));
    {
        ParamDescriptor d = Reserved("GlobalInputMidiChannel", kSavedInState | kSavedInPrefFile | kNotSetModified, 0.0f, 0);
        d.mTextDescription = "Defines the global input MIDI channel";
        Discrete(d, channels);
        insert(std::move(d));
    }
}

bool ContentLoader::CheckOrvessaMandatoryParameterDescriptors()
{
    ParameterDescriptors& descriptors = GetParameterDescriptors();
    const auto mandatory = [&descriptors](const char* name) -> ParamDescriptor* {
        const std::optional<uint32_t> id = descriptors.FindParamId(name);
        if (!id)
            return nullptr;
        ParamDescriptor& d = descriptors.GetDescriptorForOrvessaMandatoryParameter(*id);
        d.Set(kSavedInState, false);
        d.Set(kSavedInPreset, false);
        d.Set(kIgnoreOnLoad, true);
        return &d;
    };
    mandatory("PresetLoading");

    for (const char* stem : { "KeyboardNote", "NoteColor" })
    {
        const std::optional<uint32_t> first = descriptors.FindParamId(std::string(stem) + "1");
        if (!first)
            continue;
        for (uint32_t i = 0; i < 128; ++i)
        {
            const uint32_t id = *first + i;
            if (!descriptors.IsInRange(id) || descriptors.GetDescriptor(id).mName != stem + std::to_string(i + 1))
            {
                Log(CLog::kError, "[XML] One parameter ", stem, " is defined - 128 need to be defined to handle the ",
                    stem == std::string_view("KeyboardNote") ? "keyboard gui automatically" : "note colours");
                return false;
            }
        }
    }
    if (!mFullMode || Resources::GetInstance()->IsWrapperTestBinary())
        return true;
    for (const char* name : { "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff" })
    {
        if (mandatory(name) == nullptr)
        {
            Log(CLog::kError, "[XML] Cannot find mandatory parameter ", name);
            return false;
        }
    }
    return true;
}

} // namespace Orvessa::WrapperLib
