// Registers the modulation matrix and the routing handler with the shared extreme-value sweep.
// Neither has channels of its own, so each is swept through a view that feeds its input channels
// into chosen sources, shows chosen destinations on its outputs and exposes a subset of the
// parameters: the sweep is quadratic in the parameter count, and the routes from every source into
// a few telling destinations exercise the same code as all 3828.

#include "engine/modulation/ModulationsHandler.h"
#include "engine/modulation/ModulationsManager.h"
#include "support/ModuleHarness.h"

#include <array>
#include <memory>
#include <vector>

namespace {

using Orvessa::BlockSpec;
using Orvessa::Processor::ModulationsHandler;
using Orvessa::Processor::ModulationsManager;

// Sources fed from the inputs: envelopes, sub-oscillator, key, mod wheel, aftertouch and the
// mixer output.
constexpr std::array<uint32_t, 7> kSources { 0, 2, 6, 10, 15, 16, 17 };
// Instrument-wide, voice, fixed-route and inverted destinations, and the mixer's amount input.
constexpr std::array<uint32_t, 7> kDestinations { 0, 2, 14, 55, 66, 67, 77 };

std::vector<uint32_t> MatrixParameters()
{
    std::vector<uint32_t> indexes;
    for (uint32_t s = 0; s < ModulationsManager::kSourceCount; ++s)
    {
        for (uint32_t d : kDestinations)
        {
            indexes.push_back(ModulationsManager::RouteIndex(s, d));
            indexes.push_back(ModulationsManager::kFirstActivation + ModulationsManager::RouteIndex(s, d));
        }
    }
    return indexes;
}

std::vector<uint32_t> HandlerParameters()
{
    std::vector<uint32_t> indexes = MatrixParameters();
    for (uint32_t k = 0; k < ModulationsHandler::kOwnCount; ++k)
        indexes.push_back(ModulationsHandler::kOwnFirst + k);
    indexes.push_back(ModulationsHandler::kMixerFirst + 67); // the mixer's amount
    return indexes;
}

template <typename T>
class ModulationSweepView : public Orvessa::dsp::Module
{
public:
    explicit ModulationSweepView(std::vector<uint32_t> parameters)
        : Module("", kSources.size(), 2 * kDestinations.size())
        , mParameters(std::move(parameters))
    {
        mVoices = { 0, 1, 2, 3, 4, 5, 6, 7 };
        if constexpr (requires { mTarget.SetVoiceList(&mVoices); })
            mTarget.SetVoiceList(&mVoices);
    }

    uint32_t Count() const { return static_cast<uint32_t>(mParameters.size()); }

    void SetSampleRate(uint32_t maxBlockSize, float sampleRate) override
    {
        mTarget.SetSampleRate(maxBlockSize, sampleRate);
        Matrix().mVoiceMask = 0xFF;
    }
    void SetActive(bool flag) override { mTarget.SetActive(flag); }
    bool SetParameterValue(uint32_t index, float normalized) override
    {
        return index < mParameters.size() && mTarget.SetParameterValue(mParameters[index], normalized);
    }
    float GetParameterValue(uint32_t index) override
    {
        return index < mParameters.size() ? mTarget.GetParameterValue(mParameters[index]) : 0.0f;
    }
    void GetParameterName(uint32_t index, Orvessa::dsp::ParamNameWriter& out) const override
    {
        if (index < mParameters.size())
            mTarget.GetParameterName(mParameters[index], out);
    }
    void PrepareToPlay(uint32_t, float) override {}
    void ResetState(bool flag) override { mTarget.ResetState(flag); }

    bool PrepareBlock(BlockSpec& block) override
    {
        ModulationsManager& matrix = Matrix();
        for (uint32_t i = 0; i < kSources.size() && i < block.inputCount; ++i)
        {
            const float value = block.inputs[i][0];
            *matrix.GetMonoSource(kSources[i]) = value;
            for (uint32_t v = 0; v < 8; ++v)
                *matrix.GetVoiceSource(v, kSources[i]) = value;
        }
        return mTarget.PrepareBlock(block);
    }

    bool ProcessBlock(BlockSpec& block) override
    {
        const bool result = mTarget.ProcessBlock(block);
        ModulationsManager& matrix = Matrix();
        for (uint32_t j = 0; j < kDestinations.size(); ++j)
        {
            const float values[2] = { *matrix.GetVoiceDestination(3, kDestinations[j]),
                *matrix.GetMonoDestination(kDestinations[j]) };
            for (uint32_t k = 0; k < 2; ++k)
            {
                float* out = block.outputs[2 * j + k];
                for (uint32_t f = 0; f < block.frameCount; ++f)
                    out[f] = values[k];
            }
        }
        return result;
    }

    void SetDirty(bool flag) override
    {
        mTarget.SetDirty(flag);
        mTarget.mJustReset = false;
    }

private:
    ModulationsManager& Matrix()
    {
        if constexpr (requires { mTarget.Matrix(); })
            return mTarget.Matrix();
        else
            return mTarget;
    }

    T mTarget;
    std::vector<uint32_t> mParameters;
    std::vector<uint32_t> mVoices;
};

} // namespace

TARSYN_REGISTER_MODULE_SWEEP(ModulationsManager,
    { "ModulationsManager",
        [] { return std::make_unique<ModulationSweepView<ModulationsManager>>(MatrixParameters()); },
        static_cast<uint32_t>(MatrixParameters().size()), 0 });

TARSYN_REGISTER_MODULE_SWEEP(ModulationsHandler,
    { "ModulationsHandler",
        [] { return std::make_unique<ModulationSweepView<ModulationsHandler>>(HandlerParameters()); },
        static_cast<uint32_t>(HandlerParameters().size()), 0 });
