// The maker's keyboards browse and load presets through reserved parameters: the browse knob,
// the validate button with its hold timer, and the undo and redo buttons with their lights.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/HardwareUsage.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace Orvessa::WrapperLib {

using DuzeZeroduzOze::PresetBrowserController;
using LogText::Log;

namespace {

constexpr int kHoldMs = 1000;
constexpr const char* kBrowsingPrefix = "Browsing presets, ";
// The knob's resting value: the middle of its 128 steps.
constexpr float kKnobCentre = 64.0f / 127.0f;
// Sources 1 to 4 and 6 to 10 never browse; 0 (host), 5 (MIDI controller) and 11 do.
constexpr uint32_t kIgnoredSources = 2014;
constexpr int32_t kMidiControllerSource = 5;

} // namespace

void RecordHardwareUsage(DuzeZeroduzOze::PresetManager& manager, const std::string& event, nlohmann::json content)
{
    manager.SendUsageStatistics("HW", event, std::move(content), 1);
}

bool SwitchHoldTimer(BaseControllerMessageListener* listener, bool pressed)
{
    if (listener != nullptr)
    {
        if (pressed)
            listener->startTimer(BaseControllerMessageListener::kHardwareBrowserTimer, kHoldMs);
        else
            listener->stopTimer(BaseControllerMessageListener::kHardwareBrowserTimer);
    }
    return pressed;
}

bool BaseController::IgnoreHardwareBrowsing(int32_t source)
{
    if (source > 11 || source < 0)
        return true;
    if (mPresetManager != nullptr && mPresetManager->GetPresetBrowserController().IsHardwareBrowsingBlocked())
        return true;
    return ((kIgnoredSources >> source) & 1u) != 0;
}

void BaseController::BrowsePreset(int32_t step)
{
    if (mPresetManager == nullptr)
        return;
    PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.WaitForPopulate();
    if (step == 0)
        return;
    RecordHardwareUsage(*mPresetManager, "Browse Preset");
    const PresetBrowserController::Entry entry = browser.SelectRelative(step);
    if (browser.IsPlaylistModeActive())
    {
        browser.ShowEntry(entry);
    }
    else if (entry.mInstrumentId != 0 && !entry.mName.empty())
    {
        browser.ShowEntry(entry);
        std::string text;
        if (browser.mLastAnnouncementPrefix != kBrowsingPrefix)
        {
            browser.mLastAnnouncementPrefix = kBrowsingPrefix;
            text = kBrowsingPrefix;
        }
        Announce(text + entry.mName);
    }
}

void BaseController::ValidatePreset(bool pressed)
{
    if (mPresetManager == nullptr)
        return;
    PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.WaitForPopulate();
    browser.mValidatePressed = pressed;
    if (SwitchHoldTimer(mMessageListener.get(), pressed))
        return;
    // A hold past the timer only showed the browser: its release loads nothing.
    if (!mHardwareRefresh)
    {
        RecordHardwareUsage(*mPresetManager, "Validate Preset");
        const PresetBrowserController::Entry entry = browser.SelectRelative(0);
        // Without a hardware output manager no part is controlled: the selection loads.
        browser.LoadSelectedEntry();
        Announce("Load " + entry.mName);
    }
    mHardwareRefresh = false;
    if (browser.IsPlaylistModeActive())
        browser.ShowEntry(browser.SelectRelative(0));
}

void BaseController::OnHardwareBrowserHeld()
{
    if (mPresetManager != nullptr)
        mPresetManager->GetPresetBrowserController();
    mHardwareRefresh = true;
}

void BaseController::Announce(const std::string& text)
{
    const std::optional<uint32_t> id
        = GetReservedInternalParamId(ReservedRow(kReservedInternalParamNames, "EnableAccessibility"), 0);
    const BaseParameter* param = id ? GetParamObject(*id) : nullptr;
    if (param == nullptr || !param->GetValue().IsFloat() || param->GetValue().GetFloat() < 0.5f)
        return;
    PostAnnouncement(text);
}

void BaseController::PostAnnouncement(const std::string& text)
{
    juce::AccessibilityHandler::postAnnouncement(juce::String(text),
                                                 juce::AccessibilityHandler::AnnouncementPriority::medium);
}

bool BaseController::RunHardwareCommand(uint32_t id, const ParamValue& value, int32_t source)
{
    const auto vst = [&](std::string_view name) {
        return GetReservedVstParamId(ReservedRow(kReservedVstParamNames, name), 0) == std::optional<uint32_t>(id);
    };
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;

    if (vst("HW Controller Shift"))
        Log("midi", CLog::kWarning, "[MidiController] SHIFT ", v);
    if (vst("Select Preset Timeout"))
    {
        if (IgnoreHardwareBrowsing(source) || v == kKnobCentre || v == 0.0f || mPresetManager == nullptr)
            return true;
        const int32_t n = std::min(static_cast<int32_t>(std::lround(v * 127.0f)), 65);
        const int32_t delta = n >= 64 ? n - 64 : -1;
        PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
        browser.WaitForPopulate();
        browser.BrowseBy(delta, false);
        ParamValue centre(kKnobCentre);
        PushParamValue(2, id, centre);
        return false;
    }
    if (vst("Browse Preset"))
    {
        if (IgnoreHardwareBrowsing(source))
            return true;
        // Without a hardware output manager the browse event reaches the browser directly.
        BrowsePreset(GetEncoderSteps(id, v));
        return false;
    }
    if (vst("Validate Preset"))
    {
        if (IgnoreHardwareBrowsing(source))
            return true;
        ValidatePreset(GetLatchedButtonValue(id, v) >= 0.5f);
        return false;
    }
    const bool undo = vst("HardwareUndoControl");
    if (undo || vst("HardwareRedoControl"))
    {
        // The button's light follows every source; only a MIDI controller's release acts.
        if (source != kMidiControllerSource || v > 0.5f)
            return true;
        if (undo)
            mUndoSystem.Undo();
        else
            mUndoSystem.Redo();
        return false;
    }
    return RunHardwareFilterCommand(id, value, source);
}

} // namespace Orvessa::WrapperLib
