#pragma once
// The host transport a test scripts: tempo, running or not, and a song position that moves on with
// every rendered block while it runs.

#include "engine/framework/BlockSpec.h"

#include <cstdint>

namespace Orvessa::Test {

struct ScriptedTransport
{
    float tempo = 120.0f;
    bool playing = false;
    double songPosition = 0.0;

    void Stamp(BlockSpec& block) const
    {
        block.tempo = tempo;
        block.playing = playing ? 1 : 0;
        block.positionBeats = static_cast<float>(songPosition);
    }

    void Advance(uint32_t frames, float sampleRate)
    {
        if (playing)
            songPosition += frames * static_cast<double>(tempo) / 60.0 / sampleRate;
    }
};

} // namespace Orvessa::Test
