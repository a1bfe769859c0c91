// What one module costs, rendered on its own through its block calls at 48 kHz in engine blocks
// of 48 frames (1 ms), set up as a sounding voice uses it. The "x_realtime" counter is seconds of
// audio per second of processor time for one copy; a full voice runs two oscillators, two
// filters, two amplifiers and four envelopes, and the instrument eight voices.

#include "engine/framework/Module.h"
#include "engine/framework/ParamNameWriter.h"
#include "engine/framework/UnitModule.h"
#include "engine/instrument/TarsynChorus.h"
#include "engine/instrument/TarsynLfo.h"
#include "engine/instrument/TarsynVcaEnv.h"
#include "engine/instrument/TarsynVcfEnv.h"
#include "engine/instrument/VCA.h"
#include "engine/instrument/VCO.h"
#include "support/ModuleHarness.h"
#if __has_include("engine/instrument/VCF.h")
#include "engine/instrument/VCF.h"
#define TARSYN_BENCH_VCF 1
#endif

#include <benchmark/benchmark.h>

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

void Vco(benchmark::State& state)
{
    VCO vco;
    ModuleHarness harness(VCO::kInputCount, VCO::kOutputCount, kFrames);
    FeedAudio(harness, VCO::kInputCount, {});
    vco.SetSampleRate(kFrames, kSampleRate);
    vco.SetParameterPlainValue(VCO::kFreq, 220.0f);
    vco.SetParameterValue(VCO::kGenerateOutput, 1.0f);
    vco.SetParameterValue(VCO::kSawOn, static_cast<float>(state.range(0) & 1));
    vco.SetParameterValue(VCO::kSquareOn, static_cast<float>((state.range(0) >> 1) & 1));
    vco.SetParameterValue(VCO::kTriOn, static_cast<float>((state.range(0) >> 2) & 1));
    vco.SetParameterValue(VCO::kPW, 0.3f);
    Render(state, vco, harness, NoChange);
}
// 1: sawtooth; 2: pulse; 7: all three waves.
BENCHMARK(Vco)->Arg(1)->Arg(2)->Arg(7);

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

} // namespace

BENCHMARK_MAIN();
