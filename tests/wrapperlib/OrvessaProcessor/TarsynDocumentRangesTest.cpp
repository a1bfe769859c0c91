// The shipped contents description read without the engine: the instrument's own and host
// parameters have the kinds and ranges the instrument defines for them, in plain units, checked
// against the mapping formulas computed here.

#include "ContentDocumentSupport.h"

#include "wrapperlib/src/Params/ParamDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Orvessa::WrapperLib;

namespace {

enum class EKind
{
    kRaw,         // plain = normalised
    kLinear,      // a + (b - a) x
    kReverse,     // a + (b - a)(1 - x)
    kExponential, // a + (b - a)(e^(kx) - 1)/(e^k - 1)
    kStepped,     // `steps` values from `first` on
};

struct SPartRange
{
    const char* name;
    EKind kind;
    double a = 0.0; // linear, reverse, exponential: the range; stepped: the step count
    double b = 0.0; // stepped: the first value
    double k = 0.0; // exponential: the coefficient
};

constexpr EKind kRaw = EKind::kRaw, kLinear = EKind::kLinear, kReverse = EKind::kReverse, kExp = EKind::kExponential,
                kStepped = EKind::kStepped;

// The host, master and product parameters, as the instrument defines them; the loader's own
// (MPE, "GUI Visible", "PolyMaxAllowedCPU") and "Panic", declared as "VST3_CtrlAllSoundsOff",
// are left out.
const SPartRange kParameters[] = {
    { "VST3_PitchBend", kLinear, -1, 1 },
    { "VST3_CtrlModWheel", kRaw },
    { "VST3_CtrlSustainOnOff", kRaw },
    { "VST3_CtrlAllNotesOff", kRaw },
    { "VST3_AfterTouch", kRaw },
    { "VST3_CtrlAllSoundsOff", kStepped, 2, 0 },
    { "PresetLoading", kStepped, 2, 0 },
    { "Synth_Master_Volume", kExp, -60, 0, -3 },
    { "MPE_Enabled", kStepped, 2, 0 },
    { "MPE_PitchRange", kLinear, 2, 96 },
    { "MPE_SlideMode", kStepped, 3, 0 },
    { "MTS_HasMaster", kStepped, 2, 0 },
    { "MTS_Retuning_Mode", kStepped, 2, 0 },
    { "VU_LevelLeft", kRaw },
    { "VU_LevelRight", kRaw },
    { "FX_Routing", kStepped, 2, 0 },
    { "FX_Enable", kStepped, 2, 0 },
    { "__FX_InGainCompensated", kLinear, -40, 40 },
    { "PlayMode", kStepped, 9, 0 },
    { "LfoMode1", kStepped, 3, 0 },
    { "LfoMode2", kStepped, 3, 0 },
    { "LfoRateType1", kStepped, 4, 0 },
    { "LfoRateType2", kStepped, 4, 0 },
    { "Pan", kRaw },
    { "Detune", kReverse, -0.52, 0.52 },
    { "SubOscRateType", kStepped, 4, 0 },
    { "Feet1", kStepped, 6, 0 },
    { "Feet2", kStepped, 6, 0 },
    { "Mix", kLinear, 0, 2 },
    { "Brilliance", kRaw },
    { "Resonance", kRaw },
    { "KeyFollowLowBrill", kLinear, -1, 1 },
    { "KeyFollowHighBrill", kLinear, -1, 1 },
    { "KeyFollowLowLevel", kLinear, -1, 1 },
    { "KeyFollowHighLevel", kLinear, -1, 1 },
    { "InitialPitchBend", kReverse, 0, 1 },
    { "ArpRateType", kStepped, 4, 0 },
    { "PitchBendCourse", kStepped, 25, 0 },
    { "MasterTune", kLinear, 10.0 / 11.0, 12.0 / 11.0 },
    { "ExpPedal", kRaw },
    { "ReleaseOffset", kExp, 0, 9, 3.1 },
    { "GlideTime", kExp, 0, 2, 6.3333 },
    { "SustainSwitch", kStepped, 2, 0 },
    { "ReleaseMode", kStepped, 2, 0 },
    { "PortaGlissSwitch", kStepped, 2, 0 },
    { "GlissSwitch", kStepped, 2, 0 },
    { "UnisonOn", kStepped, 2, 0 },
    { "UnisonVoiceNb", kStepped, 8, 1 },
    { "UnisonDetune", kLinear, 0, 0.5 },
    { "EnvelopeMode", kStepped, 2, 0 },
    { "NoiseMode", kStepped, 2, 0 },
    { "EnvTimeDispAmt1", kRaw },
    { "EnvTimeDispAmt2", kRaw },
    { "ModDispAmt1", kRaw },
    { "ModDispAmt2", kRaw },
    { "Function1_Mode", kStepped, 3, 0 },
    { "Function2_Mode", kStepped, 3, 0 },
    { "Function3_Mode", kStepped, 3, 0 },
    { "Function1_RateType", kStepped, 4, 0 },
    { "Function2_RateType", kStepped, 4, 0 },
    { "Function3_RateType", kStepped, 4, 0 },
    { "Function1_IsPoly", kStepped, 2, 0 },
    { "Function2_IsPoly", kStepped, 2, 0 },
    { "Function3_IsPoly", kStepped, 2, 0 },
    { "Dispersion_Pitch1", kRaw },
    { "Dispersion_ModSubOscVCA2", kRaw },
    { "DispersionLed1", kRaw },
    { "DispersionLed8", kRaw },
    { "Hardware Preset Channel 1", kRaw },
    { "Hardware Preset Channel 2", kRaw },
    { "LimitedPolyphonyDisplay", kStepped, 8, 1 },
};

double Expected(const SPartRange& part, double x)
{
    switch (part.kind)
    {
    case EKind::kRaw: return x;
    case EKind::kLinear: return part.a + (part.b - part.a) * x;
    case EKind::kReverse: return part.a + (part.b - part.a) * (1.0 - x);
    case EKind::kExponential: return part.a + (part.b - part.a) * std::expm1(part.k * x) / std::expm1(part.k);
    case EKind::kStepped: break;
    }
    return 0.0;
}

class TarsynDocumentRanges : public WrapperTest::ContentDocument
{
};

} // namespace

TEST_F(TarsynDocumentRanges, InstrumentAndHostParametersHaveTheInstrumentsKindsAndRanges)
{
    ASSERT_EQ(Read(TestSupport::ReadWholeFile(std::string(TARSYN_RESOURCES_DIR) + "/Tarsyn V4.xml"), true, "Tarsyn V4.xml"), 1);
    for (const SPartRange& part : kParameters)
    {
        const ParamDescriptor& d = Param(part.name);
        if (part.kind == EKind::kStepped)
        {
            ASSERT_TRUE(d.mDiscrete && d.mItems != nullptr) << part.name;
            ASSERT_EQ(d.mItems->mTexts.size(), static_cast<std::size_t>(part.a)) << part.name;
            // Numbered items carry the step's own value.
            for (std::size_t i = 0; i < d.mItems->mTexts.size(); ++i)
            {
                const std::string& text = d.mItems->mTexts[i];
                char* end = nullptr;
                const double number = std::strtod(text.c_str(), &end);
                if (end != text.c_str() && *end == '\0')
                {
                    EXPECT_EQ(number, part.b + static_cast<double>(i)) << part.name << " item " << i;
                }
            }
            continue;
        }
        ASSERT_FALSE(d.mDiscrete) << part.name;
        for (const double x : { 0.0, 0.25, 0.5, 0.9, 1.0 })
        {
            const Orvessa::MappingTools::PotardMappingValue& m = d.mMapping;
            const float position = m.mFlipped ? 1.0f - static_cast<float>(x) : static_cast<float>(x);
            const float shaped = m.mActiveMapping->Map(position);
            const double plain = m.mIsAbsolute ? shaped : m.mMin + shaped * (m.mMax - m.mMin);
            const double expected = Expected(part, x);
            EXPECT_NEAR(plain, expected, 1e-4 * std::max(1.0, std::fabs(expected))) << part.name << " at " << x;
        }
    }
}
