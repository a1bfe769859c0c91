#include "wrapperlib/src/VST3/ControllerUndoableChanges.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/AsyncPresetLoader.h"
#include "duzezeroduzoze/src/Preset/PresetFiles.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetNames.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace Orvessa::WrapperLib {

using LogText::Log;

namespace {

// The change source of what the controller sets itself.
constexpr int32_t kInternalSource = 2;

std::string SixDecimals(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", static_cast<double>(value));
    return text;
}

void MarkModified(DuzeZeroduzOze::PresetManager* manager)
{
    if (manager == nullptr)
        return;
    manager->SetEdited(true);
    manager->NotifyPresetChanged();
}

} // namespace

ParameterUndoableChange::ParameterUndoableChange(BaseController& controller, uint32_t id, ParamValue before,
                                                 ParamValue after)
    : mController(controller)
    , mId(id)
    , mBefore(std::move(before))
    , mAfter(std::move(after))
{
    Rename();
}

bool ParameterUndoableChange::MergeWith(const UndoableChange* other)
{
    const auto* change = dynamic_cast<const ParameterUndoableChange*>(other);
    if (change == nullptr || change->mId != mId)
        return false;
    mAfter = change->mAfter;
    Rename();
    return true;
}

bool ParameterUndoableChange::Apply(const ParamValue& value)
{
    mController.BeginEdit(kInternalSource, mId);
    ParamValue pushed(value);
    mController.PushParamValue(kInternalSource, mId, pushed);
    mController.EndEdit(kInternalSource, mId);
    MarkModified(mController.GetPresetManager());
    return true;
}

void ParameterUndoableChange::Rename()
{
    const BaseParameter* param = mController.GetParamObject(mId);
    const std::string name = param != nullptr ? param->GetName() : std::to_string(mId);
    if (!mBefore.IsFloat() || !mAfter.IsFloat())
        mName = name + " modified";
    else
        mName = name + " : " + ValueText(mBefore) + " > " + ValueText(mAfter);
}

std::string ParameterUndoableChange::ValueText(const ParamValue& value) const
{
    const float v = value.GetFloat();
    const BaseParameter* param = mController.GetParamObject(mId);
    if (param == nullptr)
        return SixDecimals(v);
    const std::vector<std::string>& items = param->GetItems();
    if (!items.empty())
    {
        const auto count = static_cast<int64_t>(items.size());
        const int64_t index = std::clamp(static_cast<int64_t>(std::trunc(v * static_cast<float>(count))),
                                         int64_t { 0 }, count - 1);
        return items[static_cast<size_t>(index)];
    }
    const auto* host = dynamic_cast<const VstParam*>(param);
    if (InternalParamIds::IsInternalParam(mId) || host == nullptr)
        return SixDecimals(v);
    Steinberg::Vst::String128 text {};
    host->toString(v, text);
    std::string result =
        juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)))
            .toStdString();
    if (!param->GetUnits().empty())
        result += " " + param->GetUnits();
    return result;
}

PresetUndoableChange::PresetUndoableChange(DuzeZeroduzOze::PresetManager& manager, bool markOnUndo,
                                           DuzeZeroduzOze::PresetData before, DuzeZeroduzOze::PresetData after,
                                           int32_t part, const std::string& name, bool markOnRedo)
    : mManager(manager)
    , mBefore(std::move(before))
    , mAfter(std::move(after))
    , mMarkOnUndo(markOnUndo)
    , mMarkOnRedo(markOnRedo)
    , mPart(part)
{
    if (!name.empty())
        mName = name;
    else if (part > 0)
        mName = "Preset Load (Part " + std::to_string(part) + ") : "
                + (static_cast<size_t>(part) <= mAfter.mChildren.size()
                       ? mAfter.mChildren[static_cast<size_t>(part - 1)].mName
                       : std::string());
    else
        mName = "Preset Load : " + mAfter.mId.mName;
}

bool PresetUndoableChange::Apply(const DuzeZeroduzOze::PresetData& preset, bool mark)
{
    mManager.GetPresetBrowserController();
    // The preset goes the way of every load, from a file of its own that lives only as long.
    const std::string root = DuzeZeroduzOze::GetPresetsRootFolder();
    const std::filesystem::path folder = std::filesystem::path(root) / std::string(DuzeZeroduzOze::PresetNames::kTmp);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / "undo.preset").string();
    DuzeZeroduzOze::PresetData copy = preset;
    bool loaded = DuzeZeroduzOze::WritePresetFile(path, copy);
    if (loaded)
    {
        DuzeZeroduzOze::PresetLoader::PresetToLoadInfo request;
        request.mPath = path;
        request.mSlot = static_cast<uint32_t>(std::max(mPart, 0));
        request.mReadFlags = 0;
        request.mMode = 0;
        loaded = mManager.GetAsyncLoader().RequestLoad(request) == DuzeZeroduzOze::PresetLoader::kStatusReady;
    }
    DuzeZeroduzOze::RemoveTemporaryPresetFolder(root);
    // A failed step is not retried: it would fail again for ever.
    if (!loaded)
        Log("preset", CLog::kError, "[Undo] ", mName, ": the preset could not be loaded again");
    if (mark)
        MarkModified(&mManager);
    return true;
}

} // namespace Orvessa::WrapperLib
