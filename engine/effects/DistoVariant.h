#pragma once
// The distortion's switch over its four shapers. Sixteen distortion types pick a shaper and, for
// the multi-mode one, its curve; one drive, one automatic-gain switch and one output gain reach
// all four, each through its own range. The overdrive runs 12 dB quieter under automatic gain.

#include "engine/effects/Grindle.h"
#include "engine/effects/IOSubset.h"
#include "engine/effects/IgnoreInputs.h"
#include "engine/effects/ModuleVariant.h"
#include "engine/effects/MultiDist.h"
#include "engine/effects/Wavefolder.h"
#include "engine/effects/Waveshaper.h"

#include <cstdint>
#include <string>

namespace Orvessa::Processor {

// The wave folder with its feedback sends left out; the multi-mode shaper with them and with the
// variant's channel 2 (not a channel it reads) left out.
using DistoWavefolder = dsp::IOSubset<dsp::Wavefolder, 6, 2>;
using DistoMultiDist = dsp::IOSubset<dsp::IgnoreInputs<dsp::MultiDist, 2>, 6, 2>;

using DistoVariantBase = engine::ModuleVariant<8, 2, dsp::Waveshaper, dsp::Grindle, DistoWavefolder, DistoMultiDist>;

class DistoVariant : public DistoVariantBase
{
public:
    // "ModuleType" values.
    enum EAlternative : uint32_t
    {
        kWaveshaper = 0,
        kGrindle,
        kWavefolder,
        kMultiDist,
    };

    // Own parameters after the switch's five, as own indices.
    enum EDistoParam : uint32_t
    {
        kInternalDistoType = kVariantParamCount,
        kDrive,
        kAutoGain,
        kOutputGain,
        kOwnParamCount
    };

    // Where each shaper's parameters begin among the variant's, and where its own begin.
    static constexpr uint32_t kWaveshaperFirst = 0;
    static constexpr uint32_t kGrindleFirst = kWaveshaperFirst + dsp::Waveshaper::kParamCount;
    static constexpr uint32_t kWavefolderFirst = kGrindleFirst + dsp::Grindle::kParamCount;
    static constexpr uint32_t kMultiDistFirst = kWavefolderFirst + dsp::Wavefolder::kParamCount;
    static constexpr uint32_t kOwnFirst = kMultiDistFirst + dsp::MultiDist::kParamCount;
    static constexpr uint32_t kParamCount = kOwnFirst + kOwnParamCount;
    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    static constexpr uint32_t kInputCount = 8;
    static constexpr uint32_t kTypeCount = 16;
    // The multi-mode shaper's curves the types reach, in order.
    static constexpr uint32_t kMultiDistCurveCount = 13;
    static constexpr float kDriveRangeDb = 48.0f;
    static constexpr float kLowestOutputDb = -24.0f;
    static constexpr float kHighestOutputDb = 3.0f;
    static constexpr float kGrindleInputDb = -10.0f;
    // -12 dB.
    static constexpr float kGrindleAutoGain = 0.2511889934539795f;

    struct TypeChoice
    {
        uint32_t alternative;
        // The multi-mode shaper's "DistType" item, or -1 for another shaper.
        int32_t multiDistType;
    };
    // The shaper a distortion type runs; types past the last clamp to it.
    static TypeChoice ChoiceFor(uint32_t type);

    explicit DistoVariant(std::string name = "", bool forwardOutputGain = true);

    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    // Bypassed at rest: nothing of the shaper is heard.
    bool FullyBypassed();
};

} // namespace Orvessa::Processor
