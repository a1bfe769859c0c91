// Velocity through the engine library: the initial level and initial brilliance envelopes make
// a hard-played note louder and brighter at its start than a soft one, and the difference fades
// as the envelopes decay. Measured on the rendered output only.

#include "EndToEndTest.h"

#include <cstdint>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

class EndToEndVelocity : public EndToEndTest
{
protected:
    // Plays note 45 at a velocity and answers its first 0.8 s, then lets it end.
    std::vector<float> Strike(uint8_t velocity)
    {
        const std::vector<float> out = PlayNote(45, 0.8, velocity);
        engine.NoteOff(45);
        engine.RenderSeconds(0.3);
        return out;
    }

    // The level of the tenth harmonic against the fundamental's.
    static double Brightness(const std::vector<float>& window)
    {
        return Magnitude(window, kSampleRate, 10.0 * NoteHz(45)) / Magnitude(window, kSampleRate, NoteHz(45));
    }
};

TEST_F(EndToEndVelocity, HardNotesStartLouderAndTheDifferenceDecays)
{
    engine.SetNormalised("VCA1_InitialLevel", 1.0f);
    engine.SetPlain("InitialLevelEnv1_ADSRDisp_Decay", 0.2);
    const std::vector<float> soft = Strike(20);
    const std::vector<float> hard = Strike(127);
    const double startRatio = Rms(Slice(hard, kSampleRate, 0.02, 0.07)) / Rms(Slice(soft, kSampleRate, 0.02, 0.07));
    const double laterRatio = Rms(Slice(hard, kSampleRate, 0.6, 0.7)) / Rms(Slice(soft, kSampleRate, 0.6, 0.7));
    EXPECT_GT(startRatio, 1.5) << startRatio;
    EXPECT_NEAR(laterRatio, 1.0, 0.05) << laterRatio;
    EXPECT_TRUE(IsClean(hard, 4.0f));
}

TEST_F(EndToEndVelocity, HardNotesStartBrighterAndTheDifferenceDecays)
{
    engine.SetNormalised("VCF1_InitialBrilliance", 1.0f);
    engine.SetPlain("InitialBrillianceEnv1_ADSRDisp_Decay", 0.2);
    // A low cutoff leaves the tenth harmonic for the brilliance to open.
    engine.SetPlain("VCF1_LpfCutoffFreq", 400.0);
    const std::vector<float> soft = Strike(20);
    const std::vector<float> hard = Strike(127);
    const double start = Brightness(Slice(hard, kSampleRate, 0.02, 0.07)) / Brightness(Slice(soft, kSampleRate, 0.02, 0.07));
    const double later = Brightness(Slice(hard, kSampleRate, 0.6, 0.7)) / Brightness(Slice(soft, kSampleRate, 0.6, 0.7));
    EXPECT_GT(start, 2.0) << start;
    EXPECT_NEAR(later, 1.0, 0.1) << later;
}

} // namespace
} // namespace EndToEnd

#endif
