#pragma once
// The stand-alone application's computer keyboard: fifteen letter keys laid out like an octave and
// a half of a keyboard instrument, and two that shift the octave. Its notes travel as the
// controller's keyboard-note parameters; held notes are let go whenever their keys may no longer
// report their release (focus loss, a popup menu, a modal dialog).

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Orvessa::WrapperLib {

class BaseController;

// A playable key: its letter on a US layout, the physical key's code and its note at octave 0.
struct SComputerKey
{
    char letter;
    int32_t platformKeyCode;
    int32_t note;
};

inline constexpr std::array<SComputerKey, 15> kComputerKeys = { {
    { 'a', 0, 48 }, { 'w', 13, 49 }, { 's', 1, 50 }, { 'e', 14, 51 }, { 'd', 2, 52 },
    { 'f', 3, 53 }, { 't', 17, 54 }, { 'g', 5, 55 }, { 'y', 16, 56 }, { 'h', 4, 57 },
    { 'u', 32, 58 }, { 'j', 38, 59 }, { 'k', 40, 60 }, { 'o', 31, 61 }, { 'l', 37, 62 },
} };
inline constexpr SComputerKey kOctaveDownKey { 'z', 6, 0 };
inline constexpr SComputerKey kOctaveUpKey { 'x', 7, 0 };
inline constexpr int32_t kNoPlatformKeyCode = -1;

// The physical key's code of a key press, in the codes of the table above. The framework's key
// events carry no physical key on Linux: a letter stands for the key it sits on in a US layout.
// kNoPlatformKeyCode for any other key, and for a key pressed with modifiers.
int32_t PlatformKeyCode(const juce::KeyPress& key);

// None of Shift, Ctrl, Alt or Cmd is held, by the process-wide modifier state.
bool NoModifierHeld();

// A note on or off through the keyboard-note parameter of slot 0 for `note`; nothing without one.
// A note-off of a note that is not on is sent only when forced.
void SendComputerKeyboardNote(BaseController& controller, int32_t note, bool on, bool force);

class ComputerKeyboard;

// Lets the held notes go when a popup menu takes the keyboard focus.
class GlobalMouseHandler : public juce::FocusChangeListener
{
public:
    explicit GlobalMouseHandler(ComputerKeyboard& keyboard) : mKeyboard(keyboard) {}
    void globalFocusChanged(juce::Component* focused) override;

private:
    ComputerKeyboard& mKeyboard;
};

class ComputerKeyboard : public juce::Timer
{
public:
    static constexpr int kTimerMs = 50;
    static constexpr int32_t kLowestOctave = -3;
    static constexpr int32_t kHighestOctave = 2;

    struct KeyEntry
    {
        int32_t platformKeyCode;
        int32_t note;
        bool down = false;
        // The key code that pressed it; -1 until then.
        int32_t keyCode = -1;
    };

    // Enabled only in the stand-alone application and for an instrument.
    explicit ComputerKeyboard(BaseController& controller);
    ~ComputerKeyboard() override;

    bool IsEnabled() const { return mStandaloneEnabled && mInstrumentEnabled; }
    // The keyboard's step of the editor's key dispatch, for a key pressed with no modifier held:
    // true when the key was one of its own.
    bool HandleKeyPress(int32_t platformKeyCode, int32_t keyCode);
    // Every key down goes up with a forced note-off.
    void ReleaseHeldNotes();
    // Every key down whose key the framework no longer reports held goes up, forced.
    void ReleaseKeysNoLongerHeld();
    int32_t GetOctave() const { return mOctave; }
    const std::vector<KeyEntry>& GetKeys() const { return mKeys; }

    // While a modal dialog holds the keyboard, key releases reach no editor.
    void timerCallback() override;

private:
    BaseController& mController;
    int32_t mOctave = 0;
    std::vector<KeyEntry> mKeys;
    bool mStandaloneEnabled;
    bool mInstrumentEnabled;
    GlobalMouseHandler mFocusHandler;
};

} // namespace Orvessa::WrapperLib
