#include "engine/product/TarsynVProcessor.h"

#include <array>
#include <cstdint>

// The fixed patch: which scratch buffers and modulation cells every module and bank renders with.

namespace Orvessa::Processor {

using namespace TarsynVModules;

namespace {

// Addresses in the modulation matrix; null (unconnected) until the matrix has its buffers.
struct MatrixCells
{
    ModulationsManager& matrix;

    bool Ready() const { return matrix.IsPrepared(); }
    float* D(uint32_t voice, uint32_t destination) const
    {
        return Ready() ? matrix.GetVoiceDestination(voice, destination) : nullptr;
    }
    float* M(uint32_t destination) const { return Ready() ? matrix.GetMonoDestination(destination) : nullptr; }
    float* S(uint32_t voice, uint32_t source) const { return Ready() ? matrix.GetVoiceSource(voice, source) : nullptr; }
    float* MS(uint32_t source) const { return Ready() ? matrix.GetMonoSource(source) : nullptr; }
};

} // namespace

void TarsynVProcessor::WireOscillators(uint32_t layer, uint32_t noiseCopy)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.vco[layer];
    const bool lfoPerVoice = layer == 0 ? GetChild<kLfo1>().mIsPoly : GetChild<kLfo2>().mIsPoly;
    // Destinations of inputs 2 to 9; the layers share the ones of the common pitch controls.
    static constexpr std::array<std::array<uint32_t, 8>, 2> kDestinations = { {
        { kDstVco1Pitch, kDstVcoPitch2, kDstVco1PulseWidth, kDstVco1PwmDepth, kDstFeet1, kDstFeet, kDstVco1NoiseLevel,
            kDstVcoPulseWidth2 },
        { kDstVco2Pitch, kDstVcoPitch2, kDstVco2PulseWidth, kDstVco2PwmDepth, kDstFeet2, kDstFeet, kDstVco2NoiseLevel,
            kDstVcoPulseWidth2 },
    } };
    constexpr uint32_t in = 10;
    constexpr uint32_t out = 2;
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        record.Input(v, in, 0) = ScratchBuffer(noiseCopy == 0 ? kNoiseMain1 : kNoiseMain2);
        const uint32_t lfo = lfoPerVoice ? (layer == 0 ? kLfoVoice1 : kLfoVoice2) + v
                                         : (layer == 0 ? kLfoShared1 : kLfoShared2);
        record.Input(v, in, 1) = ScratchBuffer(lfo);
        for (uint32_t i = 0; i < 8; ++i)
            record.Input(v, in, 2 + i) = cells.D(v, kDestinations[layer][i]);
        record.Output(v, out, 0) = ScratchBuffer((layer == 0 ? kVcoMain1 : kVcoMain2) + v);
        record.Output(v, out, 1) = ScratchBuffer((layer == 0 ? kVcoSine1 : kVcoSine2) + v);
    }
}

void TarsynVProcessor::WireFilters(uint32_t layer)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.vcf[layer];
    static constexpr std::array<std::array<uint32_t, 4>, 2> kLayerDestinations = { {
        { kDstVcf1LpCutoff, kDstVcf1HpCutoff, kDstVcf1LpResonance, kDstVcf1HpResonance },
        { kDstVcf2LpCutoff, kDstVcf2HpCutoff, kDstVcf2LpResonance, kDstVcf2HpResonance },
    } };
    static constexpr std::array<uint32_t, 4> kCommonDestinations = { kDstVcfLpCutoff2, kDstVcfHpCutoff2,
        kDstVcfLpResonanceCurve, kDstVcfHpResonanceCurve };
    constexpr uint32_t in = 13;
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        record.Input(v, in, 0) = ScratchBuffer((layer == 0 ? kVcoMain1 : kVcoMain2) + v);
        record.Input(v, in, 1) = ScratchBuffer((layer == 0 ? kVcfEnvOut1 : kVcfEnvOut2) + v);
        record.Input(v, in, 2) = ScratchBuffer((layer == 0 ? kInitialBrillianceOut1 : kInitialBrillianceOut2) + v);
        for (uint32_t i = 0; i < 4; ++i)
            record.Input(v, in, 3 + i) = cells.D(v, kLayerDestinations[layer][i]);
        record.Input(v, in, 7) = cells.M(kDstBrilliance);
        record.Input(v, in, 8) = cells.M(kDstResonance);
        for (uint32_t i = 0; i < 4; ++i)
            record.Input(v, in, 9 + i) = cells.D(v, kCommonDestinations[i]);
        record.Output(v, 1, 0) = ScratchBuffer((layer == 0 ? kVcfOut1 : kVcfOut2) + v);
    }
}

void TarsynVProcessor::WireAmplifiers(uint32_t layer)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.vca[layer];
    static constexpr std::array<std::array<uint32_t, 5>, 2> kDestinations = { {
        { kDstVca1FilterLevel, kDstVca1SineLevel, kDstVca1Level, kDstVcaGain2, kDstPan },
        { kDstVca2FilterLevel, kDstVca2SineLevel, kDstVca2Level, kDstVcaGain2, kDstPan },
    } };
    constexpr uint32_t in = 9;
    constexpr uint32_t out = 2;
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        record.Input(v, in, 0) = ScratchBuffer((layer == 0 ? kVcfOut1 : kVcfOut2) + v);
        record.Input(v, in, 1) = ScratchBuffer((layer == 0 ? kVcoSine1 : kVcoSine2) + v);
        record.Input(v, in, 2) = ScratchBuffer((layer == 0 ? kVcaEnvOut1 : kVcaEnvOut2) + v);
        record.Input(v, in, 3) = ScratchBuffer((layer == 0 ? kInitialLevelOut1 : kInitialLevelOut2) + v);
        for (uint32_t i = 0; i < 5; ++i)
            record.Input(v, in, 4 + i) = cells.D(v, kDestinations[layer][i]);
        record.Output(v, out, 0) = ScratchBuffer((layer == 0 ? kVcaOut0Layer1 : kVcaOut0Layer2) + v);
        record.Output(v, out, 1) = ScratchBuffer((layer == 0 ? kVcaOut1Layer1 : kVcaOut1Layer2) + v);
    }
}

void TarsynVProcessor::WireLfos(uint32_t layer)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.lfo[layer];
    const uint32_t destination = layer == 0 ? kDstLfo1Input : kDstLfo2Input;
    float* noise = ScratchBuffer(layer == 0 ? kNoiseSecond1 : kNoiseSecond2);
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        record.Input(v, 2, 0) = cells.D(v, destination);
        record.Input(v, 2, 1) = noise;
        record.Output(v, 1, 0) = ScratchBuffer((layer == 0 ? kLfoVoice1 : kLfoVoice2) + v);
    }
    record.Input(kVoices, 2, 0) = cells.M(destination);
    record.Input(kVoices, 2, 1) = noise;
    record.Output(kVoices, 1, 0) = ScratchBuffer(layer == 0 ? kLfoShared1 : kLfoShared2);
}

void TarsynVProcessor::WireFilterEnvelopes(uint32_t layer)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.vcfEnv[layer];
    static constexpr std::array<uint32_t, 5> kInputs = { 0, 1, 2, 4, 7 };
    const uint32_t first = layer == 0 ? kDstVcfEnv1First : kDstVcfEnv2First;
    constexpr uint32_t in = 9;
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        for (uint32_t i = 0; i < in; ++i)
            record.Input(v, in, i) = nullptr;
        for (uint32_t i = 0; i < kInputs.size(); ++i)
            record.Input(v, in, kInputs[i]) = cells.D(v, first + i);
        record.Output(v, 1, 0) = ScratchBuffer((layer == 0 ? kVcfEnvOut1 : kVcfEnvOut2) + v);
    }
}

void TarsynVProcessor::WireAmpEnvelopes(uint32_t layer)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.vcaEnv[layer];
    static constexpr std::array<uint32_t, 4> kInputs = { 0, 2, 4, 5 };
    const uint32_t first = layer == 0 ? kDstVcaEnv1First : kDstVcaEnv2First;
    constexpr uint32_t in = 7;
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        for (uint32_t i = 0; i < in; ++i)
            record.Input(v, in, i) = nullptr;
        for (uint32_t i = 0; i < kInputs.size(); ++i)
            record.Input(v, in, kInputs[i]) = cells.D(v, first + i);
        record.Output(v, 1, 0) = ScratchBuffer((layer == 0 ? kVcaEnvOut1 : kVcaEnvOut2) + v);
    }
}

void TarsynVProcessor::WireDispersedEnvelope(uint32_t bank)
{
    static constexpr std::array<uint32_t, 4> kOutputs = { kInitialLevelOut1, kInitialLevelOut2,
        kInitialBrillianceOut1, kInitialBrillianceOut2 };
    auto& record = mIO.dispersedEnv[bank];
    record.inputs.fill(nullptr);
    for (uint32_t v = 0; v < kVoices; ++v)
        record.Output(v, 1, 0) = ScratchBuffer(kOutputs[bank] + v);
}

void TarsynVProcessor::WireFunction(uint32_t k)
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };
    auto& record = mIO.function[k - 1];
    const uint32_t first = kDstFunctionFirst + 2 * (k - 1);
    const uint32_t source = kSrcFunction1 + (k - 1);
    // The generators write straight into the matrix's source buffers.
    for (uint32_t v = 0; v < kVoices; ++v)
    {
        record.Input(v, 2, 0) = cells.D(v, first);
        record.Input(v, 2, 1) = cells.D(v, first + 1);
        record.Output(v, 1, 0) = cells.S(v, source);
    }
    record.Input(kVoices, 2, 0) = cells.M(first);
    record.Input(kVoices, 2, 1) = cells.M(first + 1);
    record.Output(kVoices, 1, 0) = cells.MS(source);
}

void TarsynVProcessor::WireSingleModules()
{
    const MatrixCells cells { GetChild<kModulationsHandler>().Matrix() };

    mIO.arp.inputs.fill(nullptr);
    mIO.arp.inputs[0] = cells.M(kDstArpInput0);
    mIO.arp.inputs[1] = cells.M(kDstArpInput1);

    mIO.noise.outputs = { ScratchBuffer(kNoiseMain1), ScratchBuffer(kNoiseSecond1), ScratchBuffer(kNoiseMain2),
        ScratchBuffer(kNoiseSecond2) };

    mIO.subOsc.inputs = { cells.M(kDstSubOscRate), ScratchBuffer(kNoiseSecond1) };
    mIO.subOsc.outputs = { cells.MS(kSrcSubOsc) };

    mIO.ringMod.inputs = { ScratchBuffer(kVoiceSumLeft), ScratchBuffer(kVoiceSumRight),
        cells.M(kDstRingModAttack), cells.M(kDstRingModDecay), cells.M(kDstRingModDepth), cells.M(kDstRingModSpeed),
        cells.M(kDstRingModAmount) };
    mIO.ringMod.outputs = { ScratchBuffer(kRingModLeft), ScratchBuffer(kRingModRight) };

    mIO.wah.inputs = { ScratchBuffer(kRingModLeft), cells.M(kDstWahPedal), ScratchBuffer(kRingModRight),
        cells.M(kDstWahPedal) };
    mIO.wah.outputs = { ScratchBuffer(kWahLeft), ScratchBuffer(kWahRight) };

    mIO.chorus.inputs = { ScratchBuffer(kWahLeft), ScratchBuffer(kWahRight), cells.M(kDstChorusSpeed),
        cells.M(kDstChorusDepth) };
    mIO.chorus.outputs = { ScratchBuffer(kChorusLeft), ScratchBuffer(kChorusRight) };

    mIO.hwOutput.inputs = { ScratchBuffer(kChorusLeft), ScratchBuffer(kChorusRight) };
    mIO.hwOutput.outputs = { ScratchBuffer(kHwOutputLeft), ScratchBuffer(kHwOutputRight) };

    mIO.effects.inputs = { ScratchBuffer(kHwOutputLeft), ScratchBuffer(kHwOutputRight), cells.M(kDstEffects1),
        cells.M(kDstEffects3), cells.M(kDstEffects5), cells.M(kDstEffects2), cells.M(kDstEffects4), cells.M(kDstEffects6) };
    mIO.effects.outputs = { ScratchBuffer(kEffectsLeft), ScratchBuffer(kEffectsRight) };

    mIO.glider.inputs = { cells.M(kDstNoteGlider) };
}

} // namespace Orvessa::Processor
