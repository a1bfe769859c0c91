// What one module costs, rendered on its own through its block calls at 48 kHz in engine blocks
// of 48 frames (1 ms), set up as a sounding voice uses it. The "x_realtime" counter is seconds of
// audio per second of processor time for one copy; a full voice runs two oscillators, two
// filters, two amplifiers and four envelopes, and the instrument eight voices.

#include "engine/effects/Chorus.h"
#include "engine/effects/Flanger.h"
#include "engine/effects/FlangerVantreLite.h"
#include "engine/effects/Phaser.h"
#include "engine/framework/Module.h"
#include "engine/framework/ParamNameWriter.h"
#include "engine/framework/UnitModule.h"
#include "engine/instrument/TarsynChorus.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynStereoRingMod.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "engine/instrument/VCA.h"
#include "engine/instrument/VCO.h"
#include "engine/modulation/MultiPointEnvelope.h"
#include "support/ModuleHarness.h"
#if __has_include("engine/instrument/VCF.h")
#include "engine/instrument/VCF.h"
#define TARSYN_BENCH_VCF 1
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

using namespace Orvessa;
using namespace Orvessa::Processor;
using Orvessa::Test::ModuleHarness;

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr uint32_t kFrames = 48;

// A parameter's index by its own name, so that a module is set up by the names of its table.
std::optional<uint32_t> IndexOf(const dsp::Module& module, std::string_view name)
{
    for (uint32_t index = 0; index < 1024; ++index)
    {
        char text[256];
        dsp::ParamNameWriter writer(text, sizeof(text));
        module.GetParameterName(index, writer);
        if (writer.neededLength == 0)
            return std::nullopt;
        if (std::string_view(text, writer.length) == name)
            return index;
    }
    return std::nullopt;
}

void SetByName(dsp::Module& module, std::string_view name, float normalised)
{
    if (const auto index = IndexOf(module, name))
        module.SetParameterValue(*index, normalised);
}

// Audio on the given inputs: a 220 Hz sawtooth-like ramp, so filters and amplifiers see a
// full-band signal. The other inputs are inactive modulation channels.
void FeedAudio(ModuleHarness& harness, uint32_t inputs, std::initializer_list<uint32_t> audio)
{
    for (uint32_t i = 0; i < inputs; ++i)
    {
        harness.SetInputActive(i, false);
        harness.FillInput(i, 0.0f);
    }
    for (uint32_t input : audio)
    {
        harness.SetInputActive(input, true);
        for (uint32_t f = 0; f < kFrames; ++f)
            harness.Input(input)[f] = 0.8f * (std::fmod(static_cast<float>(f) * 220.0f / kSampleRate, 1.0f) * 2.0f - 1.0f);
    }
}

// Runs the module block after block; `perBlock` may change inputs or parameters between blocks.
template <typename PerBlock>
void Render(benchmark::State& state, dsp::Module& module, ModuleHarness& harness, PerBlock perBlock)
{
    for (int warmUp = 0; warmUp < 200; ++warmUp)
        harness.Render(module, kFrames);
    uint64_t block = 0;
    for (auto _ : state)
    {
        perBlock(block++);
        harness.Render(module, kFrames);
        benchmark::DoNotOptimize(harness.Output(0)[0]);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kFrames / kSampleRate, benchmark::Counter::kIsRate);
}

void NoChange(uint64_t) {}

void RenderVco(benchmark::State& state, uint32_t outputs)
{
    VCO vco;
    ModuleHarness harness(VCO::kInputCount, outputs, kFrames);
    FeedAudio(harness, VCO::kInputCount, {});
    vco.SetSampleRate(kFrames, kSampleRate);
    vco.SetParameterPlainValue(VCO::kFreq, 220.0f);
    vco.SetParameterValue(VCO::kGenerateOutput, 1.0f);
    vco.SetParameterValue(VCO::kSawOn, static_cast<float>(state.range(0) & 1));
    vco.SetParameterValue(VCO::kSquareOn, static_cast<float>((state.range(0) >> 1) & 1));
    vco.SetParameterValue(VCO::kTriOn, static_cast<float>((state.range(0) >> 2) & 1));
    vco.SetParameterValue(VCO::kPW, 0.3f);
    if (state.range(1) != 0)
    {
        // Pulse-width modulation by a 5 Hz LFO at audio rate: the width smoother moves each sub-sample.
        vco.SetParameterValue(VCO::kPWM, 0.6f);
        harness.SetInputActive(VCO::kInPwmSignal, true);
        Render(state, vco, harness, [&](uint64_t block) {
            for (uint32_t f = 0; f < kFrames; ++f)
                harness.Input(VCO::kInPwmSignal)[f] =
                    std::sin(6.2831853f * 5.0f * static_cast<float>(block * kFrames + f) / kSampleRate);
        });
        return;
    }
    Render(state, vco, harness, NoChange);
}

void Vco(benchmark::State& state)
{
    RenderVco(state, VCO::kOutputCount);
}
// First argument: 1 sawtooth, 2 pulse, 7 all three waves; second: pulse-width modulation.
BENCHMARK(Vco)->Args({ 1, 0 })->Args({ 2, 0 })->Args({ 7, 0 })->Args({ 2, 1 });

// Without output 1, as a voice whose amplifier takes none of the sine-like wave runs it.
void VcoWithoutSine(benchmark::State& state)
{
    RenderVco(state, 1);
}
BENCHMARK(VcoWithoutSine)->Args({ 3, 0 })->Args({ 7, 0 })->Args({ 3, 1 });

#if defined(TARSYN_BENCH_VCF)
void Vcf(benchmark::State& state)
{
    VCF vcf;
    ModuleHarness harness(vcf.mNumInputs, vcf.mNumOutputs, kFrames);
    FeedAudio(harness, vcf.mNumInputs, { 0 });
    vcf.SetSampleRate(kFrames, kSampleRate);
    SetByName(vcf, "LpfOn", 1.0f);
    SetByName(vcf, "HpfOn", state.range(0) != 0 ? 1.0f : 0.0f);
    SetByName(vcf, "LpfCutoffFreq", 0.6f);
    SetByName(vcf, "LpfResonance", 0.3f);
    if (const auto keytrack = IndexOf(vcf, "KeytrackFreq"))
        vcf.SetParameterPlainValue(*keytrack, 220.0f);
    Render(state, vcf, harness, NoChange);
}
// 0: lowpass only; 1: highpass and lowpass in series.
BENCHMARK(Vcf)->Arg(0)->Arg(1);
#endif

void Vca(benchmark::State& state)
{
    VCA vca;
    ModuleHarness harness(VCA::kInputCount, VCA::kOutputCount, kFrames);
    FeedAudio(harness, VCA::kInputCount, { VCA::kFilterInput, VCA::kSineInput });
    harness.SetInputActive(VCA::kAmplitudeInput, true);
    harness.FillInput(VCA::kAmplitudeInput, 0.7f);
    vca.SetSampleRate(kFrames, kSampleRate);
    vca.SetParameterValue(VCA::kVcfLevel, 0.8f);
    vca.SetParameterValue(VCA::kSineLevel, 0.3f);
    vca.SetParameterValue(VCA::kVcaLevel, 0.8f);
    vca.SetParameterValue(VCA::kPanning, 0.4f);
    vca.SetParameterValue(VCA::kKeyFollowLow, 0.5f);
    vca.SetParameterValue(VCA::kKeyFollowHigh, 0.5f);
    Render(state, vca, harness, NoChange);
}
BENCHMARK(Vca);

// The gate opens and closes every half second, so all four stages are timed.
template <typename Envelope>
void Envelopes(benchmark::State& state)
{
    Envelope envelope;
    ModuleHarness harness(Envelope::kInputCount, 1, kFrames);
    FeedAudio(harness, Envelope::kInputCount, {});
    envelope.SetSampleRate(kFrames, kSampleRate);
    SetByName(envelope, "Attack", 0.2f);
    SetByName(envelope, "Decay", 0.4f);
    SetByName(envelope, "Sustain", 0.6f);
    SetByName(envelope, "Release", 0.4f);
    SetByName(envelope, "AttackLevel", 0.7f);
    SetByName(envelope, "ControlRate", 0.0f);
    Render(state, envelope, harness, [&](uint64_t block) {
        if (block % 500 == 0)
            envelope.SetParameterValue(Envelope::kGateIn, 1.0f);
        else if (block % 500 == 250)
            envelope.SetParameterValue(Envelope::kGateIn, 0.0f);
    });
}
BENCHMARK_TEMPLATE(Envelopes, TarsynVcaEnv);
BENCHMARK_TEMPLATE(Envelopes, TarsynVcfEnv);

void Lfo(benchmark::State& state)
{
    TarsynLfo lfo;
    ModuleHarness harness(2, 1, kFrames);
    FeedAudio(harness, 2, {});
    lfo.SetSampleRate(kFrames, kSampleRate);
    lfo.SetParameterValue(TarsynLfo::kControlRate, static_cast<float>(state.range(0)));
    lfo.SetParameterValue(TarsynLfo::kGateIn, 1.0f);
    lfo.SetParameterValue(TarsynLfo::kRateUnSynced, 0.4f);
    lfo.SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kSine);
    Render(state, lfo, harness, NoChange);
}
// 0: audio rate, as the voice LFOs run; 1: one value per block.
BENCHMARK(Lfo)->Arg(0)->Arg(1);

// One copy of a function generator bank: a 16-point envelope looping between points 4 and 12
// while its gate is held, with curved segments.
void FunctionEnvelope(benchmark::State& state)
{
    using Envelope = dsp::MultiPointEnvelope<64>;
    Envelope envelope;
    ModuleHarness harness(Envelope::kInputCount, 1, kFrames);
    FeedAudio(harness, Envelope::kInputCount, {});
    envelope.SetParameterValue(dsp::IGenerator::kControlRate, static_cast<float>(state.range(0)));
    envelope.SetSampleRate(kFrames, kSampleRate);
    envelope.SetParameterPlainValue(Envelope::kLastActivePointIndex, 15.0f);
    for (uint32_t k = 0; k < 16; ++k)
    {
        envelope.SetParameterPlainValue(Envelope::PointX(k), static_cast<float>(k) / 16.0f);
        envelope.SetParameterPlainValue(Envelope::PointY(k), (k % 3) * 0.4f);
        if (k < 15)
            envelope.SetParameterPlainValue(Envelope::Tension(k), 3.0f);
    }
    envelope.SetParameterPlainValue(Envelope::kSustainPoint, 12.0f);
    envelope.SetParameterPlainValue(Envelope::kLoopStartPoint, 4.0f);
    envelope.SetParameterValue(Envelope::kLoopOn, 1.0f);
    envelope.SetParameterPlainValue(dsp::IGenerator::kRateUnSynced, 4.0f);
    envelope.SetParameterValue(dsp::IGenerator::kGateIn, 1.0f);
    Render(state, envelope, harness, NoChange);
}
// 0: audio rate; 1: one value per block, as the instrument runs its function generators.
BENCHMARK(FunctionEnvelope)->Arg(0)->Arg(1);

void Chorus(benchmark::State& state)
{
    TarsynChorus chorus;
    ModuleHarness harness(4, 2, kFrames);
    FeedAudio(harness, 4, { 0, 1 });
    chorus.SetSampleRate(kFrames, kSampleRate);
    chorus.SetParameterValue(state.range(0) != 0 ? TarsynChorus::kTremolo : TarsynChorus::kChorus, 1.0f);
    chorus.SetParameterValue(TarsynChorus::kSpeed, 0.5f);
    chorus.SetParameterValue(TarsynChorus::kDepth, 0.7f);
    Render(state, chorus, harness, NoChange);
}
// 0: chorus; 1: tremolo.
BENCHMARK(Chorus)->Arg(0)->Arg(1);

// The instrument's one ring modulator on the stereo voice mix, fully wet, with a 150 Hz carrier.
void RingMod(benchmark::State& state)
{
    TarsynStereoRingMod ringMod;
    ModuleHarness harness(TarsynStereoRingMod::kInputCount, 2, kFrames);
    FeedAudio(harness, TarsynStereoRingMod::kInputCount,
        { TarsynStereoRingMod::kLeftInput, TarsynStereoRingMod::kRightInput });
    ringMod.SetSampleRate(kFrames, kSampleRate);
    ringMod.SetParameterPlainValue(TarsynStereoRingMod::kAmount, 1.0f);
    ringMod.SetParameterPlainValue(TarsynStereoRingMod::kSpeed, 150.0f);
    Render(state, ringMod, harness, NoChange);
}
BENCHMARK(RingMod);

// The rack's chorus on a stereo signal, half wet, with feedback: range 0 voices per channel,
// range 1 stereo mode.
void RackChorus(benchmark::State& state)
{
    dsp::Chorus chorus;
    ModuleHarness harness(dsp::Chorus::kInputCount, 2, kFrames);
    FeedAudio(harness, dsp::Chorus::kInputCount, { dsp::Chorus::kLeftInput, dsp::Chorus::kRightInput });
    chorus.SetParameterPlainValue(dsp::Chorus::kVoices, static_cast<float>(state.range(0)));
    chorus.SetParameterPlainValue(dsp::Chorus::kStereoMode, static_cast<float>(state.range(1)));
    chorus.SetParameterPlainValue(dsp::Chorus::kFeedback, 0.5f);
    chorus.SetSampleRate(kFrames, kSampleRate);
    Render(state, chorus, harness, NoChange);
}
BENCHMARK(RackChorus)->Args({ 1, 0 })->Args({ 3, 1 });

// The rack's flanger, sweeping 1 to 3 ms with both filters on, in stereo.
void RackFlanger(benchmark::State& state)
{
    dsp::Flanger flanger;
    ModuleHarness harness(dsp::Chorus::kInputCount, 2, kFrames);
    FeedAudio(harness, dsp::Chorus::kInputCount, { dsp::Chorus::kLeftInput, dsp::Chorus::kRightInput });
    flanger.SetParameterPlainValue(dsp::Flanger::kMinDelay, 1.0f);
    flanger.SetParameterPlainValue(dsp::Flanger::kDepthFlanger, 1.0f);
    flanger.SetParameterPlainValue(dsp::Chorus::kFeedback, 0.5f);
    flanger.SetParameterPlainValue(dsp::Chorus::kDryWet, 0.5f);
    flanger.SetParameterPlainValue(dsp::Chorus::kStereoMode, 1.0f);
    flanger.SetSampleRate(kFrames, kSampleRate);
    Render(state, flanger, harness, NoChange);
}
BENCHMARK(RackFlanger);

// The rack's circuit-modelled flanger, half wet with regeneration, in stereo. Its cost follows
// the bucket clock: range 0 holds the shortest delay (the fastest clock, about 24 ticks per
// sample), range 1 sweeps the whole range.
void RackFlangerVantre(benchmark::State& state)
{
    using dsp::FlangerVantreLite;
    FlangerVantreLite flanger;
    ModuleHarness harness(FlangerVantreLite::kInputCount, 2, kFrames);
    FeedAudio(harness, FlangerVantreLite::kInputCount, { FlangerVantreLite::kLeftInput, FlangerVantreLite::kRightInput });
    flanger.SetParameterPlainValue(FlangerVantreLite::kMixWet, 0.7f);
    flanger.SetParameterPlainValue(FlangerVantreLite::kRegen, 0.5f);
    if (state.range(0) == 1)
    {
        flanger.SetParameterPlainValue(FlangerVantreLite::kAutoDepth, FlangerVantreLite::kTopVoltage);
        flanger.SetParameterPlainValue(FlangerVantreLite::kAutoRateUnSync, 0.5f);
    }
    flanger.SetSampleRate(kFrames, kSampleRate);
    Render(state, flanger, harness, NoChange);
}
BENCHMARK(RackFlangerVantre)->Arg(0)->Arg(1);

// The rack's phaser, fully wet with feedback and its LFO sweeping: range 0 stages.
void RackPhaser(benchmark::State& state)
{
    dsp::Phaser phaser;
    ModuleHarness harness(dsp::Phaser::kInputCount, 2, kFrames);
    FeedAudio(harness, dsp::Phaser::kInputCount, { dsp::Phaser::kLeftInput, dsp::Phaser::kRightInput });
    phaser.SetParameterPlainValue(dsp::Phaser::kGain, 1.0f);
    phaser.SetParameterPlainValue(dsp::Phaser::kFeedback, 0.5f);
    phaser.SetParameterPlainValue(dsp::Phaser::kLFOAmount, 0.5f);
    phaser.SetParameterPlainValue(dsp::Phaser::kNPoles, static_cast<float>(state.range(0)));
    phaser.SetSampleRate(kFrames, kSampleRate);
    Render(state, phaser, harness, NoChange);
}
BENCHMARK(RackPhaser)->Arg(4)->Arg(12);

#if defined(TARSYN_BENCH_VCF)
// One voice with both layers sounding, as the instrument wires it: per layer an oscillator into a
// filter into an amplifier, the sine-like wave to the amplifier too, an amplifier and a filter
// envelope; one audio-rate LFO. The channels are copied from module to module as the voice's
// buffers would carry them. "x_realtime_8_voices" is the figure for the full polyphony.
void Voice(benchmark::State& state)
{
    struct Layer
    {
        VCO vco;
        VCF vcf;
        VCA vca;
        TarsynVcaEnv ampEnvelope;
        TarsynVcfEnv filterEnvelope;
        ModuleHarness vcoIo { VCO::kInputCount, VCO::kOutputCount, kFrames };
        ModuleHarness vcfIo { VCF::kInputCount, 1, kFrames };
        ModuleHarness vcaIo { VCA::kInputCount, VCA::kOutputCount, kFrames };
        ModuleHarness ampIo { TarsynVcaEnv::kInputCount, 1, kFrames };
        ModuleHarness filterIo { TarsynVcfEnv::kInputCount, 1, kFrames };
    };
    auto layers = std::make_unique<Layer[]>(2);
    TarsynLfo lfo;
    ModuleHarness lfoIo(2, 1, kFrames);
    FeedAudio(lfoIo, 2, {});
    lfo.SetSampleRate(kFrames, kSampleRate);
    lfo.SetParameterValue(TarsynLfo::kGateIn, 1.0f);
    lfo.SetParameterValue(TarsynLfo::kRateUnSynced, 0.4f);
    lfo.SetParameterPlainValue(TarsynLfo::kWaveform, TarsynLfo::kSine);
    for (int l = 0; l < 2; ++l)
    {
        Layer& layer = layers[l];
        FeedAudio(layer.vcoIo, VCO::kInputCount, {});
        FeedAudio(layer.vcfIo, VCF::kInputCount, { 0 });
        FeedAudio(layer.vcaIo, VCA::kInputCount, { VCA::kFilterInput, VCA::kSineInput, VCA::kAmplitudeInput });
        FeedAudio(layer.ampIo, TarsynVcaEnv::kInputCount, {});
        FeedAudio(layer.filterIo, TarsynVcfEnv::kInputCount, {});
        layer.vcfIo.SetInputActive(VCF::kInFilterEnv, true);
        layer.vco.SetSampleRate(kFrames, kSampleRate);
        layer.vcf.SetSampleRate(kFrames, kSampleRate);
        layer.vca.SetSampleRate(kFrames, kSampleRate);
        layer.ampEnvelope.SetSampleRate(kFrames, kSampleRate);
        layer.filterEnvelope.SetSampleRate(kFrames, kSampleRate);
        layer.vco.SetParameterPlainValue(VCO::kFreq, l == 0 ? 220.0f : 330.0f);
        layer.vco.SetParameterValue(VCO::kGenerateOutput, 1.0f);
        layer.vco.SetParameterValue(VCO::kSawOn, 1.0f);
        layer.vco.SetParameterValue(VCO::kSquareOn, 1.0f);
        layer.vco.SetParameterValue(VCO::kPW, 0.3f);
        SetByName(layer.vcf, "LpfOn", 1.0f);
        SetByName(layer.vcf, "LpfCutoffFreq", 0.6f);
        SetByName(layer.vcf, "LpfResonance", 0.3f);
        if (const auto keytrack = IndexOf(layer.vcf, "KeytrackFreq"))
            layer.vcf.SetParameterPlainValue(*keytrack, 220.0f);
        layer.vca.SetParameterValue(VCA::kVcfLevel, 0.8f);
        layer.vca.SetParameterValue(VCA::kSineLevel, 0.3f);
        layer.vca.SetParameterValue(VCA::kVcaLevel, 0.8f);
        layer.vca.SetParameterValue(VCA::kPanning, 0.4f);
        for (dsp::Module* envelope : { static_cast<dsp::Module*>(&layer.ampEnvelope), static_cast<dsp::Module*>(&layer.filterEnvelope) })
        {
            SetByName(*envelope, "Attack", 0.2f);
            SetByName(*envelope, "Decay", 0.4f);
            SetByName(*envelope, "Sustain", 0.6f);
            SetByName(*envelope, "Release", 0.4f);
            SetByName(*envelope, "AttackLevel", 0.7f);
            SetByName(*envelope, "ControlRate", 0.0f);
        }
    }
    const auto renderVoice = [&](uint64_t block) {
        lfoIo.Render(lfo, kFrames);
        for (int l = 0; l < 2; ++l)
        {
            Layer& layer = layers[l];
            // The gate opens and closes every half second, so all four stages are timed.
            const float gate = block % 500 < 250 ? 1.0f : 0.0f;
            if (block % 250 == 0)
            {
                layer.ampEnvelope.SetParameterValue(TarsynVcaEnv::kGateIn, gate);
                layer.filterEnvelope.SetParameterValue(TarsynVcfEnv::kGateIn, gate);
            }
            layer.ampIo.Render(layer.ampEnvelope, kFrames);
            layer.filterIo.Render(layer.filterEnvelope, kFrames);
            std::copy_n(lfoIo.Output(0), kFrames, layer.vcoIo.Input(VCO::kInPwmSignal));
            layer.vcoIo.Render(layer.vco, kFrames);
            std::copy_n(layer.vcoIo.Output(0), kFrames, layer.vcfIo.Input(VCF::kInAudio));
            layer.vcfIo.Input(VCF::kInFilterEnv)[0] = layer.filterIo.Output(0)[0];
            layer.vcfIo.Render(layer.vcf, kFrames);
            std::copy_n(layer.vcfIo.Output(0), kFrames, layer.vcaIo.Input(VCA::kFilterInput));
            std::copy_n(layer.vcoIo.Output(1), kFrames, layer.vcaIo.Input(VCA::kSineInput));
            std::copy_n(layer.ampIo.Output(0), kFrames, layer.vcaIo.Input(VCA::kAmplitudeInput));
            layer.vcaIo.Render(layer.vca, kFrames);
        }
    };
    for (uint64_t warmUp = 0; warmUp < 200; ++warmUp)
        renderVoice(warmUp);
    uint64_t block = 0;
    for (auto _ : state)
    {
        renderVoice(block++);
        benchmark::DoNotOptimize(layers[0].vcaIo.Output(0)[0]);
    }
    const double seconds = static_cast<double>(state.iterations()) * kFrames / kSampleRate;
    state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["x_realtime_8_voices"] = benchmark::Counter(seconds / 8.0, benchmark::Counter::kIsRate);
}
BENCHMARK(Voice);
#endif

} // namespace

BENCHMARK_MAIN();
