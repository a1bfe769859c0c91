#pragma once
// What one engine block carries to every module: its channel lists, its MIDI in and out, its
// length and the host's timing. A module that runs a sub-block passes a copy with its own
// channel lists and counts.

#include <cstdint>

namespace Orvessa {

class MidiEventQueue;

struct BlockSpec
{
    float** inputs = nullptr;
    float** auxInputs = nullptr;
    float** outputs = nullptr;
    float** feedback = nullptr;
    MidiEventQueue* midiIn = nullptr;
    MidiEventQueue* midiOut = nullptr;
    uint32_t inputCount = 0;
    uint32_t auxInputCount = 0;
    uint32_t outputCount = 0;
    uint32_t feedbackCount = 0;
    // A positive multiple of 4; every channel buffer is 16-byte aligned.
    uint32_t frameCount = 0;
    float tempo = 0.0f;
    float positionBeats = 0.0f;
    uint8_t playing = 0;
    int32_t transportFlag = 0;
    uint32_t transportValue = 0;
    float transportValueF = 0.0f;
};

} // namespace Orvessa
