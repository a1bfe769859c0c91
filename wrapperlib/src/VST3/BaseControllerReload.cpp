// What hangs on a slot's instrument when a preset puts another one there: its engine contents
// description read once, the slot's objects reset, and the part's editor shown when the user
// picks the part.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/Preset/InstrumentEntries.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include <stdexcept>

namespace Orvessa::WrapperLib {

using LogText::Log;

BaseController::SParamFileRead BaseController::LoadInstrumentParamFile(uint32_t instrumentId)
{
    const std::string fileName = GetInstrumentName(static_cast<int32_t>(instrumentId), true) + ".xml";
    std::string path = fileName;
    if (!Resources::GetInstance()->FindFile(fileName, path, false, false))
        return { false, path };

    const std::string resourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    Resources::GetInstance()->AddNewResourcesPath(GetParentPath(path));
    // The loader reads a document once per process and answers its first result afterwards.
    std::unique_ptr<ContentLoader> loader = CreateContentLoader(instrumentId, false, {});
    const int32_t status = loader->Load(path, mHostName);
    if (status == 2)
    {
        Log("param", CLog::kError, "The parameter file '" + path + "' has not been parsed correctly");
        Resources::GetInstance()->AddNewResourcesPath(resourcesFolder);
        return { false, path };
    }
    // A part's parameters are not the host's to assign to MIDI controllers.
    if (ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(instrumentId))
        descriptors->ClearVstFlag(ParamFlags::kMidiAssignable);
    Resources::GetInstance()->AddNewResourcesPath(resourcesFolder);
    return { true, path };
}

void BaseController::ResetSlotObjects(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    SlotRecord& live = mSlots[kLiveRecords][slot];
    if (live.mInstrumentId != 0)
        live.mPreferences.Save();
    UnloadSlotGUI(slot, false);
}

void BaseController::ShowSlotPanel(int slot)
{
    ShowEditedSlotGui(slot);
}

void BaseController::ShowEditedSlotGui(int slot)
{
    if (slot != 1 && slot != 2)
        return;
    const auto part = static_cast<std::size_t>(slot - 1);
    const uint32_t index = static_cast<uint32_t>(slot);
    if (mPresetManager == nullptr || mRootComponent == nullptr)
        return;
    const std::vector<DuzeZeroduzOze::PresetDataId>& parts = mPresetManager->GetCurrentPreset().mChildren;
    if (part >= parts.size() || parts[part].mInstrumentId == 0)
        return;
    const int32_t instrumentId = parts[part].mInstrumentId;
    const std::string name = GetInstrumentName(instrumentId, true);
    const bool differs = mSlots[kLiveRecords][index].mName != name;

    JucedViewComp::SignalsOfRoot& signals = mRootComponent->GetRootSignals();
    signals.currentSlotEdited(slot);
    if (mPresetManager->FindPresetBrowserController() == nullptr)
        throw std::runtime_error(DuzeZeroduzOze::kNoBrowserControllerMessage);
    const std::string entry
        = DuzeZeroduzOze::GetInstrumentEntry({ std::to_string(instrumentId) }, instrumentId, 0).second;

    bool failed = false;
    if (differs)
    {
        UnloadSlotGUI(index, true);
        mRootComponent->SetCurrentGuiVariation(entry);
        if (mSlots[kLiveRecords][index].mInstrumentId != 0)
        {
            if (BuildSlotGUI(index, name, false, false))
            {
                mSlots[kLiveRecords][index].mName = name;
                mSlotGuiInstrumentNames[index] = name;
            }
            else
            {
                Log("gui", CLog::kError, "Building gui failed for " + name);
                UnloadSlotGUI(index, true);
                failed = true;
            }
        }
    }
    signals.slotLoaded();
    mRootComponent->SetCurrentGuiVariation(std::string());
    if (failed)
        signals.currentGuiBuildInvalid();
}

} // namespace Orvessa::WrapperLib
