#pragma once
// The rack's parametric equaliser: bands in series, each a second-order state-variable filter
// acting as low-pass, band-pass, high-pass, low shelf, bell or high shelf, with every gain scaled
// by one amount, optional per-block smoothing of the controls and per-sample coefficient ramps.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/SmootherLPF.h"
#include "engine/framework/UnitModule.h"

#include <array>
#include <cstdint>
#include <string>

namespace Orvessa::dsp {

template <uint32_t Bands>
class ParamEq : public UnitModule
{
public:
    static constexpr uint32_t kBandCount = Bands;

    enum EParam : uint32_t
    {
        kStereo = 0,
        kScale,
        kSmoothOn,
        kOn1,
        kMode1 = kOn1 + Bands,
        kGain1 = kMode1 + Bands,
        kCutoff1 = kGain1 + Bands,
        kQ1 = kCutoff1 + Bands,
        kParamCount = kQ1 + Bands
    };

    enum EInput : uint32_t
    {
        kLeftInput = 0,
        kRightInput,
        kScaleInput,
        kCutoffInput1,
        kGainInput1 = kCutoffInput1 + Bands,
        kQInput1 = kGainInput1 + Bands,
        kInputCount = kQInput1 + Bands
    };

    // Band types ("Mode" values).
    enum EBandType : int32_t
    {
        kLowPass = 0,
        kBandPass,
        kHighPass,
        kLowShelf,
        kBell,
        kHighShelf,
        kBandTypeCount
    };

    // The six coefficients of a band, in the order of its per-sample buffers.
    enum ECoefficient : uint32_t
    {
        kR = 0,
        kG,
        kLpMix,
        kBpMix,
        kHpMix,
        kD,
        kCoefficientCount
    };

    struct Band
    {
        int32_t type = 0;
        bool typeValid = false;
        float gain = 0.0f;
        bool gainValid = false;
        float frequency = 0.0f;
        bool frequencyValid = false;
        float inverseQ = 0.0f;
        bool inverseQValid = false;
        float shelf = 1.0f;
        float g0 = 0.0f;
        std::array<float, kCoefficientCount> target { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
        std::array<float, kCoefficientCount> current { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f };
        // The coefficient's buffer holds a ramp (or was never written) and must be flattened.
        std::array<bool, kCoefficientCount> holdsRamp { true, true, true, true, true, true };
        bool jump = true;
        std::array<float, 2> s1 {};
        std::array<float, 2> s2 {};
        float* buffers[kCoefficientCount] = {};
    };

    explicit ParamEq(std::string name = "ParamEq");

    static constexpr uint32_t StaticParameterCount() { return kParamCount; }

    const Band& GetBand(uint32_t band) const { return mBands[band]; }
    bool IsBandActive(uint32_t band) const { return mActive[band]; }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    bool ProcessBlock(BlockSpec& block) override;

private:
    bool Dirty(uint32_t index) const { return mDirty[index] != 0; }
    void ClearBand(Band& band);
    void UpdateBand(Band& band, int32_t type, float gain, float frequency, float inverseQ);
    void RenderRamps(Band& band);

    float mInverseSampleRate = 1.0f;
    bool mStereo = true;
    float mScale = 0.0f;
    bool mSmoothing = true;
    std::array<Band, Bands> mBands {};
    uint32_t mMaxFrames = 0;
    float mInverseMaxFrames = 1.0f;
    AlignedFloatVector mBuffers;
    std::array<int32_t, Bands> mTypes {};
    std::array<bool, Bands> mActive {};
    std::array<SmootherLPF, Bands> mGainSmoothers;
    std::array<SmootherLPF, Bands> mFrequencySmoothers;
    std::array<SmootherLPF, Bands> mQSmoothers;
};

extern template class ParamEq<5>;

} // namespace Orvessa::dsp
