#include "wrapperlib/src/VST3/ControllerComputerKeyboard.h"

#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cctype>

namespace Orvessa::WrapperLib {

namespace {

constexpr const char* kStandaloneWrapper = "Standalone Orvessa";
constexpr uint32_t kKeyboardNoteRow = ReservedRow(kMandatoryParamNames, "KeyboardNote1");
constexpr int32_t kEditSource = 2;
constexpr const char* kPopupMenuWindowName = "menu";
constexpr float kNoteOnValue = 100.0f / 127.0f;
constexpr int kKeyboardModifiers = juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier
                                   | juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier;

// Without a display no key reports itself held; the framework would ask a server that is not there.
bool KeyStillHeld(int keyCode)
{
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty() && juce::KeyPress::isKeyCurrentlyDown(keyCode);
}

} // namespace

int32_t PlatformKeyCode(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code <= 0 || code > 0x7F || (key.getModifiers().getRawFlags() & kKeyboardModifiers) != 0)
        return kNoPlatformKeyCode;
    const char letter = static_cast<char>(std::tolower(code));
    for (const SComputerKey& k : kComputerKeys)
        if (k.letter == letter)
            return k.platformKeyCode;
    for (const SComputerKey& k : { kOctaveDownKey, kOctaveUpKey })
        if (k.letter == letter)
            return k.platformKeyCode;
    return kNoPlatformKeyCode;
}

bool NoModifierHeld()
{
    return (juce::ModifierKeys::getCurrentModifiers().getRawFlags() & kKeyboardModifiers) == 0;
}

void SendComputerKeyboardNote(BaseController& controller, int32_t note, bool on, bool force)
{
    const std::optional<uint32_t> base = controller.GetMandatoryParamId(kKeyboardNoteRow, 0);
    if (!base)
        return;
    const uint32_t id = *base + static_cast<uint32_t>(note);
    if (!on && !force)
    {
        const BaseParameter* param = controller.GetParamObject(id);
        if (param != nullptr && param->GetValue().IsFloat() && param->GetValue().GetFloat() == 0.0f)
            return;
    }
    controller.BeginEdit(kEditSource, id);
    ParamValue value(on ? kNoteOnValue : 0.0f);
    controller.PushParamValue(kEditSource, id, value);
    controller.EndEdit(kEditSource, id);
}

void GlobalMouseHandler::globalFocusChanged(juce::Component* focused)
{
    // The framework's popup menus are windows of their own by that name; no menu class is a
    // component.
    if (focused == nullptr || focused->getTopLevelComponent()->getName() != kPopupMenuWindowName)
        return;
    if (mKeyboard.IsEnabled() && NoModifierHeld())
        mKeyboard.ReleaseHeldNotes();
}

ComputerKeyboard::ComputerKeyboard(BaseController& controller)
    : mController(controller)
    , mStandaloneEnabled(controller.GetHostName() == kStandaloneWrapper)
    , mInstrumentEnabled(!controller.IsEffectProduct())
    , mFocusHandler(*this)
{
    for (const SComputerKey& k : kComputerKeys)
        mKeys.push_back({ k.platformKeyCode, k.note });
    juce::Desktop::getInstance().addFocusChangeListener(&mFocusHandler);
}

ComputerKeyboard::~ComputerKeyboard()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener(&mFocusHandler);
}

bool ComputerKeyboard::HandleKeyPress(int32_t platformKeyCode, int32_t keyCode)
{
    if (platformKeyCode == kOctaveUpKey.platformKeyCode && mOctave < kHighestOctave)
    {
        ReleaseHeldNotes();
        ++mOctave;
        return true;
    }
    if (platformKeyCode == kOctaveDownKey.platformKeyCode && mOctave > kLowestOctave)
    {
        ReleaseHeldNotes();
        --mOctave;
        return true;
    }
    const auto entry = std::find_if(mKeys.begin(), mKeys.end(),
                                    [&](const KeyEntry& e) { return e.platformKeyCode == platformKeyCode; });
    if (entry == mKeys.end())
        return false;
    // A held key repeats: the note is already on.
    if (entry->down)
        return true;
    entry->down = true;
    entry->keyCode = keyCode;
    SendComputerKeyboardNote(mController, mOctave * 12 + entry->note, true, false);
    return true;
}

void ComputerKeyboard::ReleaseHeldNotes()
{
    for (KeyEntry& entry : mKeys)
        if (entry.down)
        {
            entry.down = false;
            SendComputerKeyboardNote(mController, mOctave * 12 + entry.note, false, true);
        }
}

void ComputerKeyboard::ReleaseKeysNoLongerHeld()
{
    for (KeyEntry& entry : mKeys)
        if (entry.down && !KeyStillHeld(entry.keyCode))
        {
            entry.down = false;
            SendComputerKeyboardNote(mController, mOctave * 12 + entry.note, false, true);
        }
}

void ComputerKeyboard::timerCallback()
{
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0 && IsEnabled() && NoModifierHeld())
        ReleaseKeysNoLongerHeld();
}

} // namespace Orvessa::WrapperLib
