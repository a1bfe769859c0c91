#pragma once
// The instrument's engine parameters as the plug-in binds them, written out independently of the
// engine's code: every processor-level name, the first and last name of every module range and a
// few from the middle, the initial normalised values a host sees and the link lists.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace TarsynVLayout {

constexpr uint32_t kParameterCount = 7269;
constexpr uint32_t kFirstOwnId = 7102;

// Names of 7102 .. 7268.
inline std::vector<std::string> OwnNames()
{
    std::vector<std::string> names = { "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff",
        "VST3_CtrlAllNotesOff", "VST3_AfterTouch", "Panic", "PresetLoading", "GUI Visible", "Synth_Master_Volume",
        "MPE_Enabled", "MPE_PitchRange", "MPE_SlideMode", "MPE_GlobalBrightness", "MTS_HasMaster", "MTS_Retuning_Mode",
        "VU_LevelLeft", "VU_LevelRight" };
    for (const char* prefix : { "MPE_PitchBend_", "MPE_Aftertouch_", "MPE_Brightness_" })
    {
        for (int c = 0; c < 16; ++c)
            names.push_back(prefix + std::to_string(c));
    }
    for (const char* name : { "PlayMode", "LfoMode1", "LfoMode2", "LfoRateType1", "LfoRateType2", "Pan", "Detune",
             "SubOscRateType", "Feet1", "Feet2", "Mix", "Brilliance", "Resonance", "KeyFollowLowBrill",
             "KeyFollowHighBrill", "KeyFollowLowLevel", "KeyFollowHighLevel", "InitialPitchBend", "ArpRateType",
             "PitchBendCourse", "MasterTune", "ExpPedal", "ReleaseOffset", "GlideTime", "SustainSwitch", "ReleaseMode",
             "PortaGlissSwitch", "GlissSwitch", "UnisonOn", "UnisonVoiceNb", "UnisonDetune", "EnvelopeMode",
             "NoiseMode", "EnvTimeDispAmt1", "EnvTimeDispAmt2", "ModDispAmt1", "ModDispAmt2", "Function1_Mode",
             "Function2_Mode", "Function3_Mode", "Function1_RateType", "Function2_RateType", "Function3_RateType",
             "Function1_IsPoly", "Function2_IsPoly", "Function3_IsPoly", "Dispersion_Pitch1", "Dispersion_PW1",
             "Dispersion_HPCutoff1", "Dispersion_HPRes1", "Dispersion_LPCutoff1", "Dispersion_LPRes1",
             "Dispersion_VcfEnv1Attack", "Dispersion_VcfEnv1Decay", "Dispersion_VcfEnv1Release",
             "Dispersion_VcaEnv1Attack", "Dispersion_VcaEnv1Decay", "Dispersion_VcaEnv1Release", "Dispersion_Sine1",
             "Dispersion_InitialBrilliance1", "Dispersion_InitialLevel1", "Dispersion_Pitch2", "Dispersion_PW2",
             "Dispersion_HPCutoff2", "Dispersion_HPRes2", "Dispersion_LPCutoff2", "Dispersion_LPRes2",
             "Dispersion_VcfEnv2Attack", "Dispersion_VcfEnv2Decay", "Dispersion_VcfEnv2Release",
             "Dispersion_VcaEnv2Attack", "Dispersion_VcaEnv2Decay", "Dispersion_VcaEnv2Release", "Dispersion_Sine2",
             "Dispersion_ModLfoPW1", "Dispersion_ModLfoPW2", "Dispersion_InitialBrilliance2",
             "Dispersion_InitialLevel2", "Dispersion_ModAfterTouchVcaLevel1", "Dispersion_ModAfterTouchVcaLevel2",
             "Dispersion_ModAfterTouchCutoff1", "Dispersion_ModAfterTouchCutoff2", "Dispersion_ModSubOscVCO1",
             "Dispersion_ModSubOscVCO2", "Dispersion_ModSubOscVCF1", "Dispersion_ModSubOscVCF2",
             "Dispersion_ModSubOscVCA1", "Dispersion_ModSubOscVCA2", "DispersionLed1", "DispersionLed2",
             "DispersionLed3", "DispersionLed4", "DispersionLed5", "DispersionLed6", "DispersionLed7",
             "DispersionLed8", "Hardware Preset Channel 1", "Hardware Preset Channel 2", "PolyMaxAllowedCPU",
             "LimitedPolyphonyDisplay", "ToolTipUpdate", "ToolTipText" })
        names.push_back(name);
    return names;
}

// Module parameters: the first and last of every module's range, and some in between.
inline const std::vector<std::pair<uint32_t, std::string>>& ModuleNames()
{
    static const std::vector<std::pair<uint32_t, std::string>> names = {
        { 0, "Arp_Mode" },
        { 14, "Arp_OffOn" },
        { 37, "Arp_Pattern" },
        { 38, "VCO1_Freq" },
        { 53, "VCO1_ModDispAmt" },
        { 56, "VCO1_DispersionSeed3" },
        { 57, "VCO1_DispersionSeed4" },
        { 58, "VCO2_Freq" },
        { 77, "VCO2_DispersionSeed4" },
        { 78, "TarsynLFO1_Mode" },
        { 92, "TarsynLFO1_Waveform" },
        { 93, "TarsynLFO2_Mode" },
        { 107, "TarsynLFO2_Waveform" },
        { 108, "VCF1_LpfOn" },
        { 114, "VCF1_Brilliance" },
        { 124, "VCF1___LPCutoffDisp" },
        { 131, "VCF1_DispersionSeed4" },
        { 132, "VCF2_LpfOn" },
        { 155, "VCF2_DispersionSeed4" },
        { 156, "VCA1_VcfLevel" },
        { 159, "VCA1_Panning" },
        { 165, "VCA1_Channel" },
        { 166, "VCA2_VcfLevel" },
        { 175, "VCA2_Channel" },
        { 176, "VcfEnv1_InitialLevel" },
        { 192, "VcfEnv1_EnvelopeMode" },
        { 199, "VcfEnv1_DispersionSeed3" },
        { 200, "VcfEnv2_InitialLevel" },
        { 223, "VcfEnv2_DispersionSeed3" },
        { 224, "VcaEnv1_Attack" },
        { 236, "VcaEnv1_EnvTimeDispersionAmount" },
        { 242, "VcaEnv1_DispersionSeed3" },
        { 243, "VcaEnv2_Attack" },
        { 261, "VcaEnv2_DispersionSeed3" },
        { 262, "InitialLevelEnv1_ADSRDisp_Attack" },
        { 279, "InitialLevelEnv1_ADSRDisp_DispersionAmount" },
        { 280, "InitialLevelEnv1_DispersionSeed1" },
        { 281, "InitialLevelEnv2_ADSRDisp_Attack" },
        { 299, "InitialLevelEnv2_DispersionSeed1" },
        { 300, "InitialBrillianceEnv1_ADSRDisp_Attack" },
        { 318, "InitialBrillianceEnv1_DispersionSeed1" },
        { 319, "InitialBrillianceEnv2_ADSRDisp_Attack" },
        { 337, "InitialBrillianceEnv2_DispersionSeed1" },
        { 338, "SubOsc_Mode" },
        { 352, "SubOsc_Waveform" },
        { 353, "GliderInitialBend_On" },
        { 358, "GliderInitialBend_StartFromLastTarget" },
        { 359, "Glider_On" },
        { 363, "Glider_Continuous_Tuning" },
        { 364, "Glider_StartFromLastTarget" },
        { 365, "RingMod_RingModLeft_" },
        { 366, "RingMod_RingModRight_" },
        { 367, "RingMod_Lfo_Mode" },
        { 381, "RingMod_Lfo_Waveform" },
        { 382, "RingMod_Attack" },
        { 397, "RingMod___EnvReleaseDispersion" },
        { 398, "RingMod_DCBlockerL_ConfCutoff" },
        { 399, "RingMod_DCBlockerR_ConfCutoff" },
        { 400, "RingMod_Depth" },
        { 402, "RingMod_Speed" },
        { 403, "Wah_Cutoff" },
        { 404, "Wah_Bypass" },
        { 405, "HWOutput_Volume" },
        { 406, "HWOutput_FootPedal" },
        { 407, "HWOutput_On" },
        { 408, "TarsynChorus_SlowLFO_Mode" },
        { 423, "TarsynChorus_FastLFO_Mode" },
        { 438, "TarsynChorus_Speed" },
        { 441, "TarsynChorus_Tremolo" },
        { 442, "ModulationsHandler_Modulations_Dst1_Src1_Amount" },
        { 443, "ModulationsHandler_Modulations_Dst1_Src2_Amount" },
        { 464, "ModulationsHandler_Modulations_Dst2_Src1_Amount" },
        { 2355, "ModulationsHandler_Modulations_Dst87_Src22_Amount" },
        { 2356, "ModulationsHandler_Modulations_Dst1_Src1_Activated" },
        { 4269, "ModulationsHandler_Modulations_Dst87_Src22_Activated" },
        { 4270, "ModulationsHandler_ModMixer_Combinate_MapFunction_LastActivePointIndex" },
        { 4335, "ModulationsHandler_ModMixer_Combinate_MapFunction_RandomY12" },
        { 4337, "ModulationsHandler_ModMixer_Combinate_Amount" },
        { 4339, "ModulationsHandler_ModMixer_Operator" },
        { 4340, "ModulationsHandler_ModAfterTouchCutoffVcf1" },
        { 4353, "ModulationsHandler_ModWheel" },
        { 4361, "ModulationsHandler_ModMixer_MMOperator" },
        { 4368, "ModulationsHandler_ModDispAmt1" },
        { 4371, "ModulationsHandler_KeyboardEnable" },
        { 4372, "VelocityCurve_LastActivePointIndex" },
        { 4397, "VelocityCurve_RandomY4" },
        { 4398, "AfterTouchCurve_LastActivePointIndex" },
        { 4423, "AfterTouchCurve_RandomY4" },
        { 4424, "ModWheelCurve_LastActivePointIndex" },
        { 4449, "ModWheelCurve_RandomY4" },
        { 4450, "KbdCurve_LastActivePointIndex" },
        { 4452, "KbdCurve_Bipolar" },
        { 4475, "KbdCurve_RandomY4" },
        { 4476, "Function1_MultiPointEnvelope_Mode" },
        { 4490, "Function1_MultiPointEnvelope_LastActivePointIndex" },
        { 4492, "Function1_MultiPointEnvelope_Bipolar" },
        { 4625, "Function1_MultiPointEnvelope_Tension1" },
        { 4824, "Function1_MultiPointEnvelope_SustainPoint" },
        { 4826, "Function1_MultiPointEnvelope_EnvMode" },
        { 4827, "Function2_MultiPointEnvelope_Mode" },
        { 5177, "Function2_MultiPointEnvelope_EnvMode" },
        { 5178, "Function3_MultiPointEnvelope_Mode" },
        { 5528, "Function3_MultiPointEnvelope_EnvMode" },
        { 5529, "FX1_BypassUselessParam" },
        { 5530, "FX1_Reverb_Predelay" },
        { 5545, "FX1_Reverb_Wet" },
        { 5728, "FX1_Compressor_InputGain" },
        { 5839, "FX1_BitCrusher_Wet" },
        { 6034, "FX1_FlangerVantreLite_Stereo Input Mix" },
        { 6035, "FX1_ModuleType" },
        { 6040, "FX1_Dry_Wet" },
        { 6051, "FX1_Dry_Wet_Internal" },
        { 6052, "FX2_BypassUselessParam" },
        { 6411, "FX2_ParamEq_Gain3" },
        { 6521, "FX2_Distortion_Filter_Slope" },
        { 6574, "FX2_Dry_Wet_Internal" },
        { 6575, "FX3_BypassUselessParam" },
        { 7097, "FX3_Dry_Wet_Internal" },
        { 7098, "FX4_BypassUselessParam" },
        { 7099, "FX_Routing" },
        { 7100, "FX_Enable" },
        { 7101, "__FX_InGainCompensated" },
    };
    return names;
}

// Links of the processor-level parameters, in the order they are written.
inline const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& Links()
{
    static const std::vector<std::pair<uint32_t, std::vector<uint32_t>>> links = {
        { 7103, { 4353 } },
        { 7116, { 363 } },
        { 7172, { 159, 169 } },
        { 7178, { 114, 138 } },
        { 7179, { 115, 139 } },
        { 7180, { 117, 141 } },
        { 7181, { 118, 142 } },
        { 7182, { 160, 170 } },
        { 7183, { 161, 171 } },
        { 7188, { 403, 406 } },
        { 7198, { 192, 216, 235, 254 } },
        { 7200, { 193, 236, 317, 279 } },
        { 7201, { 217, 255, 336, 298 } },
        { 7202, { 53, 4368 } },
        { 7203, { 73, 4369 } },
        { 7204, { 4476 } },
        { 7205, { 4827 } },
        { 7206, { 5178 } },
    };
    return links;
}

// Normalised values right after construction, as the plug-in reads them (every other
// parameter of these ranges reads 0).
inline const std::vector<std::pair<uint32_t, float>>& InitialValues()
{
    static const std::vector<std::pair<uint32_t, float>> values = {
        { 7102, 0.0f }, // the wheel at its bottom until the first reset
        { 7110, 1.0f }, // 0 dB
        { 7119, 0.5f },
        { 7134, 0.5f },
        { 7135, 0.0f },
        { 7173, 0.0f },
        { 7196, 0.0f },
        { 7266, 0.0f },
        { 165, 0.0f }, // VCA1_Channel
        { 175, 1.0f }, // VCA2_Channel: the second layer's pan is mirrored
        { 363, 1.0f }, // Glider_Continuous_Tuning
        { 4452, 1.0f }, // KbdCurve_Bipolar
        { 4487, 1.0f }, // Function1 ControlRate
        { 4486, 1.0f }, // Function1 GateIn
        { 4492, 1.0f }, // Function1 Bipolar
        { 5189, 1.0f }, // Function3 ControlRate
        { 7099, 0.0f },
        { 7101, 0.5f }, // 0 dB
    };
    return values;
}

} // namespace TarsynVLayout
