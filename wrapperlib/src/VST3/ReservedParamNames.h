#pragma once
// The names of the three reserved-parameter tables every instrument slot has, by table index:
// the controller finds its reserved parameters by these names and names them in its errors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace Orvessa::WrapperLib {

inline constexpr std::array<std::string_view, 69> kMandatoryParamNames = {
    "KeyboardNote1", "NoteColor1", "SlotActive1", "ControllerTabSelect1", "PresetLoading", "PresetMode", "GUI Size",
    "Anti-aliasing", "FrameLimiter", "Mono", "MonoInput", "MonoOutput", "MapAssignModeOn", "MapControllerTab",
    "Macro Edited", "CurrentMapAssignTargetParamId", "MacroAssignedParamIdChanged", "FirstPlayableNote", "MultiCore",
    "StandaloneTempo", "StandaloneTempoExternalSync", "Split Mode", "Split Point", "Bass On/Off", "Grey Keys",
    "Lower Split", "Upper Split", "MIDI Mode", "Piano Model", "Slot1_LowNote", "Slot1_HighNote", "Slot1_MidiChannel",
    "Slot1_Transpose", "Slot1_TransposeOctave", "Slot2_LowNote", "Slot2_HighNote", "Slot2_MidiChannel",
    "Slot2_Transpose", "Slot2_TransposeOctave", "StartPage", "SplitPointMode", "SplitPointSwap", "SplitOnOff",
    "ParamTransferAssignModeOn", "MPE_Enabled", "MPE_GlobalChannel", "MPE_NoteChannelsNb", "MPE_SlideCC",
    "MPE_SlideMode", "LatencyUpdated", "Firmware Update", "HardwarePartLEDControl", "HardwareDisplayLEDControl1",
    "HardwareDisplayLEDControl2", "HardwareDisplayLEDControl3", "HardwareDisplayLEDControl4", "UrlAudioStreamerPlay",
    "HardwareSaveLEDControl", "HardwareUndoLEDControl", "HardwareRedoLEDControl", "ControlPartShortcuts",
    "HWOctaveMinusLEDColor", "HWOctavePlusLEDColor", "HWTransposeMinusLEDColor", "HWTransposePlusLEDColor",
    "TransposeMinus", "TransposePlus", "MIDI Controller Lock", "MidiEvent",
};

inline constexpr std::array<std::string_view, 34> kReservedVstParamNames = {
    "MPE_PitchBend_0", "MPE_Aftertouch_0", "MPE_Brightness_0", "VST_ProgramChange_0", "Select Preset Timeout",
    "Browse Preset", "Validate Preset", "Browse Filter", "Validate Filter", "Select Multi Filter", "Clear Filters",
    "Active Filter Preset", "Active Filter Category", "Browse Back", "SendValuesToMIDIController", "Previous Preset",
    "Next Preset", "HW Controller Shift", "Oct Minus", "Oct Plus", "Select VantorMk2 Filter", "MPE_GlobalBrightness",
    "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl", "HardwareDisplayControl1",
    "HardwareDisplayControl2", "HardwareDisplayControl3", "HardwareDisplayControl4", "HardwareDisplayControl5",
    "HardwareDisplayControl6", "HardwareDisplayControl7", "HardwareDisplayControl8", "HardwareBackControl",
};

inline constexpr std::array<std::string_view, 25> kReservedInternalParamNames = {
    "__Mapped__0", "__HW_Mapped__0", "MIDI Assign", "CurrentParamIdSelectedForMidiCCAssignment",
    "ParamIdMidiAssignmentChanged", "MIDI Channel", "CPU", "MIDI Controller", "MidiControllerName",
    "Hardware Display", "Preview Mode", "Hardware VantorMk2 Filter Mode", "Hardware VantorMk2 Filter Display",
    "MIDITakeOverMode", "GUI Visible", "PluginHostType", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU",
    "HardwareMappingChanged", "EnableAccessibility", "HardwareReceiveSoftConnect", "HardwareSendSoftConnect",
    "WarnSafetyClip", "GlobalInputMidiChannel",
};

// The host MIDI controllers whose parameters slot 0's instrument may declare, each also as
// "Channel<n>_<name>" for MIDI channels 1 to 16.
inline constexpr std::array<std::string_view, 14> kMidiControllerParamNames = {
    "VST3_PitchBend", "VST3_AfterTouch", "VST3_CtrlSustainOnOff", "VST3_CtrlSustenutoOnOff", "VST3_CtrlSoftPedalOnOff",
    "VST3_CtrlExpression", "VST3_CtrlModWheel", "VST3_CtrlBreath", "VST3_CtrlAllNotesOff", "VST3_CtrlAllSoundsOff",
    "VST3_CtrlOmniModeOff", "VST3_CtrlOmniModeOn", "VST3_CtrlPolyModeOnOff", "VST3_CtrlPolyModeOn",
};

// The row of a name in one of the tables above; a name of no row fails the build where constant.
template <std::size_t N>
constexpr uint32_t ReservedRow(const std::array<std::string_view, N>& table, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (table[i] == name)
            return static_cast<uint32_t>(i);
    throw std::logic_error("no reserved parameter row of that name");
}

} // namespace Orvessa::WrapperLib
