#pragma once
// The shared start of every end-to-end test: a processor of the built engine library, prepared
// at 48 kHz with the engine's block size and playing the shipped default patch.

#include "EndToEndEngine.h"
#include "support/SignalMeasure.h"

#include <gtest/gtest.h>

namespace EndToEnd {

using Orvessa::Test::IsClean;
using Orvessa::Test::Magnitude;
using Orvessa::Test::NoteHz;
using Orvessa::Test::Peak;
using Orvessa::Test::Pitch;
using Orvessa::Test::Rms;
using Orvessa::Test::Semitones;
using Orvessa::Test::Slice;
using Orvessa::Test::SpreadAround;

class EndToEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine.Ready());
        ASSERT_TRUE(engine.Prepare());
        engine.ApplyDefaultPatch();
        // Short releases keep the tests fast; the patch's own are up to 0.6 s.
        engine.SetPlain("VcaEnv1_Release", 0.05);
        engine.SetPlain("VcaEnv2_Release", 0.05);
        // Layer 1 alone: the two layers start at random phases to each other, which would make
        // levels and spectra differ from run to run. Tests of layer 2 change this back.
        engine.SetPlain("Mix", 2.0);
        // The slow sub-oscillator's routes start at full depth (their knobs are reversed); its free
        // phase would make levels and pitches wander from run to run.
        for (const char* depth : { "ModSubOscVcoCoarse", "ModSubOscVcfCutoff", "ModSubOscVcaLevel",
                 "ModSubOscChannelPanning", "ModAfterTouchSubOscVco", "ModAfterTouchSubOscVcf",
                 "ModAfterTouchSubOscChannelPanning", "ModWheelSubOscVco", "ModWheelSubOscVcf", "ModWheelSubOscVca",
                 "ModWheelSubOscPan" })
            engine.SetNormalised(std::string("ModulationsHandler_") + depth, 1.0f);
        engine.Render(4800);
    }

    // Plays one note for `seconds` and answers its left channel.
    std::vector<float> PlayNote(uint8_t note, double seconds, uint8_t velocity = 100, uint8_t channel = 0)
    {
        engine.NoteOn(note, velocity, channel);
        return engine.RenderSeconds(seconds).left;
    }

    EndToEndEngine engine;
};

} // namespace EndToEnd
