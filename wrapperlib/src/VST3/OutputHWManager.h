#pragma once
// The least of the hardware output manager the controller relies on: it follows the undo
// history to light the keyboard's undo and redo buttons. Nothing talks to a keyboard yet; the
// lights are kept for whoever asks.

#include "duzezeroduzoze/src/Preset/PresetServices.h"
#include "wrapperlib/src/VST3/IUndoSystem.h"

#include <string>

namespace Orvessa::WrapperLib {

class OutputHWManager : public DuzeZeroduzOze::OutputHWManager, public IUndoSystem::Listener
{
public:
    enum class ELed
    {
        kOff,
        kOn,
        kPressed,
    };

    explicit OutputHWManager(IUndoSystem& undo) : mUndo(undo) {}

    void SendToHardware(const std::string& /*name*/, int /*flag*/) override {}
    void UpdatePresetInfo(int /*mode*/) override {}

    void onUndoHistoryChanged() override { UpdateUndoRedoLeds(); }
    // The undo light, then the redo light, from the history's state.
    void UpdateUndoRedoLeds()
    {
        UpdateUndoRedoLed(true, false);
        UpdateUndoRedoLed(false, false);
    }
    void UpdateUndoRedoLed(bool undo, bool pressed)
    {
        const bool possible = undo ? mUndo.CanUndo() : mUndo.CanRedo();
        (undo ? mUndoLed : mRedoLed) = pressed ? ELed::kPressed : possible ? ELed::kOn : ELed::kOff;
    }
    ELed GetUndoLed() const { return mUndoLed; }
    ELed GetRedoLed() const { return mRedoLed; }

private:
    IUndoSystem& mUndo;
    ELed mUndoLed = ELed::kOff;
    ELed mRedoLed = ELed::kOff;
};

} // namespace Orvessa::WrapperLib
