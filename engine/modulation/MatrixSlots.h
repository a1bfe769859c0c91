#pragma once
// The instrument's modulation sources and destinations by name, numbered as the plug-in's
// modulation editors address a route ("Dst<d>_Src<s>_Amount"). A name with "First" marks the
// first of a run whose members follow one another.

#include <cstdint>

namespace Orvessa::Processor {

enum EMatrixSource : uint32_t
{
    kSrcLfo1 = 0,
    kSrcLfo2,
    kSrcVcfEnv1,
    kSrcVcfEnv2,
    kSrcVcaEnv1,
    kSrcVcaEnv2,
    kSrcSubOsc,
    kSrcModWheelCurve,
    kSrcVelocityCurve,
    kSrcAfterTouchCurve,
    kSrcKeyCurve,
    kSrcFunction1,
    kSrcFunction2,
    kSrcFunction3,
    kSrcBrightness,
    kSrcModWheel,
    kSrcAfterTouch,
    kSrcMixer,
    kSrcMixerCopy2,
    kSrcMixerCopy3,
    kSrcMixerInput1,
    kSrcMixerInput2,
    kMatrixSourceCount
};

enum EMatrixDestination : uint32_t
{
    kDstMix = 0,
    kDstDetune,
    kDstPan,
    kDstRingModAttack,
    kDstRingModDecay,
    kDstRingModDepth,
    kDstRingModSpeed,
    kDstRingModAmount,
    kDstArpInput0,
    kDstArpInput1,
    kDstNoteGlider,
    kDstVcoPitch2,
    kDstFeet,
    kDstVcoPulseWidth2,
    kDstVco1Pitch,
    kDstFeet1,
    kDstVco1PulseWidth,
    kDstLfo1Input,
    kDstVco1PwmDepth,
    kDstVco1NoiseLevel,
    kDstVca1SineLevel,
    kDstVco2Pitch,
    kDstFeet2,
    kDstVco2PulseWidth,
    kDstLfo2Input,
    kDstVco2PwmDepth,
    kDstVco2NoiseLevel,
    kDstVca2SineLevel,
    kDstBrilliance,
    kDstResonance,
    kDstVcfHpCutoff2,
    kDstVcfHpResonanceCurve,
    kDstVcfLpCutoff2,
    kDstVcfLpResonanceCurve,
    kDstVcf1HpCutoff,
    kDstVcf1HpResonance,
    kDstVcf1LpCutoff,
    kDstVcf1LpResonance,
    kDstVca1FilterLevel,
    kDstVcf2HpCutoff,
    kDstVcf2HpResonance,
    kDstVcf2LpCutoff,
    kDstVcf2LpResonance,
    kDstVca2FilterLevel,
    kDstVcaGain2,
    kDstReleaseOffset,
    // Filter envelope inputs 0, 1, 2, 4, 7; amplifier envelope inputs 0, 2, 4, 5.
    kDstVcfEnv1First,
    kDstVcaEnv1First = kDstVcfEnv1First + 5,
    kDstVca1Level = kDstVcaEnv1First + 4,
    kDstVcfEnv2First,
    kDstVcaEnv2First = kDstVcfEnv2First + 5,
    kDstVca2Level = kDstVcaEnv2First + 4,
    kDstSubOscRate,
    kDstSubOscToPitch,
    kDstSubOscToFilter,
    kDstSubOscToLevel,
    kDstSubOscToPan,
    // Two inputs per function generator, generator 1 first.
    kDstFunctionFirst,
    kDstMixerAmount = kDstFunctionFirst + 6,
    kDstWahPedal,
    kDstChorusSpeed,
    kDstChorusDepth,
    // Effects rack inputs 2 to 7 take these in the order 1, 3, 5, 2, 4, 6.
    kDstEffects1,
    kDstEffects2,
    kDstEffects3,
    kDstEffects4,
    kDstEffects5,
    kDstEffects6,
    kMatrixDestinationCount
};

static_assert(kDstArpInput0 == 8 && kDstVco1Pitch == 14 && kDstVca2SineLevel == 27 && kDstVcaGain2 == 44
    && kDstVcfEnv1First == 46 && kDstVca1Level == 55 && kDstVca2Level == 65 && kDstFunctionFirst == 71
    && kDstEffects1 == 81 && kMatrixSourceCount == 22 && kMatrixDestinationCount == 87);

} // namespace Orvessa::Processor
