// Keyboards with key lights, driven by an NKS host: which keys are held and which colour each
// key shows, from slot 0's keyboard, note colour and split parameters.

#include "wrapperlib/src/VST3/BaseController.h"

#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/RemoteController.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::WrapperLib {

namespace {

constexpr int32_t kNksKeyState = 19;
constexpr int32_t kNksKeyColour = 20;

constexpr uint8_t kColourLowerZone = 1;
constexpr uint8_t kColourUpperZone = 6;
constexpr uint8_t kColourThirdZone = 10;
constexpr uint8_t kColourWholeKeyboard = 16;
constexpr uint8_t kColourUnplayable = 17;
constexpr uint32_t kLastNote = 127;

} // namespace

bool BaseController::SendNKSHostMessage(int32_t /*code*/, const uint8_t* /*bytes*/, int32_t /*count*/)
{
    return false;
}

void BaseController::OnKeyboardNoteChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    const std::optional<uint32_t> first = GetMandatoryParamId(ReservedRow(kMandatoryParamNames, "KeyboardNote1"), 0);
    if (!first || id < *first || id - *first > kLastNote)
        return;
    const uint32_t note = id - *first;
    const bool held = value.IsFloat() && value.GetFloat() > 0.0f;
    const uint8_t message[2] = { static_cast<uint8_t>(note), static_cast<uint8_t>(held ? 1 : 0) };
    SendNKSHostMessage(kNksKeyState, message, 2);
    // Only the engine knows what is really sounding; the editor's keyboard only asks.
    if (source == 3 && mRemoteConsole != nullptr)
        mRemoteConsole->SetNotePlayed(note, held);
}

void BaseController::SendKeyColour(uint32_t note, uint8_t colour)
{
    const uint8_t message[2] = { static_cast<uint8_t>(note), colour };
    SendNKSHostMessage(kNksKeyColour, message, 2);
}

void BaseController::SendKeyColours(uint32_t first, uint32_t last, uint8_t colour)
{
    // A split at the top of the range would name note 128, which no keyboard has.
    for (uint32_t note = first; note <= std::min(last, kLastNote); ++note)
        SendKeyColour(note, colour);
}

void BaseController::UpdateKeyColours(uint32_t id)
{
    const auto param = [this](std::string_view name) {
        return GetMandatoryParamInterface(ReservedRow(kMandatoryParamNames, name), 0);
    };
    const auto is = [&](const ParamInterface* p) { return p != nullptr && p->GetId() == id; };
    // A missing parameter counts as 0, as a data value does (which logs).
    const auto value = [](const ParamInterface* p) { return p != nullptr ? p->GetValue().GetFloat() : 0.0f; };
    const bool all = id == kAllKeyColours;

    if (ParamInterface* playable = param("FirstPlayableNote"); playable != nullptr && (all || is(playable)))
    {
        const uint32_t count = GetParamDescriptor(playable->GetId()).mItems != nullptr
            ? static_cast<uint32_t>(GetParamDescriptor(playable->GetId()).mItems->mTexts.size())
            : 0;
        if (count == 0)
            return;
        const float index = std::clamp(std::trunc(value(playable) * static_cast<float>(count)), 0.0f,
                                       static_cast<float>(count - 1));
        const auto n = static_cast<uint32_t>(index);
        if (n > 0)
            SendKeyColours(0, n - 1, kColourUnplayable);
        return;
    }

    if (ParamInterface* colours = param("NoteColor1"); colours != nullptr && id >= colours->GetId()
        && id - colours->GetId() <= kLastNote)
    {
        const ParamInterface* colour = GetParamInterfaceConst(id);
        SendKeyColour(id - colours->GetId(), static_cast<uint8_t>(static_cast<int32_t>(value(colour))));
        return;
    }

    ParamInterface* splitPoint = param("Split Point");
    ParamInterface* splitMode = param("Split Mode");
    if (all || is(splitPoint) || is(splitMode))
    {
        if (splitPoint == nullptr || value(splitMode) == 0.0f)
        {
            SendKeyColours(0, kLastNote, kColourWholeKeyboard);
            return;
        }
        const auto split = static_cast<uint8_t>(static_cast<int32_t>(value(splitPoint) * 128.0f));
        SendKeyColours(0, split, kColourLowerZone);
        SendKeyColours(split, kLastNote, kColourUpperZone);
        return;
    }

    ParamInterface* bass = param("Bass On/Off");
    ParamInterface* grey = param("Grey Keys");
    if (is(bass) || is(grey))
    {
        SendKeyColours(0, 20, kColourUnplayable);
        if (value(bass) != 0.0f)
        {
            const uint32_t top = value(grey) != 0.0f ? 60 : 48;
            SendKeyColours(21, top - 1, kColourLowerZone);
            SendKeyColours(top, 108, kColourUpperZone);
        }
        else
            SendKeyColours(21, 108, kColourWholeKeyboard);
        SendKeyColours(109, kLastNote, kColourUnplayable);
        return;
    }

    ParamInterface* midiMode = param("MIDI Mode");
    ParamInterface* lower = param("Lower Split");
    ParamInterface* upper = param("Upper Split");
    if (midiMode == nullptr || lower == nullptr || upper == nullptr || !(is(midiMode) || is(lower) || is(upper)))
        return;
    const auto mode = static_cast<int32_t>(std::round(value(midiMode) * 4.0f));
    if (mode != 1 && !is(midiMode))
        return;
    SendKeyColours(0, kLastNote, kColourUnplayable);
    switch (mode)
    {
    case 1:
    {
        const auto bound = [&](const ParamInterface* p) {
            return static_cast<uint8_t>(static_cast<int32_t>(std::round(value(p) * 129.0f)) - 1);
        };
        const uint32_t a = std::max<uint32_t>(bound(lower), 36);
        const uint32_t u = std::max<uint32_t>(bound(upper), 36);
        for (uint32_t note = 36; note < std::min<uint32_t>(a, 49); ++note)
            SendKeyColour(note, kColourThirdZone);
        for (uint32_t note = a; note < std::min<uint32_t>(u, 85); ++note)
            SendKeyColour(note, kColourLowerZone);
        if (u <= 84)
            SendKeyColours(u, 84, kColourUpperZone);
        break;
    }
    case 2:
        SendKeyColours(36, 48, kColourThirdZone);
        break;
    case 3:
        SendKeyColours(36, 84, kColourLowerZone);
        break;
    case 0:
    case 4:
        SendKeyColours(36, 84, kColourUpperZone);
        break;
    default:
        SendKeyColours(0, kLastNote, kColourWholeKeyboard);
        break;
    }
}

} // namespace Orvessa::WrapperLib
