// The whole engine's cost, measured through its library interface exactly as the plug-in drives
// it: one engine block of 1 ms per iteration at 48 kHz, with the default patch and notes held.
// The "x_realtime" counter is seconds of audio rendered per second of processor time on one core.
// Parameters are set by name; names the engine does not have yet are counted in the label.

#include "support/EngineHost.h"
#include "support/ParameterRanges.h"
#include "tools/render/ParameterFile.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvessa::RenderTool;
using namespace Orvessa::Test;

namespace {

constexpr float kSampleRate = 48000.0f;
constexpr int kWarmUpBlocks = 500; // past the attacks and decays: the voices sustain

struct SSetting
{
    std::string name;
    float normalised;
};

enum class EScenario
{
    kIdle,
    kEightVoices,
    kUnison,
    kBusyMatrix,
    kRackEmpty,
    kRackChorus,
    kRackFlanger,
    kRackPhaser,
    kRackModelledFlanger,
    kRackAlternative, // slot 1 runs the alternative given with the scenario
    kRackAllSlots,    // three heavy alternatives, one per slot
};

constexpr int kRackAlternatives = 17;

float AlternativeValue(int alternative)
{
    return (static_cast<float>(alternative) + 0.5f) / static_cast<float>(kRackAlternatives);
}

// The eight voices through the enabled rack, its first slot running one modulation effect fully
// wet (none for the empty rack: three pass-through slots).
std::vector<SSetting> RackSettings(EScenario scenario, int alternative)
{
    std::vector<SSetting> settings = { { "FX_Enable", 1.0f }, { "FX1_Dry_Wet", 1.0f } };
    const auto type = AlternativeValue;
    switch (scenario)
    {
    case EScenario::kRackChorus:
        settings.push_back({ "FX1_ModuleType", type(5) });
        settings.push_back({ "FX1_Chorus_Voices", 1.0f }); // three voices
        settings.push_back({ "FX1_Chorus_StereoMode", 1.0f });
        break;
    case EScenario::kRackFlanger:
        settings.push_back({ "FX1_ModuleType", type(7) });
        settings.push_back({ "FX1_Flanger_DepthFlanger", 0.3f });
        break;
    case EScenario::kRackPhaser:
        settings.push_back({ "FX1_ModuleType", type(8) });
        settings.push_back({ "FX1_Phaser_LFOAmount", 1.0f });
        settings.push_back({ "FX1_Phaser_NPoles", 1.0f }); // twelve stages
        break;
    case EScenario::kRackModelledFlanger:
        settings.push_back({ "FX1_ModuleType", type(16) });
        settings.push_back({ "FX1_FlangerVantreLite_AutoDepth", 1.0f });
        settings.push_back({ "FX1_FlangerVantreLite_Regen", 0.5f });
        break;
    case EScenario::kRackAlternative:
        settings.push_back({ "FX1_ModuleType", type(alternative) });
        break;
    case EScenario::kRackAllSlots:
        // Reverb, tape echo and multiband compressor: the costliest of each kind.
        for (const auto& [slot, chosen] : { std::pair { 1, 1 }, std::pair { 2, 3 }, std::pair { 3, 10 } })
        {
            const std::string prefix = "FX" + std::to_string(slot) + "_";
            settings.push_back({ prefix + "ModuleType", type(chosen) });
            settings.push_back({ prefix + "Dry_Wet", 1.0f });
        }
        break;
    default:
        break;
    }
    return settings;
}

std::string RouteName(int destination, int source, const char* what)
{
    return "ModulationsHandler_Modulations_Dst" + std::to_string(destination) + "_Src" + std::to_string(source) + "_"
        + what;
}

// Thirty-two routes from the voice, envelope, LFO, sub-oscillator, velocity, key, function and
// mod-wheel sources to the pitch, pulse-width, filter, level, pan and envelope destinations
// (numbered from 1, as in the names), each a small amount.
std::vector<SSetting> BusyMatrix()
{
    const int sources[] = { 1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 16 };
    const int destinations[] = { 15, 22, 17, 24, 35, 40, 56, 66, 3, 31, 33, 47, 52, 57, 62, 36, 41 };
    std::vector<SSetting> settings;
    int routes = 0;
    for (int i = 0; routes < 32; ++i)
    {
        const int source = sources[i % std::size(sources)];
        const int destination = destinations[(i * 7) % std::size(destinations)];
        settings.push_back({ RouteName(destination, source, "Amount"), 0.55f });
        settings.push_back({ RouteName(destination, source, "Activated"), 1.0f });
        ++routes;
    }
    return settings;
}

class BenchEngine
{
public:
    explicit BenchEngine(EScenario scenario, int alternative = 0)
        : mEngine(TARSYN_ENGINE_LIBRARY, [](const std::string&, int32_t) {})
    {
        mEngine.Prepare(kSampleRate);
        std::vector<SSetting> settings;
        for (const SParameterAssignment& assignment : ParameterFile::Load(TARSYN_RESOURCES_DIR "/patches/default.params"))
        {
            const SParameterRange* range = ParameterRanges::Find(assignment.name);
            if (range != nullptr)
                settings.push_back({ assignment.name, ParameterRanges::ToNormalised(assignment.name, *range, assignment.value) });
        }
        std::vector<uint8_t> notes = { 48, 55, 60, 64, 67, 71, 74, 76 };
        if (scenario == EScenario::kUnison)
        {
            // One note on a stack of all eight voices.
            settings.push_back({ "UnisonOn", 0.75f });
            settings.push_back({ "UnisonVoiceNb", 0.99f });
            settings.push_back({ "UnisonDetune", 0.4f });
            notes = { 60 };
        }
        if (scenario == EScenario::kBusyMatrix)
        {
            const std::vector<SSetting> routes = BusyMatrix();
            settings.insert(settings.end(), routes.begin(), routes.end());
        }
        if (scenario == EScenario::kIdle)
            notes.clear();
        if (scenario >= EScenario::kRackEmpty)
        {
            const std::vector<SSetting> rack = RackSettings(scenario, alternative);
            settings.insert(settings.end(), rack.begin(), rack.end());
        }
        Apply(settings);

        for (uint8_t note : notes)
            mEngine.QueueMidi(0x90, note, 100);
        for (int block = 0; block < kWarmUpBlocks; ++block)
            RenderBlock();
    }

    void RenderBlock()
    {
        mEngine.Process(mEngine.BlockSize(), 120.0f, mBeats);
        mBeats += static_cast<float>(mEngine.BlockSize()) / kSampleRate * 2.0f;
    }

    double BlockSeconds() const { return mEngine.BlockSize() / static_cast<double>(kSampleRate); }
    const float* Output() const { return mEngine.Output(0); }
    std::string Label() const
    {
        return mMissing == 0 ? std::string()
                             : std::to_string(mMissing) + " of " + std::to_string(mRequested) + " names not in this engine";
    }

private:
    // As a preset load, so that the modules start from the values.
    void Apply(const std::vector<SSetting>& settings)
    {
        const auto loading = mEngine.FindParameter("PresetLoading");
        if (loading)
            mEngine.SetParameterNow(*loading, 1.0f);
        for (const SSetting& setting : settings)
        {
            ++mRequested;
            if (const auto id = mEngine.FindParameter(setting.name))
                mEngine.SetParameterNow(*id, setting.normalised);
            else
                ++mMissing;
        }
        if (loading)
            mEngine.SetParameterNow(*loading, 0.0f);
    }

    EngineHost mEngine;
    float mBeats = 0.0f;
    int mRequested = 0;
    int mMissing = 0;
};

void Engine(benchmark::State& state, EScenario scenario, int alternative = 0)
{
    BenchEngine engine(scenario, alternative);
    for (auto _ : state)
    {
        engine.RenderBlock();
        benchmark::DoNotOptimize(engine.Output()[0]);
    }
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * engine.BlockSeconds(), benchmark::Counter::kIsRate);
    state.SetLabel(engine.Label());
}

BENCHMARK_CAPTURE(Engine, Idle, EScenario::kIdle);
BENCHMARK_CAPTURE(Engine, EightVoicesBothLayers, EScenario::kEightVoices);
BENCHMARK_CAPTURE(Engine, UnisonStackOfEight, EScenario::kUnison);
BENCHMARK_CAPTURE(Engine, EightVoicesBusyMatrix, EScenario::kBusyMatrix);
BENCHMARK_CAPTURE(Engine, EightVoicesRackEmpty, EScenario::kRackEmpty);
BENCHMARK_CAPTURE(Engine, EightVoicesRackChorus, EScenario::kRackChorus);
BENCHMARK_CAPTURE(Engine, EightVoicesRackFlanger, EScenario::kRackFlanger);
BENCHMARK_CAPTURE(Engine, EightVoicesRackPhaser, EScenario::kRackPhaser);
BENCHMARK_CAPTURE(Engine, EightVoicesRackModelledFlanger, EScenario::kRackModelledFlanger);
BENCHMARK_CAPTURE(Engine, EightVoicesRackAllSlots, EScenario::kRackAllSlots);

// Every alternative at its default settings in slot 1, named by its "ModuleType" number.
const bool sAlternativesRegistered = [] {
    for (int alternative = 1; alternative < kRackAlternatives; ++alternative)
        benchmark::RegisterBenchmark(("Engine/EightVoicesRackAlternative/" + std::to_string(alternative)).c_str(),
                                     [alternative](benchmark::State& state) { Engine(state, EScenario::kRackAlternative, alternative); });
    return true;
}();

} // namespace

BENCHMARK_MAIN();
