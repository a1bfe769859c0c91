// The preset manager's operations that hand over to the controller's services: the editor's UI
// builders, the macro mapping, the hardware output, undo, the sample files of a preset, SysEx
// banks and the host hooks. Without a controller each answers its neutral value.

#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetServices.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamIds.h"

#include <filesystem>
#include <memory>

namespace Orvessa::DuzeZeroduzOze {

namespace {

// A program's name as a preset name: the characters no file name may hold go, white space
// around is trimmed, an empty result takes the bank file's name, and banks of several programs
// number their presets from 01.
std::string SysexPresetName(const std::string& programName, std::size_t number, std::size_t count,
                            const std::string& file)
{
    std::string name;
    for (const char c : programName)
        if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos)
            name += c;
    const std::string_view blanks = " \t\r\n\f\v";
    const std::size_t first = name.find_first_not_of(blanks);
    name = first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(blanks) - first + 1);
    if (name.empty())
        name = std::filesystem::path(file).stem().string();
    if (count == 1)
        return name;
    return (number < 10 ? "0" : "") + std::to_string(number) + " " + name;
}

// Whether editing the parameter leaves a single host preset single: a parameter that presets do
// not store, or whose change does not mark the sound as edited, belongs to no part's sound.
bool KeepsPresetSingle(const WrapperLib::ParamDescriptor& descriptor)
{
    return !descriptor.Has(WrapperLib::ParamFlags::kSavedInPreset) || descriptor.Has(WrapperLib::ParamFlags::kNotSetModified);
}

} // namespace

IMacroMapping* PresetManager::MacroMapping() const
{
    return mController != nullptr ? mController->GetParamMappingMgr() : nullptr;
}

void PresetManager::SelectEditedPreset(uint32_t paramId, int slot, int index)
{
    IPresetManager::SelectEditedPreset(paramId, slot, index);
    if (mController == nullptr || mCurrentPreset.mId.mInstrumentId != WrapperLib::kHostInstrumentId
        || mCurrentPreset.mId.mMode != 0)
        return;
    if ((paramId & ~(WrapperLib::kInternalParamFlag | 0x3Fu)) >= WrapperLib::kParamIdsPerSlot)
        return;
    const WrapperLib::ParamDescriptor fallback;
    const WrapperLib::ParamDescriptor* descriptor = &fallback;
    if (mController->GetEngineSlotCount() == 0)
        CLog::GetInstance()->LogMessage("internal", CLog::kError, "out of range param id ", paramId,
                                        ". Deduced slot id :", 0);
    else
        descriptor = &WrapperLib::InstrumentParamDescArray::GetInstance()->GetDescriptor(
            static_cast<uint32_t>(WrapperLib::kHostInstrumentId), paramId);
    if (!KeepsPresetSingle(*descriptor))
        ConvertToMulti();
}

UIBuilder* PresetManager::GetUIBuilder()
{
    return mController != nullptr ? mController->GetUIBuilder() : nullptr;
}

std::shared_ptr<UIBuilder> PresetManager::CreateSlotUIBuilder(int slot)
{
    return mController != nullptr ? mController->CreateSlotUIBuilder(slot, *this) : nullptr;
}

bool PresetManager::AskPresetBrowserController()
{
    return mController == nullptr || mController->AskPresetBrowserController();
}

void PresetManager::SendToHardware(const std::string& name)
{
    if (OutputHWManager* hardware = GetOutputHWManager())
        hardware->SendToHardware(name, 1);
}

bool PresetManager::IsAnySlotFlagged()
{
    return mController != nullptr && mController->IsAnySlotFlagged();
}

void PresetManager::SetSelectedSlot(int slot)
{
    IPresetManager::SetSelectedSlot(slot);
    if (mController == nullptr)
        return;
    if (slot != 0)
        mController->ShowSlotPanel(slot);
    if (IMacroMapping* mapping = MacroMapping())
    {
        mapping->SetCurrentSlot(slot);
        if (slot == 0 && mapping->IsAssignMode())
            mapping->SetAssignMode(false);
    }
}

bool PresetManager::GenerateMacro(int macro, int slot)
{
    IMacroMapping* mapping = MacroMapping();
    return mapping != nullptr && mapping->GenerateMacro(macro, slot);
}

bool PresetManager::LoadSlotMappings(uint32_t, bool)
{
    if (IMacroMapping* mapping = MacroMapping())
        mapping->LoadCurrentSlot(2);
    return mController != nullptr;
}

bool PresetManager::FixSlotMappings()
{
    IMacroMapping* mapping = MacroMapping();
    if (mapping == nullptr)
        return false;
    bool changed = false;
    for (int index = 0; index < 4; ++index)
    {
        if (mCurrentPreset.mId.mInstrumentId == WrapperLib::kHostInstrumentId)
        {
            changed = mapping->FixMapping(1, index) || changed;
            changed = mapping->FixMapping(2, index) || changed;
        }
        changed = mapping->FixMapping(0, index) || changed;
    }
    return changed;
}

void PresetManager::ImportSysexBank(const std::string& file, std::vector<PresetData>& presets, const std::string& pack)
{
    std::unique_ptr<ISysexBankReader> reader = mController != nullptr ? mController->CreateSysexBankReader() : nullptr;
    if (reader == nullptr)
        return;
    if (!reader->Open(file))
    {
        ORV_PRESET_LOG(CLog::kError, "The SysEx bank ", QuotedPath(file), " could not be read");
        return;
    }
    const std::size_t count = reader->GetProgramCount();
    for (std::size_t program = 0; program < count; ++program)
    {
        PresetData preset;
        preset.mId = PresetDataId(pack + "_Sysex", SysexPresetName(reader->GetProgramName(program), program + 1, count, file),
                                  "Keys", "SysEx", 0);
        preset.mId.mInstrumentId = WrapperLib::kTarsynInstrumentId;
        for (const auto& [name, value] : reader->GetProgramValues(program))
            preset.mParamValues[name] = value;
        presets.push_back(std::move(preset));
    }
    AddPresetsToDataBase(presets, false);
}

bool PresetManager::CanImportSysexBank()
{
    return mController != nullptr && mController->CreateSysexBankReader() != nullptr;
}

bool PresetManager::IsControllerSwitchOn()
{
    return mController != nullptr && mController->IsControllerSwitchOn();
}

int PresetManager::GetControllerHookValue()
{
    return mController != nullptr ? mController->GetControllerHookValue(1) : 0;
}

int PresetManager::GetControllerHookValue2()
{
    return mController != nullptr ? mController->GetControllerHookValue(2) : 0;
}

int PresetManager::GetControllerHookValue3()
{
    return mController != nullptr ? mController->GetControllerHookValue(3) : 0;
}

void PresetManager::ExportNKSInfo()
{
    if (mController != nullptr)
        mController->ExportNKSInfo();
}

OutputHWManager* PresetManager::GetOutputHWManager()
{
    return mController != nullptr ? mController->GetOutputHWManager() : nullptr;
}

void PresetManager::HandlePresetNameText(const std::string& text)
{
    if (mController != nullptr)
        mController->HandlePresetNameText(text);
}

void PresetManager::CollectPresetFiles(const PresetData& preset, std::vector<FileToExport>& files, int mode)
{
    if (mController != nullptr)
        mController->CollectPresetFiles(preset, files, mode);
}

void PresetManager::InstallPresetFiles(PresetData& preset, std::vector<FileToImport>& files, bool flag)
{
    if (mController != nullptr)
        mController->InstallPresetFiles(preset, files, flag);
}

void PresetManager::SetPreviewAudioUrl(const std::string& url)
{
    if (mController != nullptr)
        mController->SetPreviewAudioUrl(url);
}

WrapperLib::IUndoSystem* PresetManager::GetUndoSystem()
{
    return mController != nullptr ? mController->GetUndoSystem() : nullptr;
}

IControllerListener* PresetManager::GetControllerListener()
{
    return mController != nullptr ? mController->GetControllerListener() : nullptr;
}

void PresetManager::BeginPresetUndo(int slot)
{
    if (mController != nullptr)
        mController->BeginPresetUndo(slot);
}

void PresetManager::EndPresetUndo()
{
    if (mController != nullptr)
        mController->EndPresetUndo();
}

void PresetManager::CancelPresetUndo()
{
    if (mController != nullptr)
        mController->CancelPresetUndo();
}

bool PresetManager::RemoveSlot(int slot)
{
    if (mCurrentPreset.mId.mName.empty() || mCurrentPreset.mId.mBankName.empty())
        return false;
    return DuzeZeroduzOze::RemoveSlot(mCurrentPreset, slot);
}

} // namespace Orvessa::DuzeZeroduzOze
