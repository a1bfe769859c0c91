// The host's initialize: from a constructed controller to one whose parameters, units and
// program lists the host can read.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/system/SystemUtils.h"
#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/VST3/HostKinds.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <exception>
#include <sstream>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

const std::array<std::string_view, 4> kWrapperHostNames = { "VST2 Wrapper", "VST3-AU Wrapper", "Standalone Orvessa",
                                                            "Orvessa AAX Wrapper" };

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string HostNameOf(FUnknown* context)
{
    FUnknownPtr<Vst::IHostApplication> host(context);
    Vst::String128 name {};
    if (!host || host->getName(name) != kResultOk)
        return {};
    name[127] = 0;
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name)))
        .toStdString();
}

} // namespace

bool BaseController::IsWrapperHost() const
{
    return std::find(kWrapperHostNames.begin(), kWrapperHostNames.end(), mHostName) != kWrapperHostNames.end();
}

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    try
    {
        return Initialize(context);
    }
    catch (const std::exception& error)
    {
        Log("init", CLog::kError, "initialize failed: ", error.what());
    }
    catch (...)
    {
        Log("init", CLog::kError, "initialize failed: unknown exception");
    }
    return kResultFalse;
}

tresult BaseController::Initialize(FUnknown* context)
{
    if (mInitialised && !IsWrapperHost())
        return kResultOk;
    Log("init", CLog::kDebug, "In : ", LogText::Location(__FILE__, __LINE__, "initialize"));
    Log("description", CLog::kNotice, "VST3 32 bits");
    // Checked before anything is made: a wrapper's second call would otherwise leave a second
    // listener, loader and parameter set behind a refusal.
    if (hostContext != nullptr)
    {
        Log("init", CLog::kError, "initialize: the controller already holds a host context");
        return kResultFalse;
    }

    RegisterGuiUser(this);
    // A controller terminated before is whole again.
    mTerminating = false;
    CreateMessageListener();
    mListenerRegistry->EnableRemoval();
    mInstrumentId = kTarsynInstrumentId;
    if (SingleComponentEffect::initialize(context) != kResultOk)
        return kResultFalse;
    mHostName = HostNameOf(context);
    mHostKind = GetHostKind(mHostName);
    TakeNKSHostExtension(context);

    // A missing preferences file is a first start, not a fault.
    GetSlotData(0).mSlot->mPreferences.Load();
    CheckDatabaseInstruments();

    for (ERecordSet set : { kLiveRecords, kLoadingRecords })
        if (mSlots[set][0].mInstrumentId == 0)
            mSlots[set][0].mInstrumentId = mInstrumentId;
    const uint32_t instrument = mSlots[kLiveRecords][0].mInstrumentId;

    if (mParamXML.empty())
    {
        Log("init", CLog::kError, "initialize: the parameter description was not found");
        return kResultFalse;
    }
    mContentLoader = CreateContentLoader(instrument, true, {});
    Log("timing", CLog::kNotice, "Read Parameter XML ", GetFileName(mParamXML));
    const int32_t loaded = mContentLoader->Load(mParamXML, mHostName);
    if (loaded != 1 || InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrument) == nullptr)
    {
        Log("init", CLog::kError, "initialize: the parameter description ", mParamXML, " could not be read (", loaded, ")");
        return kResultFalse;
    }

    InitDefaultPreset(std::string());
    SlotData slot0 = GetSlotData(0);
    CreateSlotParameters(slot0, mReservedIds[kLiveRecords], instrument);
    CreateLoadingCopy();
    CreateUnitsAndProgramLists();
    CreateAndAddAllParamActions(slot0, GetInstrumentName(static_cast<int32_t>(instrument)));
    InitProcessing();
    // Slot 0's engine takes the parameters' values before any block renders.
    mEngineBusy = true;
    WithMainEngineLocked([&] { BindSlotParameters(slot0, 0); });
    mEngineBusy = false;
    WithMainEngineLocked([this] { ApplySlotValueLists(0); });

    ListenToReservedParams();
    if (const std::optional<uint32_t> panic = GetParamIdByName(instrument, "Panic"))
        mPanicParamId = *panic;
    CreatePresetManager();
    mInitialised = true;
    // Instrument slots are numbered from 1: slot n plays while record n - 1 holds an instrument.
    for (uint32_t slot = 0; mPresetManager != nullptr && slot < kSlotCount; ++slot)
        SetSlotActive(slot + 1, mSlots[kLiveRecords][slot].mInstrumentId != 0);
    Log("init", CLog::kDebug, "Out : ", LogText::Location(__FILE__, __LINE__, "initialize"));
    return kResultOk;
}

void BaseController::CheckDatabaseInstruments()
{
    XmlDocument document;
    std::string text;
    const XmlNode* root = nullptr;
    try
    {
        root = mGUIXML.empty() ? nullptr : LoadXmlDocumentRoot(mGUIXML, &document, text, false);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        Log("init", CLog::kError, "GUI XML file not found for database initialization ", mGUIXML);
        return;
    }
    const XmlNode* database = root->first_node("database");
    if (database == nullptr)
        return;
    const auto known = [](const std::string& name) { return GetInstrumentIdFromName(name) != 0; };
    if (const XmlAttribute* instruments = database->first_attribute("instruments"))
    {
        std::istringstream list(std::string(instruments->value(), instruments->value_size()));
        for (std::string name; std::getline(list, name, ',');)
            if (!known(Trimmed(name)))
                ORV_THROW("Error: Unknown instrument name '" + Trimmed(name) + "' in gui xml. ");
    }
    else if (!known(GetInstrumentName(kTarsynInstrumentId)))
    {
        ORV_THROW("Error: Unknown default instrument name '" + GetInstrumentName(kTarsynInstrumentId)
                  + "' for browser config. ");
    }
}

void BaseController::RemoveUnitsAndProgramLists()
{
    units.clear();
    programLists.clear();
    programIndexMap.clear();
}

void BaseController::CreateUnitsAndProgramLists()
{
    RemoveUnitsAndProgramLists();
    addUnit(new Vst::Unit(STR16("Root"), Vst::kRootUnitId, Vst::kNoParentUnitId, Vst::kNoProgramListId));
    if (mReservedIds[kLiveRecords][0].mVst[3] == kNoParamId)
        return;
    for (int32 channel = 1; channel <= 16; ++channel)
    {
        const juce::String unitName = "Program Ch" + juce::String(channel);
        const juce::String listName = "ProgramList Ch" + juce::String(channel);
        addUnit(new Vst::Unit(reinterpret_cast<const Vst::TChar*>(unitName.toUTF16().getAddress()), channel,
                              Vst::kRootUnitId, channel - 1));
        auto* list = new Vst::ProgramList(reinterpret_cast<const Vst::TChar*>(listName.toUTF16().getAddress()),
                                          channel - 1, channel);
        for (int program = 1; program <= 128; ++program)
        {
            const juce::String programName = "ProgramChange " + juce::String(program);
            list->addProgram(reinterpret_cast<const Vst::TChar*>(programName.toUTF16().getAddress()));
        }
        addProgramList(list);
    }
}

} // namespace Orvessa::WrapperLib
