// The controller's undo switch and what it records: parameter changes and edit gestures, and a
// preset load as one step whose own parameter changes stay out of the history.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/VST3/ControllerUndoableChanges.h"

#include <juce_events/juce_events.h>

#include <exception>
#include <utility>

namespace Orvessa::WrapperLib {

using namespace InternalParamIds;
using DuzeZeroduzOze::PresetData;
using LogText::Log;

namespace {

constexpr int32_t kEngineSource = 3;
constexpr int32_t kFirstEditorSource = 13;

// Only what a preset holds is worth taking back; keyboard notes, MIDI learn data and the like
// are not.
bool IsUndoable(const ParamDescriptor* descriptor, int32_t source)
{
    if (descriptor == nullptr || descriptor->mName.empty()
        || !(descriptor->Has(ParamFlags::kSavedInPreset) || descriptor->Has(ParamFlags::kAudioSamplePath)))
        return false;
    if (source == kEngineSource && descriptor->Has(ParamFlags::kHistoryIgnoreFromProcessor))
        return false;
    return !(source >= kFirstEditorSource && descriptor->Has(ParamFlags::kHistoryIgnoreFromUI));
}

} // namespace

void BaseController::SetUndoEnabled(bool enabled, int clear)
{
    mUndoEnabled = enabled;
    if (!enabled && clear != 0)
        mUndoSystem.Clear();
}

void BaseController::RecordParamUndo(int32_t source, uint32_t id, const BaseParameter& param, const ParamValue& value,
                                     const ParamDescriptor* descriptor)
{
    if (mTerminating || source == 6 || !mUndoEnabled || !IsUndoable(descriptor, source) || param.GetValue() == value)
        return;
    mUndoSystem.AddChange(std::make_unique<ParameterUndoableChange>(*this, id, param.GetValue(), value));
}

bool BaseController::OpensUndoGesture(int32_t source, uint32_t id, bool closing) const
{
    if (!mUndoEnabled || mUndoSystem.IsChangingIndex() || !mUndoSystem.IsEnabled() || mApplyingPresetState)
        return false;
    const uint32_t slot = SlotOf(id);
    if (slot >= kSlotCount || !IsUndoable(FindDescriptor(id, slot), source))
        return false;
    if (source == kEngineSource || source >= kFirstEditorSource)
        return true;
    return source == 5 || source == 9 || source == 10 || (closing && source >= 9);
}

void BaseController::RunOnMessageThread(std::function<void()> work)
{
    if (IsMessageThread())
    {
        work();
        return;
    }
    juce::MessageManager::callAsync([alive = std::weak_ptr<BaseController*>(mAlive), work = std::move(work)] {
        if (alive.lock() == nullptr)
            return;
        try
        {
            work();
        }
        catch (const std::exception& error)
        {
            Log("preset", CLog::kError, "[Undo] ", error.what());
        }
    });
}

void BaseController::BeginPresetUndo(int part)
{
    RunOnMessageThread([this, part] { BeginPresetUndoStep(part); });
}

void BaseController::EndPresetUndo()
{
    RunOnMessageThread([this] { EndPresetUndoStep(); });
}

void BaseController::CancelPresetUndo()
{
    RunOnMessageThread([this] {
        if (!mPresetUndoPending)
            return;
        mUndoSystem.SetEnabled(mSavedUndoRecording);
        mPresetUndoPending = false;
        mPresetUndoPart = 0;
    });
}

void BaseController::BeginPresetUndoStep(int part)
{
    if (mPresetUndoPending || mUndoSystem.IsChangingIndex() || mApplyingPresetState || !mInitialised || !mUndoEnabled
        || mPresetManager == nullptr)
        return;
    // Checked before anything changes, so a refused step leaves recording as it was.
    mPresetManager->GetPresetBrowserController();
    PresetData before = mPresetManager->GetCurrentPresetData();
    const PresetData& current = mPresetManager->GetCurrentPreset();
    before.mId = current.mId;
    before.mChildren = current.mChildren;
    before.mGrandChildren = current.mGrandChildren;

    mSavedUndoRecording = mUndoSystem.IsEnabled();
    mUndoSystem.SetEnabled(false);
    mPresetUndoPart = part;
    mPresetUndoBefore = std::move(before);
    mPresetUndoModified = mPresetManager->IsEdited();
    mPresetUndoPending = true;
}

void BaseController::EndPresetUndoStep()
{
    if (!mUndoEnabled)
        return;
    if (mApplyingPresetState || !mInitialised)
    {
        // A preset that comes with the host's state starts a new history.
        mUndoSystem.Clear();
        return;
    }
    if (!mPresetUndoPending || mUndoSystem.IsChangingIndex() || mPresetManager == nullptr)
        return;
    mPresetManager->GetPresetBrowserController();
    mUndoSystem.SetEnabled(mSavedUndoRecording);
    mUndoSystem.AddChange(std::make_unique<PresetUndoableChange>(*mPresetManager, mPresetUndoModified,
                                                                 std::move(mPresetUndoBefore),
                                                                 mPresetManager->GetCurrentPreset(), mPresetUndoPart,
                                                                 std::string(), false));
    mPresetUndoBefore = PresetData();
    mPresetUndoPending = false;
    mPresetUndoPart = 0;
}

void BaseController::OnSlotPresetLoaded(uint32_t slot)
{
    // The load's values have already been handed to the engine, or there is none to take them.
    if (mPresetManager != nullptr && mPresetManager->IsPresetLoading())
        mPresetManager->SetPresetLoading(false, slot != 0);
}

} // namespace Orvessa::WrapperLib
