#include "duzezeroduzoze/src/Preset/IPresetManager.h"

#include "basictools/CException.h"
#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/Preset/IPresetManagerMessageListener.h"
#include "duzezeroduzoze/src/Preset/PresetExport.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetLog.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"
#include "duzezeroduzoze/src/Preset/PresetSlots.h"
#include "duzezeroduzoze/src/Preset/ScopedUndoChange.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetNameRules.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/IUndoSystem.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

namespace Orvessa::DuzeZeroduzOze {

namespace {

using WrapperLib::IsHostInstrument;

bool OnMessageThread()
{
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages == nullptr || messages->isThisTheMessageThread();
}

std::string SixDecimals(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// The entries of one slot's prefix, without it.
void StripSlotPrefix(PresetData& preset, int slot)
{
    const std::string prefix = WrapperLib::GetSlotDisplayName(slot, WrapperLib::kHostInstrumentId).first;
    const auto strip = [&](auto& map) {
        std::remove_reference_t<decltype(map)> kept;
        for (auto& [name, value] : map)
        {
            if (name.compare(0, prefix.size(), prefix) == 0)
                kept.emplace(name.substr(prefix.size()), std::move(value));
        }
        map = std::move(kept);
    };
    strip(preset.mParamValues);
    strip(preset.mDataValues);
}

} // namespace

void IPresetManagerMessageListener::handleMessage(const juce::Message& message)
{
    if (const auto* event = dynamic_cast<const Message*>(&message))
        mManager.HandleMessage(event->mEvent);
}

IPresetManager::IPresetManager(std::unique_ptr<PresetLoader> loader)
    : mBankImageKey(PresetNames::kBankImageKey),
      mMessageListener(std::make_unique<IPresetManagerMessageListener>(*this)),
      mPresetsFolder("./"),
      mPresetLoader(std::move(loader)),
      mResourcesFolder(Resources::GetInstance()->GetResourcesFolder())
{
}

IPresetManager::~IPresetManager() = default;

// ---- Default bodies ----------------------------------------------------------------------------------

UIBuilder* IPresetManager::GetUIBuilder()
{
    return nullptr;
}

std::shared_ptr<UIBuilder> IPresetManager::CreateSlotUIBuilder(int)
{
    return nullptr;
}

bool IPresetManager::IsPresetAvailable(const PresetDataId& identity)
{
    return !identity.mIsFactory || IsSoundDesignMode();
}

bool IPresetManager::AskPresetBrowserController()
{
    return true;
}

void IPresetManager::MergeUsageStatistics(const nlohmann::json&)
{
}

void IPresetManager::SendUsageStatistics(const std::string&, const std::string&, nlohmann::json&&, int)
{
}

void IPresetManager::SendUsageStatisticsNow(const std::string&, const std::string&, int)
{
}

bool IPresetManager::IsSoundDesignMode()
{
    return false;
}

void IPresetManager::SetSoundDesignMode(bool)
{
}

bool IPresetManager::IsSoundDesignModeAvailable()
{
    return false;
}

bool IPresetManager::IsValidatorMode()
{
    return false;
}

void IPresetManager::SetReservedInternalParam11(float)
{
}

void IPresetManager::SetReservedInternalParam12Index(float)
{
}

void IPresetManager::SendToHardware(const std::string&)
{
}

void IPresetManager::SetMandatoryParam13(float)
{
}

float IPresetManager::GetMandatoryParam13()
{
    return 0.0f;
}

bool IPresetManager::IsRestoringState()
{
    return false;
}

bool IPresetManager::GetControllerFlag()
{
    return false;
}

bool IPresetManager::IsPresetLoading()
{
    return false;
}

bool IPresetManager::IsPresetLoadingOrRestoringState()
{
    return false;
}

void IPresetManager::SetControllerFlag(bool)
{
}

void IPresetManager::SetPresetLoading(bool, bool)
{
}

bool IPresetManager::IsBulkSaving()
{
    return mBulkSaving;
}

void IPresetManager::SetBulkSaving(bool on)
{
    mBulkSaving = on;
}

void IPresetManager::UpdateSlotModeParam(int)
{
}

bool IPresetManager::IsAnySlotFlagged()
{
    return false;
}

int IPresetManager::RequestLoad(const PresetLoader::PresetToLoadInfo& request)
{
    return mPresetLoader->RequestLoad(request);
}

std::string IPresetManager::GetSlotInstrumentName(int)
{
    return WrapperLib::GetInstrumentName(WrapperLib::kTarsynInstrumentId, true);
}

void IPresetManager::SetSelectedSlot(int slot)
{
    mActiveSlot = slot;
}

bool IPresetManager::GenerateMacro(int, int)
{
    return true;
}

bool IPresetManager::LoadSlotMappings(uint32_t, bool)
{
    return true;
}

bool IPresetManager::FixSlotMappings()
{
    return false;
}

bool IPresetManager::SetStateFromPresetData(PresetData&)
{
    return true;
}

PresetData IPresetManager::GetCurrentPresetData()
{
    return {};
}

bool IPresetManager::CanLoadInstrument(int32_t)
{
    return false;
}

void IPresetManager::ImportSysexBank(const std::string&, std::vector<PresetData>&, const std::string&)
{
}

bool IPresetManager::CanImportSysexBank()
{
    return false;
}

bool IPresetManager::GetPreferenceFloat(const std::string&, float&, int)
{
    return false;
}

void IPresetManager::SetPreferenceFloat(const std::string&, bool, int, float)
{
}

bool IPresetManager::GetPreferenceString(const std::string&, std::string&, int)
{
    return false;
}

void IPresetManager::SetPreferenceString(const std::string&, const std::string&, bool, int)
{
}

void IPresetManager::SetPreferenceString(const std::string&, std::string&&, bool, int)
{
}

bool IPresetManager::IsControllerSwitchOn()
{
    return false;
}

int IPresetManager::GetControllerHookValue()
{
    return 0;
}

void IPresetManager::ExportNKSInfo()
{
}

OutputHWManager* IPresetManager::GetOutputHWManager()
{
    return nullptr;
}

void IPresetManager::HandlePresetNameText(const std::string&)
{
}

int IPresetManager::GetControllerHookValue2()
{
    return 0;
}

std::string IPresetManager::GetParamDisplayNameFromName(const std::string& name)
{
    return name;
}

void IPresetManager::CollectPresetFiles(const PresetData&, std::vector<FileToExport>&, int)
{
}

void IPresetManager::InstallPresetFiles(PresetData&, std::vector<FileToImport>&, bool)
{
}

std::string IPresetManager::GetParamDisplayNameById(uint32_t paramId)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParamDisplayNameById(paramId) : std::string();
}

std::string IPresetManager::GetParamNameById(uint32_t paramId)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetParamNameById(paramId) : std::string();
}

std::vector<uint32_t> IPresetManager::GetSlotParamIds(int slot)
{
    return mPresetParamWrapper != nullptr ? mPresetParamWrapper->GetSlotParamIds(slot, 0) : std::vector<uint32_t>();
}

std::pair<std::string, std::string> IPresetManager::GetParamValueText(int, const std::string& name, float value,
                                                                      const VersionNumber&)
{
    return { name, SixDecimals(value) };
}

std::string IPresetManager::GetParamDisplayName(int, const std::string& name)
{
    return name;
}

std::vector<uint32_t> IPresetManager::GetSlotParamIdsForSave(int slot)
{
    if (mPresetParamWrapper == nullptr)
        return {};
    mPresetParamWrapper->SelectProcessorParams();
    return mPresetParamWrapper->GetSlotParamIds(slot, 0);
}

void IPresetManager::SetPreviewAudioUrl(const std::string&)
{
}

void IPresetManager::ResetMandatoryParam56()
{
}

WrapperLib::IUndoSystem* IPresetManager::GetUndoSystem()
{
    return nullptr;
}

IControllerListener* IPresetManager::GetControllerListener()
{
    return nullptr;
}

void IPresetManager::BeginPresetUndo(int)
{
}

void IPresetManager::EndPresetUndo()
{
}

void IPresetManager::CancelPresetUndo()
{
}

// ---- Events ----------------------------------------------------------------------------------------

void IPresetManager::AddListener(IListener* listener)
{
    mListeners.insert(listener);
}

void IPresetManager::RemoveListener(IListener* listener)
{
    mListeners.erase(listener);
}

void IPresetManager::PostMessage(int32_t event)
{
    if (OnMessageThread())
    {
        HandleMessage(event);
        return;
    }
    mMessageListener->postMessage(new IPresetManagerMessageListener::Message(event));
}

void IPresetManager::HandleMessage(int32_t event)
{
    // A listener may remove itself while it is told.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
    {
        if (mListeners.count(listener) == 0)
            continue;
        switch (event)
        {
        case kPresetManagerChanged:
            listener->OnPresetManagerChanged();
            break;
        case kPresetChanged:
            listener->OnPresetChanged();
            break;
        case kEditedPresetChanged:
            listener->OnEditedPresetChanged(mEditedIdentity, mEditedSlot, mEditedIndex);
            break;
        default:
            return;
        }
    }
}

void IPresetManager::NotifyPresetChanged()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
    {
        if (mListeners.count(listener) != 0)
            listener->OnPresetChanged();
    }
}

PresetBrowserController& IPresetManager::GetPresetBrowserController()
{
    if (mBrowserController == nullptr)
        throw std::runtime_error(kNoBrowserControllerMessage);
    return *mBrowserController;
}

void IPresetManager::SetPresetBrowserController(std::unique_ptr<PresetBrowserController> controller)
{
    mBrowserController = std::move(controller);
}

void IPresetManager::CheckPresetParamWrapper() const
{
    if (mPresetParamWrapper == nullptr)
        throw CException("You need to define a mPresetParamWrapper to use this function ",
                         "duzezeroduzoze/src/Preset/IPresetManager", 429);
}

void IPresetManager::SetPresetParamWrapper(std::unique_ptr<IPresetParamWrapper> wrapper)
{
    mPresetParamWrapper = std::move(wrapper);
}

// ---- The current and edited preset -------------------------------------------------------------------

void IPresetManager::SetCurrentPreset(const PresetData& preset, const std::string& path, int slot)
{
    mCurrentSlot = slot;
    mCurrentPath = path;
    if (mCurrentPath.empty())
    {
        const std::string folder = (std::filesystem::path(GetPresetsFolder(*this))
                                    / GetInstrumentFolderName(preset.mId.mInstrumentId))
                                       .string();
        mCurrentPath = GetPresetFilePath(preset.mId, folder, preset.mId.mIsFactory);
        CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kInfo,
                                        "SetCurrentPreset -> Got an empty path, set path to ", QuotedPath(mCurrentPath));
    }

    if (slot == 0 || preset.mId.mMode == 0)
    {
        mCurrentPreset = preset;
        if (slot == 0)
            mCurrentPreset.mGrandChildren.resize(mCurrentPreset.mChildren.size());
        mEdited = false;
    }
    else if (slot == 1 || slot == 2)
    {
        if (mCurrentPreset.mChildren.empty())
            ConvertPresetToKelmoraSlot(mCurrentPreset, slot, mCurrentPreset.mId.mMode);
        mCurrentPreset.mGrandChildren.resize(mCurrentPreset.mChildren.size());
        RemoveSlot(mCurrentPreset, slot);
        const size_t index = static_cast<size_t>(slot - 1);
        if (index < preset.mChildren.size() && index < mCurrentPreset.mChildren.size())
        {
            const PresetDataId& child = preset.mChildren[index];
            mCurrentPreset.mChildren[index] = child;
            if (index < preset.mGrandChildren.size())
                mCurrentPreset.mGrandChildren[index] = preset.mGrandChildren[index];
            PresetDataId& own = mCurrentPreset.mId;
            (slot == 1 ? own.mInstrumentPart1 : own.mInstrumentPart2) = static_cast<uint32_t>(child.mInstrumentId);
            (slot == 1 ? own.mInstrumentPart1VariationIdx : own.mInstrumentPart2VariationIdx) = child.mVariation;
            if (child.mInstrumentId == 0)
                own.mMode = 1;
        }
        for (const auto& [name, value] : preset.mParamValues)
            mCurrentPreset.mParamValues[name] = value;
        for (const auto& [name, bytes] : preset.mDataValues)
            mCurrentPreset.mDataValues[name] = bytes;
    }

    if (mPresetParamWrapper != nullptr)
        StampInstrumentVersions(*mPresetParamWrapper, mCurrentPreset);
    PostMessage(kPresetChanged);
}

void IPresetManager::SetCurrentPresetFavorite(bool favourite)
{
    mCurrentPreset.mId.mIsFavorite = favourite;
}

void IPresetManager::ClearCurrentPresetComment()
{
    mCurrentPreset.mId.mComment.clear();
}

void IPresetManager::SetEditedPresetData(const PresetDataId& identity, int32_t instrumentId)
{
    PresetDataId& own = mCurrentPreset.mId;
    own = identity;
    if (!IsHostInstrument(instrumentId))
        return;
    if (!IsHostInstrument(own.mInstrumentId))
        own.mMode = 0;
    own.mInstrumentPart1 = static_cast<uint32_t>(own.mInstrumentId);
    own.mInstVersionPart1 = own.mInstrumentVersion;
    own.mInstrumentId = instrumentId;
    own.mInstrumentVersion = own.mKMQVersionLast;
    if (own.mMode == 0)
        mCurrentPreset.mChildren = { identity, PresetDataId() };
}

void IPresetManager::MarkCurrentAsEdited(int slot)
{
    MarkAsEdited(mCurrentPreset.mId, slot, -1);
}

void IPresetManager::MarkAsEdited(const PresetDataId& identity, int slot, int index)
{
    mEdited = true;
    if (mListeners.empty())
        return;
    mEditedIdentity = identity;
    mEditedSlot = slot;
    mEditedIndex = index;
    PostMessage(kEditedPresetChanged);
}

std::vector<PresetDataId>& IPresetManager::GetActiveSlotParts()
{
    return *EditedSlotTarget().second;
}

void IPresetManager::SelectEditedPreset(uint32_t, int slot, int index)
{
    mEdited = true;
    const PresetDataId* candidate = nullptr;
    if (slot == 0)
    {
        candidate = &mCurrentPreset.mId;
        if (mCurrentPreset.mId.mMode == 1 && index >= 0 && static_cast<size_t>(index) < mCurrentPreset.mChildren.size())
            candidate = &mCurrentPreset.mChildren[static_cast<size_t>(index)];
        else
            index = -1;
    }
    else
    {
        if (slot < 0 || static_cast<size_t>(slot) > mCurrentPreset.mChildren.size())
            return;
        const size_t child = static_cast<size_t>(slot - 1);
        candidate = &mCurrentPreset.mChildren[child];
        const bool inList = child < mCurrentPreset.mGrandChildren.size() && index >= 0
            && static_cast<size_t>(index) < mCurrentPreset.mGrandChildren[child].size();
        if (candidate->mMode == 1 && inList)
            candidate = &mCurrentPreset.mGrandChildren[child][static_cast<size_t>(index)];
        else
            index = -1;
    }
    if (mListeners.empty())
        return;
    mEditedIdentity = *candidate;
    mEditedSlot = slot;
    mEditedIndex = index;
    PostMessage(kEditedPresetChanged);
}

// ---- Loading and saving ------------------------------------------------------------------------------

bool IPresetManager::Load(PresetData& preset, const PresetLoader::PresetToLoadInfo& request)
{
    CheckPresetParamWrapper();
    if (!PresetLoader::LoadPreset(preset, static_cast<int>(request.mSlot), *mPresetParamWrapper, IsRestoringState(),
                                  request.mMode))
        return false;
    SetCurrentPreset(preset, request.mPath, static_cast<int>(request.mSlot));
    if (mBrowserController != nullptr)
        mBrowserController->OnDefaultPresetLoaded(preset);
    return true;
}

PresetData IPresetManager::BuildPresetFromParameters(int slot, bool)
{
    CheckPresetParamWrapper();
    PresetData preset = mCurrentPreset;
    mPresetParamWrapper->RemoveUnselectedValues(preset, slot, 0);
    for (uint32_t id : mPresetParamWrapper->GetSlotParamIds(slot, 0))
        mPresetParamWrapper->StoreParamValue(preset, id, 0);
    return preset;
}

PresetData IPresetManager::GetPresetData()
{
    return GetPresetData(0);
}

PresetData IPresetManager::GetPresetData(int slot)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->SelectParamsForSaving();
    return BuildPresetFromParameters(slot, false);
}

bool IPresetManager::SavePreset(const PresetData& naming, int slot, bool refresh)
{
    CheckPresetParamWrapper();
    mPresetParamWrapper->SelectParamsForSaving();
    PresetData preset = BuildPresetFromParameters(slot, false);
    preset.mId = naming.mId;
    preset.mChildren = naming.mChildren;
    preset.mGrandChildren = naming.mGrandChildren;
    if (!IsSoundDesignMode())
        preset.mId.mArtist.clear();
    if (mBrowserController != nullptr)
        mBrowserController->OnBeforeSaveFromCurrentSound(preset);
    const SSaveResult result = SavePresetFileAndUpdatePresetList(preset, slot, false, refresh);
    if (result.mSaved && refresh)
    {
        const PresetDataId& current = mCurrentPreset.mId;
        const bool differs = preset.mId.mName != current.mName || preset.mId.mBankName != current.mBankName
            || preset.mId.mInstrumentId != current.mInstrumentId;
        if (differs)
            BeginPresetUndo(0);
        SetCurrentPreset(preset, result.mPath, slot);
        if (differs)
            EndPresetUndo();
    }
    return result.mSaved;
}

// ---- Single and multi --------------------------------------------------------------------------------

bool IPresetManager::ConvertToMulti()
{
    PresetDataId& own = mCurrentPreset.mId;
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kNotice, "Convert Single On Slot 1 To Multi ",
                                    PresetIdToDebugString(own));
    SendUsageStatisticsNow("Multi", "Convert To Multi", 1);
    own.mMode = 1;
    own.mFlagA = 1;
    if ((own.mInstrumentId == 1 || own.mInstrumentId == WrapperLib::kHostInstrumentId) && own.mInstrumentPart1 != 0
        && own.mInstrumentPart2 != 0 && own.mFlagB == 0)
        own.mFlagB = 1;
    mEdited = true;
    PostMessage(kPresetChanged);
    return true;
}

bool IPresetManager::ConvertToSingle(int slot)
{
    CLog::GetInstance()->LogMessage(kPresetCategory, CLog::kNotice, "Turn Multi to Single By removing slot ", slot);
    mCurrentPreset.mId.mMode = 0;
    if (mCurrentPreset.mChildren.size() == 2)
        mCurrentPreset.mId.mName = mCurrentPreset.mChildren[slot == 2 ? 0 : 1].mName;
    PostMessage(kPresetChanged);
    return true;
}

std::pair<PresetDataId*, std::vector<PresetDataId>*> IPresetManager::EditedSlotTarget()
{
    if (mCurrentPreset.mGrandChildren.size() < mCurrentPreset.mChildren.size())
        mCurrentPreset.mGrandChildren.resize(mCurrentPreset.mChildren.size());
    if (IsHostInstrument(mCurrentPreset.mId.mInstrumentId) && mActiveSlot >= 1
        && static_cast<size_t>(mActiveSlot) <= mCurrentPreset.mChildren.size())
    {
        const size_t child = static_cast<size_t>(mActiveSlot - 1);
        return { &mCurrentPreset.mChildren[child], &mCurrentPreset.mGrandChildren[child] };
    }
    return { &mCurrentPreset.mId, &mCurrentPreset.mChildren };
}

void IPresetManager::ConvertCurrentEditedPresetFromSingleToMulti(bool copyToOtherParts)
{
    auto [identity, parts] = EditedSlotTarget();
    ORV_PRESET_LOG(CLog::kError, "Convert Single To Multi ", PresetIdToDebugString(*identity));
    if (identity->mMode == 1)
        return;
    ScopedUndoChange change(GetUndoSystem(), "Convert to Multi");
    const size_t count = static_cast<size_t>(WrapperLib::GetInstrumentPartCount(identity->mInstrumentId));
    parts->assign(count, *identity);
    mCurrentPreset.mGrandChildren.resize(mCurrentPreset.mChildren.size());
    std::tie(identity, parts) = EditedSlotTarget();
    identity->mMode = 1;
    if (copyToOtherParts && count > 1)
    {
        CheckPresetParamWrapper();
        const bool quiet = mActiveSlot != 0;
        for (size_t part = 1; part < count; ++part)
        {
            SetPresetLoading(true, quiet);
            mPresetParamWrapper->SelectParamsForLoading();
            CopyPartSound(0, static_cast<int>(part), mActiveSlot, 0);
            SetPresetLoading(false, quiet);
        }
    }
    UpdateSlotModeParam(mActiveSlot);
    PostMessage(kPresetChanged);
}

void IPresetManager::ConvertCurrentEditedPresetFromMultiToSingle()
{
    PresetDataId* identity = EditedSlotTarget().first;
    ORV_PRESET_LOG(CLog::kError, "Convert Multi To Single ", PresetIdToDebugString(*identity));
    identity->mMode = 0;
    UpdateSlotModeParam(mActiveSlot);
    PostMessage(kPresetChanged);
}

void IPresetManager::LoadSingleIntoPart(const PresetData& preset, int sourcePart, int targetPart)
{
    ScopedUndoChange change(GetUndoSystem(),
                            "Single " + std::to_string(targetPart + 1) + " Load : " + preset.mId.mName);
    const bool quiet = mActiveSlot != 0;
    SetPresetLoading(true, quiet);
    struct LoadingEnd
    {
        IPresetManager& mManager;
        bool mQuiet;
        ~LoadingEnd() { mManager.SetPresetLoading(false, mQuiet); }
    } loadingEnd { *this, quiet };

    CheckPresetParamWrapper();
    mPresetParamWrapper->SelectParamsForLoading();
    std::optional<PresetData> stored = GetPresetFromBrowser(*this, preset.mId);
    if (!stored)
        return;
    ConvertPresetChildXToChildY(*stored, sourcePart == -1 ? 0 : sourcePart, targetPart);
    ConvertPresetToKelmoraSlot(*stored, mActiveSlot, 2);
    for (uint32_t item : SelectWrapperItemsOfSlot(*mPresetParamWrapper, targetPart, mActiveSlot, 0))
        mPresetParamWrapper->ApplyStoredValue(*stored, item, 0);

    const bool hostMulti = IsHostInstrument(mCurrentPreset.mId.mInstrumentId) && mCurrentPreset.mId.mMode == 1;
    std::vector<PresetDataId>* list = &mCurrentPreset.mChildren;
    if (hostMulti && mActiveSlot >= 1 && static_cast<size_t>(mActiveSlot) <= mCurrentPreset.mGrandChildren.size())
        list = &mCurrentPreset.mGrandChildren[static_cast<size_t>(mActiveSlot - 1)];
    if (targetPart >= 0 && static_cast<size_t>(targetPart) < list->size())
        (*list)[static_cast<size_t>(targetPart)] = preset.mId;
}

bool IPresetManager::CopyPartSound(int sourcePart, int targetPart, int slot, int mode)
{
    CheckPresetParamWrapper();
    PresetData part;
    for (uint32_t item : SelectWrapperItemsOfSlot(*mPresetParamWrapper, sourcePart, slot, mode))
        mPresetParamWrapper->StoreParamValue(part, item, mode);
    if (slot != 0)
    {
        part.mChildren.clear();
        part.mGrandChildren.clear();
        StripSlotPrefix(part, slot);
    }
    const bool hostSlot = IsHostInstrument(mCurrentPreset.mId.mInstrumentId) && mActiveSlot >= 1
        && static_cast<size_t>(mActiveSlot) <= mCurrentPreset.mChildren.size();
    part.mId = hostSlot ? mCurrentPreset.mChildren[static_cast<size_t>(mActiveSlot - 1)] : mCurrentPreset.mId;
    ConvertPresetChildXToChildY(part, sourcePart, targetPart);
    ConvertPresetToKelmoraSlot(part, slot, 2);
    for (uint32_t item : SelectWrapperItemsOfSlot(*mPresetParamWrapper, targetPart, slot, mode))
        mPresetParamWrapper->ApplyStoredValue(part, item, mode);
    return true;
}

bool IPresetManager::CanLoadPresetVersion(const PresetData& preset, int32_t productId)
{
    return DuzeZeroduzOze::CanLoadPresetVersion(mPresetParamWrapper.get(), preset, productId);
}

// ---- Temporary preset files ------------------------------------------------------------------------------

namespace {

std::string TemporaryFolder(IPresetManager& manager)
{
    return (std::filesystem::path(GetPresetsFolder(manager)) / std::string(PresetNames::kTmp)).string();
}

bool WriteTemporaryPreset(std::string& path, const std::string& folder, PresetData& preset)
{
    if (!IsSafePathComponent(preset.mId.mName))
        return false;
    path = (std::filesystem::path(folder) / preset.mId.mName).string();
    return WritePresetFile(path, preset);
}

} // namespace

bool IPresetManager::SaveCurrentPresetToTemp(std::string& path)
{
    PresetData preset = GetPresetData(0);
    return WriteTemporaryPreset(path, TemporaryFolder(*this), preset);
}

bool IPresetManager::SaveSlotPresetToTemp(std::string& path, int slot)
{
    PresetData preset = GetPresetData(slot);
    ConvertKelmoraSlotToPluginSingle(preset, slot, true);
    return WriteTemporaryPreset(path, TemporaryFolder(*this), preset);
}

bool IPresetManager::SaveSlotOfPresetFileToTemp(std::string& path, int slot, const std::string& file, int mode)
{
    CheckPresetParamWrapper();
    PresetData preset;
    if (!ReadPresetFile(file, preset, kReadCheckFileSystem | kReadMigrate))
        return false;
    ConvertKelmoraSlotToPluginSingle(preset, slot, mode != 0);
    if (!IsSafePathComponent(preset.mId.mBankName))
        return false;
    return WriteTemporaryPreset(path, (std::filesystem::path(TemporaryFolder(*this)) / preset.mId.mBankName).string(),
                                preset);
}

bool IPresetManager::SavePresetDataToTemp(std::string& path, const PresetData& source)
{
    PresetData preset = source;
    if (!IsSafePathComponent(preset.mId.mBankName))
        return false;
    return WriteTemporaryPreset(path, (std::filesystem::path(TemporaryFolder(*this)) / preset.mId.mBankName).string(),
                                preset);
}

} // namespace Orvessa::DuzeZeroduzOze
