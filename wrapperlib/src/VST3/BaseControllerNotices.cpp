// What the controller tells the user and the preset browser about events outside the editor:
// missing files, and the hardware controller's connection and choice.

#include "wrapperlib/src/VST3/BaseController.h"

#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <stdexcept>

namespace Orvessa::WrapperLib {

namespace {

constexpr const char* kMissingFilesText = "Some files are missing\nSoftware can be used but you might miss some content.";
constexpr const char* kMissingFilesButton = "Reinstall";
constexpr const char* kMidiControllerSetting = "MidiController";
constexpr int32_t kControllerConnected = 2;

// Null without a preset manager; throws while the manager has no browser controller.
DuzeZeroduzOze::PresetBrowserController* BrowserOf(DuzeZeroduzOze::PresetManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    DuzeZeroduzOze::PresetBrowserController* browser = manager->FindPresetBrowserController();
    if (browser == nullptr)
        throw std::runtime_error(DuzeZeroduzOze::kNoBrowserControllerMessage);
    return browser;
}

} // namespace

void BaseController::DisplayMissingFilePopup()
{
    QueueEditorTask([](BaseController& controller) {
        DuzeZeroduzOze::PresetBrowserController* browser = BrowserOf(controller.mPresetManager.get());
        if (browser == nullptr)
            throw std::runtime_error(DuzeZeroduzOze::kNoBrowserControllerMessage);
        if (browser->HasBrowserView())
            browser->ShowMissingFilesPopup(kMissingFilesText, kMissingFilesButton);
    });
}

void BaseController::SetMidiControllerConnection(int32_t state)
{
    if (DuzeZeroduzOze::PresetBrowserController* browser = BrowserOf(mPresetManager.get()))
        browser->SetMidiControllerConnectionState(state);
    const std::optional<uint32_t> lock = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "MIDI Controller Lock"), 0);
    if (!lock || state < 0 || state > kControllerConnected)
        return;
    ParamValue value(state == kControllerConnected ? 1.0f : 0.0f);
    PushParamValue(2, *lock, value);
}

void BaseController::OnMidiControllerChanged(const std::string& name)
{
    mStringSettings[kMidiControllerSetting] = name;
    if (DuzeZeroduzOze::PresetBrowserController* browser = BrowserOf(mPresetManager.get()))
    {
        browser->ResetHardwareBrowsing();
        browser->OnMidiControllerChanged(name);
    }
}

std::string BaseController::GetStringSetting(const std::string& name) const
{
    const auto found = mStringSettings.find(name);
    return found != mStringSettings.end() ? found->second : std::string();
}

} // namespace Orvessa::WrapperLib
