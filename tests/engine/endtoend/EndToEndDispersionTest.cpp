// Per-voice dispersion through the engine library: with the envelope time spread turned up, each
// voice's initial level envelope decays over its own time, measured on the rendered output only.

#include "EndToEndTest.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#if defined(TARSYN_ENGINE_LIBRARY)

namespace EndToEnd {
namespace {

constexpr double kDecay = 0.8;
constexpr double kHeld = 1.4; // past the longest stretched decay
// Eleven periods of note 57, so a window's level does not depend on where the wave's cycle falls.
constexpr double kWindow = 0.05;
constexpr double kHop = 0.001;
// On ratios of times: the notes' free-running phases move a crossing by up to about 1 %; the
// smallest listed spread other than 0 stretches a time by 6.5 %.
constexpr double kTolerance = 0.02;

class EndToEndDispersion : public EndToEndTest
{
protected:
    struct SStrike
    {
        int voice = -1;
        std::vector<double> levels; // short-window levels against the held level, a hop apart, from 0 s
    };

    void SetUp() override
    {
        EndToEndTest::SetUp();
        // A flat amplifier envelope (at its shortest attack) and a filter envelope that settles at once, so that only the
        // initial level envelope moves the level, and its decay starts with the note.
        engine.SetPlain("VcaEnv1_Attack", 0.0025);
        engine.SetPlain("VcaEnv1_Sustain", 1.0);
        engine.SetPlain("VcfEnv1_AttackLevel", 0.0);
        engine.SetPlain("VcfEnv1_Sustain", 0.0);
        // Every voice free again soon after its key, so one busy light names the next note's voice.
        engine.SetPlain("VcfEnv1_Release", 0.05);
        engine.SetPlain("VcfEnv2_Release", 0.05);
        engine.SetNormalised("VCA1_InitialLevel", 1.0f);
        engine.SetPlain("InitialLevelEnv1_ADSRDisp_Attack", 0.0);
        engine.SetPlain("InitialLevelEnv1_ADSRDisp_Decay", kDecay);
    }

    // The voice whose busy light is on, or -1 when none or several are.
    int LitVoice()
    {
        int lit = -1;
        int count = 0;
        for (int v = 0; v < 8; ++v)
            if (engine.Normalised("DispersionLed" + std::to_string(v + 1)) == 1.0f)
            {
                lit = v;
                ++count;
            }
        return count == 1 ? lit : -1;
    }

    // A hard note held until its decay is long over, then released until it is silent.
    SStrike Strike()
    {
        engine.NoteOn(57, 127);
        const std::vector<float> sound = engine.RenderSeconds(kHeld).left;
        SStrike strike;
        strike.voice = LitVoice();
        engine.NoteOff(57);
        engine.RenderSeconds(0.15);
        const double held = Rms(Slice(sound, kSampleRate, kHeld - 0.2, kHeld));
        for (double t = 0.0; t + kWindow <= kHeld; t += kHop)
            strike.levels.push_back(Rms(Slice(sound, kSampleRate, t, t + kWindow)) / held);
        return strike;
    }

    // When the level has come down to `threshold` times the held level, between two hops. A
    // window's level is the one at its middle.
    static double Crossing(const std::vector<double>& levels, double threshold)
    {
        for (size_t k = 1; k < levels.size(); ++k)
            if (levels[k] <= threshold)
            {
                const double fraction = (levels[k - 1] - threshold) / (levels[k - 1] - levels[k]);
                return (static_cast<double>(k) - 1.0 + fraction) * kHop + 0.5 * kWindow;
            }
        return 0.0;
    }

    // One strike per voice, indexed by the voice that lit: the time each took to come halfway down
    // from the first strike's starting level to the held level. One threshold for all, so a faster
    // decay's lower first window does not move it.
    void HalfTimesOfEveryVoice(std::array<double, 8>& times)
    {
        times.fill(0.0);
        double threshold = 0.0;
        for (int n = 0; n < 8; ++n)
        {
            const SStrike strike = Strike();
            if (n == 0)
            {
                ASSERT_GT(strike.levels.front(), 1.5) << "the initial level does not lift the start";
                threshold = 1.0 + 0.5 * (strike.levels.front() - 1.0);
            }
            ASSERT_GE(strike.voice, 0);
            ASSERT_LT(strike.voice, 8);
            times[static_cast<size_t>(strike.voice)] = Crossing(strike.levels, threshold);
        }
        for (size_t v = 0; v < 8; ++v)
            EXPECT_GT(times[v], 0.0) << "voice " << v << " never played or never decayed";
    }
};

// Voice 0's spread is 0, so its time is the nominal one. The stretches follow from the layer 1
// initial level list (0, 0.48, 0.13, -0.41, 0.29, 0.52, -0.28, 0.21) at half depth for amount 1.
TEST_F(EndToEndDispersion, EachVoicesDecayIsStretchedByItsListedSpread)
{
    engine.SetPlain("EnvTimeDispAmt1", 1.0);
    const std::array<double, 8> stretch = { 1.0, 1.24, 1.065, 0.795, 1.145, 1.26, 0.86, 1.105 };
    std::array<double, 8> times;
    ASSERT_NO_FATAL_FAILURE(HalfTimesOfEveryVoice(times));
    ASSERT_GT(times[0], 0.0);
    for (size_t v = 0; v < 8; ++v)
        EXPECT_NEAR(times[v] / times[0], stretch[v], kTolerance) << "voice " << v;
}

TEST_F(EndToEndDispersion, AmountZeroGivesEveryVoiceTheSameDecay)
{
    engine.SetPlain("EnvTimeDispAmt1", 0.0);
    std::array<double, 8> times;
    ASSERT_NO_FATAL_FAILURE(HalfTimesOfEveryVoice(times));
    ASSERT_GT(times[0], 0.0);
    for (size_t v = 1; v < 8; ++v)
        EXPECT_NEAR(times[v] / times[0], 1.0, kTolerance) << "voice " << v;
}

} // namespace
} // namespace EndToEnd

#endif
