// Preview mode, the sound store's sample folders, the sample descriptions of instruments, and
// the controller's small factories and queries.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/xml_tools/xml_tools.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetVersionConverter.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"
#include "wrapperlib/src/VST3/SamplesManager.h"

#include <exception>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using LogText::Log;

namespace {

// An instrument's name becomes part of a path: it must name one entry, not a way elsewhere.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

} // namespace

void BaseController::PreviewModeChanged()
{
    RunOnMessageThread([this] {
        if (!mPreviewMode)
            return;
        for (const uint32_t slot : { 1u, 2u })
            if (HasSlotUIBuilder(slot))
            {
                UnloadSlotGUI(slot, true);
                // An unload without a slot view keeps the builder; preview mode wants it gone.
                mSlotUIBuilders[slot].reset();
            }
    });
    if (const std::optional<uint32_t> id
        = GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "Preview Mode"), 0))
    {
        ParamValue value(mPreviewMode ? 1.0f : 0.0f);
        PushParamValue(2, *id, value);
    }
}

SamplesManager* BaseController::GetSamplesManager(uint32_t slot) const
{
    return slot < kSlotCount ? mSamplesManagers[slot].get() : nullptr;
}

void BaseController::SetSamplesManager(uint32_t slot, std::unique_ptr<SamplesManager> manager)
{
    if (slot < kSlotCount)
        mSamplesManagers[slot] = std::move(manager);
}

void BaseController::UpdateStoreSamplesFolders()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        SamplesManager* samples = mSamplesManagers[slot].get();
        if (samples == nullptr || mPresetManager == nullptr)
            continue;
        const std::optional<std::string> content = GetStoreContentFolder();
        if (!content)
            continue;
        const std::string name = GetInstrumentName(static_cast<int32_t>(samples->GetInstrumentId()), true);
        if (!IsPlainFileName(name))
        {
            Log("preset", CLog::kError, "Store samples folder refused for instrument name ", name);
            continue;
        }
        const std::string folder = *content + "/Samples/" + name;
        if (samples->StoreFolderIndex() == -1)
            samples->AddSamplesFolder(folder, samples->StoreFolderIndex());
        else
            samples->SetSamplesFolder(samples->StoreFolderIndex(), folder);
    }
}

bool BaseController::GetSampleExportHelper(uint32_t instrumentId, SampleExportHelper& out)
{
    const SamplesManager* samples = nullptr;
    bool held = false;
    if (instrumentId == static_cast<uint32_t>(kTarsynInstrumentId))
    {
        samples = mSamplesManagers[0].get();
        held = true;
    }
    else
        for (uint32_t slot = 0; slot < kSlotCount && !held; ++slot)
            if (mSlots[kLiveRecords][slot].mInstrumentId == instrumentId)
            {
                samples = mSamplesManagers[slot].get();
                held = true;
            }
    if (held)
    {
        if (samples == nullptr)
            return false;
        out = samples->ReadSampleExportHelper();
        return true;
    }

    const std::string name = GetInstrumentName(static_cast<int32_t>(instrumentId), true);
    if (!IsPlainFileName(name))
    {
        Log("description", CLog::kError, "[XML] Actions file refused for instrument name ", name);
        return false;
    }
    std::string path;
    Resources::GetInstance()->FindFile(name + "_actions" + ".xml", path, false, false);
    if (path.empty())
        return false;
    try
    {
        XmlDocument document;
        std::string text;
        const XmlNode* root = LoadXmlDocumentRoot(path, &document, text, false);
        if (root == nullptr)
            return false;
        std::optional<SampleExportHelper> helper = SampleExportHelper::ReadFromActions(*root, instrumentId);
        if (!helper)
            return false;
        out = *helper;
        return true;
    }
    catch (const std::exception& error)
    {
        Log("description", CLog::kError, "[XML] Error on parse file ", path, " : ", error.what());
    }
    catch (...)
    {
        Log("description", CLog::kError, "[XML] Error on parse file ", path);
    }
    return false;
}

void BaseController::CreateOutputMidiManager()
{
    mOutputMidiManager = std::make_unique<OutputMidiManager>(this);
}

ParameterDescriptors& BaseController::GetParameterDescriptors()
{
    return InstrumentParamDescArray::GetInstance()->GetDescriptors(mInstrumentId);
}

std::optional<SampleExportHelper> BaseController::FindSampleDescription(uint32_t instrumentId)
{
    if (instrumentId == static_cast<uint32_t>(kTarsynInstrumentId))
    {
        if (mSamplesManagers[0] == nullptr)
            return std::nullopt;
        return mSamplesManagers[0]->ReadSampleExportHelper();
    }
    SampleExportHelper helper;
    if (!GetSampleExportHelper(instrumentId, helper))
        return std::nullopt;
    return helper;
}

void BaseController::MakePresetSamplePathsPortable(DuzeZeroduzOze::PresetData& preset,
                                                   std::vector<DuzeZeroduzOze::FileToExport>& files, bool flag)
{
    if (const std::optional<SampleExportHelper> helper
        = FindSampleDescription(static_cast<uint32_t>(preset.mId.mInstrumentId)))
        helper->ConvertToPortable(preset, files, std::string(), flag);
}

void BaseController::MakePresetSamplePathsLocal(DuzeZeroduzOze::PresetData& preset,
                                                std::vector<DuzeZeroduzOze::FileToImport>& files, bool flag)
{
    if (const std::optional<SampleExportHelper> helper
        = FindSampleDescription(static_cast<uint32_t>(preset.mId.mInstrumentId)))
        helper->ConvertToLocal(preset, files, std::string(), flag);
}

void BaseController::PrepareToSendToHardware(DuzeZeroduzOze::PresetData& preset, DuzeZeroduzOze::PresetData& out,
                                             bool needsConversion)
{
    const auto instrumentId = static_cast<uint32_t>(preset.mId.mInstrumentId);
    if (needsConversion)
    {
        Log("pc_comm", CLog::kDebug, "[PrepareToSendToHardware] Need to convert preset before sending -> " + preset.mId.mName);
        DuzeZeroduzOze::SConverterContext context;
        context.mDescriptors = &GetParameterDescriptors();
        context.mSlot = 0;
        context.mPreset = &preset;
        context.mIdentity = &preset.mId;
        GetPresetConverter().Convert(context);
    }
    // Without a sample description the keyboard gets the preset as it is.
    out = preset;
    if (const std::optional<SampleExportHelper> helper = FindSampleDescription(instrumentId))
        helper->ConvertForHardware(preset, out, std::string());
}

void BaseController::CollectPresetFiles(const DuzeZeroduzOze::PresetData& preset,
                                        std::vector<DuzeZeroduzOze::FileToExport>& files, int flag)
{
    DuzeZeroduzOze::PresetData copy = preset;
    MakePresetSamplePathsPortable(copy, files, flag != 0);
}

void BaseController::InstallPresetFiles(DuzeZeroduzOze::PresetData& preset,
                                        std::vector<DuzeZeroduzOze::FileToImport>& files, bool flag)
{
    MakePresetSamplePathsLocal(preset, files, flag);
}

void BaseController::CreateOutputHWManager()
{
    if (mOutputHWManager != nullptr)
        mUndoSystem.RemoveListener(mOutputHWManager.get());
    mOutputHWManager = std::make_unique<OutputHWManager>(mUndoSystem);
    mOutputHWManager->UpdateUndoRedoLeds();
    mUndoSystem.AddListener(mOutputHWManager.get());
}

DuzeZeroduzOze::OutputHWManager* BaseController::GetOutputHWManager()
{
    return mOutputHWManager.get();
}

std::unique_ptr<ContentLoader> BaseController::CreateContentLoader(uint32_t instrumentId, bool fullMode,
                                                                   std::vector<std::string> controllerNames)
{
    return std::make_unique<ContentLoader>(instrumentId, fullMode, std::move(controllerNames));
}

void BaseController::OnPacksChanged()
{
    DuzeZeroduzOze::PresetBrowserController* browser
        = mPresetManager != nullptr ? mPresetManager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(DuzeZeroduzOze::kNoBrowserControllerMessage);
    browser->RefreshAfterPacksChanged();
}

bool BaseController::IsEffectProduct() const
{
    return GetInstrumentCategory(static_cast<int32_t>(mInstrumentId)) == kEffectCategory;
}

} // namespace Orvessa::WrapperLib
