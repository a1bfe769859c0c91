// The maker's keyboards filter the preset browser, step through its results, select parts with
// their part buttons, through reserved parameters.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/HardwareUsage.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::WrapperLib {

using DuzeZeroduzOze::PresetBrowserController;
using LogText::Log;

namespace {

constexpr int32_t kMidiControllerSource = 5;
// The previous and next buttons of a controller with this capability do not wrap round, and a
// shifted press springs back.
constexpr uint8_t kNoWrapCapability = 2;

} // namespace

void BaseController::BrowseFilter(int32_t step, bool flag)
{
    if (mPresetManager == nullptr || step == 0)
        return;
    PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.WaitForPopulate();
    RecordHardwareUsage(*mPresetManager, "Browse Filter");
    browser.ShowEntry(browser.BrowseFilterBy(step, flag));
}

void BaseController::ValidateFilter(bool pressed)
{
    if (mPresetManager == nullptr)
        return;
    PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    browser.WaitForPopulate();
    if (SwitchHoldTimer(mMessageListener.get(), pressed))
        return;
    RecordHardwareUsage(*mPresetManager, "Validate Filter");
    const PresetBrowserController::Entry entry = browser.ValidateFilterItem(0, true);
    Announce(browser.DescribeBrowsing(entry));
    browser.ShowEntry(entry);
}

void BaseController::ShowCurrentEntry()
{
    PresetBrowserController& browser = mPresetManager->GetPresetBrowserController();
    const PresetBrowserController::Entry entry = browser.GetCurrentEntry();
    if (entry.mName.empty())
        return;
    Announce(browser.DescribeBrowsing(entry));
    browser.ShowEntry(entry);
}

bool BaseController::RunHardwareFilterCommand(uint32_t id, const ParamValue& value, int32_t source)
{
    const auto vst = [&](std::string_view name) {
        return GetReservedVstParamId(ReservedRow(kReservedVstParamNames, name), 0) == std::optional<uint32_t>(id);
    };
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // The browser of the commands below: waited for, and missing only as a fault of the set-up.
    const auto browser = [this]() -> PresetBrowserController& {
        PresetBrowserController& b = mPresetManager->GetPresetBrowserController();
        b.WaitForPopulate();
        return b;
    };
    const auto gated = [&](std::string_view name) {
        return vst(name) && (IgnoreHardwareBrowsing(source) || mPresetManager == nullptr);
    };
    const auto fromMidiController = [&](bool matches) {
        return matches && (source != kMidiControllerSource || mPresetManager == nullptr);
    };

    for (std::string_view name : { "Browse Filter", "Validate Filter", "Select Multi Filter", "Select VantorMk2 Filter",
                                   "Previous Preset", "Next Preset", "HW Controller Shift", "Active Filter Preset",
                                   "Active Filter Category", "Browse Back" })
        if (gated(name))
            return true;

    if (vst("Browse Filter"))
    {
        BrowseFilter(GetEncoderSteps(id, v), true);
        return false;
    }
    if (vst("Validate Filter"))
    {
        ValidateFilter(GetLatchedButtonValue(id, v) >= 0.5f);
        return false;
    }
    if (vst("Select Multi Filter"))
    {
        const bool pressed = v >= 0.5f;
        if (!browser().SelectMultiFilter(pressed) && pressed)
        {
            ParamValue released(0.0f);
            PushParamValue(2, id, released);
        }
        return false;
    }
    if (vst("Select VantorMk2 Filter"))
    {
        const int32_t c = std::clamp(static_cast<int32_t>(std::trunc(v * 128.0f)), 0, 127);
        // Only the odd values are presses.
        if (c % 2 == 0)
            return false;
        PresetBrowserController& b = browser();
        b.ExitFilterMode(true);
        const int32_t snapshot = c / 2 + 1;
        RecordHardwareUsage(*mPresetManager, "Snapshot", snapshot);
        const std::optional<uint32_t> display = GetReservedInternalParamId(
            ReservedRow(kReservedInternalParamNames, "Hardware VantorMk2 Filter Display"), 0);
        const ParamInterface* param = display ? GetParamInterface(*display) : nullptr;
        const uint32_t item = param != nullptr && param->GetValue().IsFloat()
            ? ItemIndex(param->GetValue().GetFloat(), param->GetNbItems())
            : 0;
        b.SelectFilterItem(static_cast<int32_t>(item), snapshot);
        return false;
    }
    const bool previous = vst("Previous Preset");
    if (previous || vst("Next Preset"))
    {
        PresetBrowserController& b = browser();
        (previous ? b.mPreviousPressed : b.mNextPressed) = v > 0.0f;
        if (v == 0.0f)
            return false;
        RecordHardwareUsage(*mPresetManager, previous ? "Previous" : "Next");
        const SMidiControllerDescription* controller
            = mOutputMidiManager != nullptr ? mOutputMidiManager->GetCurrentController() : nullptr;
        const bool noWrap = controller != nullptr && (controller->mCapabilities[0] & kNoWrapCapability) != 0;
        if (noWrap && b.mShift)
        {
            ParamValue released(0.0f);
            if (BaseParameter* param = GetParamObject(id))
            {
                param->SetValue(released, 2);
                param->NotifyListeners(released, 2);
            }
        }
        if (previous)
            b.PreviousPlaylistItem(!noWrap);
        else
            b.NextPlaylistItem(!noWrap);
        ShowCurrentEntry();
        return false;
    }
    if (vst("HW Controller Shift"))
    {
        Log("midi", CLog::kWarning, "[MidiController] SHIFT ", v);
        browser().mShift = v != 0.0f;
        return false;
    }
    if (vst("Active Filter Preset"))
    {
        mFilterPresetActive = v >= 0.5f;
        if (mFilterPresetActive)
        {
            RecordHardwareUsage(*mPresetManager, "Active Filter Preset");
            browser().ExitFilterMode(true);
        }
        return false;
    }
    if (vst("Active Filter Category"))
    {
        mFilterCategoryActive = v >= 0.5f;
        if (mFilterCategoryActive)
        {
            RecordHardwareUsage(*mPresetManager, "Active Filter Category");
            browser().BrowseTo();
            mPresetManager->SetReservedInternalParam12Index(0.0f);
        }
        return false;
    }
    if (vst("Browse Back"))
    {
        if (v >= 0.5f)
            browser().BrowseBack();
        return false;
    }

    if (fromMidiController(vst("Clear Filters")))
        return true;
    if (vst("Clear Filters"))
    {
        if (v >= 0.5f)
        {
            RecordHardwareUsage(*mPresetManager, "Clear Filter");
            browser().ClearAllFilters(true);
        }
        return false;
    }
    const std::optional<uint32_t> firstTab = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "ControllerTabSelect1"), 0);
    if (firstTab && id >= *firstTab && id < *firstTab + 3)
    {
        if (fromMidiController(true))
            return true;
        const size_t button = id - *firstTab;
        const std::string label = PresetBrowserController::kPartButtonLabels[button];
        PresetBrowserController& b = mPresetManager->GetPresetBrowserController();
        if (v > 0.0f)
        {
            Announce("Select " + label);
            RecordHardwareUsage(*mPresetManager, "Pressed", label);
        }
        b.mPartButtonStates[button] = v > 0.0f;
        return false;
    }
    return false;
}

} // namespace Orvessa::WrapperLib
