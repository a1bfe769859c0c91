#pragma once
// A modulation generator whose waveform is a drawn N-point curve read at the generator's phase
// and slew-limited, and the envelope built on it: with its envelope mode on, a gate holds the
// curve at a sustain point or loops it back to a loop-start point, and a release continues the
// curve from the level the gate left it at.

#include "engine/framework/SmootherSRL.h"
#include "engine/modulation/FunctionHelper.h"
#include "engine/modulation/IGenerator.h"
#include "engine/modulation/Observable.h"

#include <cstdint>
#include <string>

namespace Orvessa::dsp {

template <uint32_t N, bool Flag>
class FunctionGenerator : public Observable<IGenerator>,
                          public FunctionHelper<N, FunctionGenerator<N, Flag>, IGenerator::kBaseParamCount, Flag>
{
public:
    using Helper = FunctionHelper<N, FunctionGenerator<N, Flag>, IGenerator::kBaseParamCount, Flag>;
    // The curve's block of parameters follows the generator's.
    static constexpr uint32_t kCurveFirst = kBaseParamCount;

    enum EParam : uint32_t
    {
        kLastActivePointIndex = kCurveFirst + Helper::kLastActivePointIndex,
        kRandomAmount = kCurveFirst + Helper::kRandomAmount,
        kBipolar = kCurveFirst + Helper::kBipolar,
        kScale = kCurveFirst + Helper::kScale,
        kFeedbackNextPoint = kCurveFirst + Helper::kFeedbackNextPoint,
        kFeedbackPositionInSegment = kCurveFirst + Helper::kFeedbackPositionInSegment,
        kTensionMode = kCurveFirst + Helper::kTensionMode,
        kCntrlSrc = kCurveFirst + Helper::kBlockParameterCount,
        kOutputValue,
        kSmooth,
        kDestination,
        kAmount,
        kGateOut,
        kConfResetToLastAfterOneIsFinished,
        kGeneratorParamCount
    };

    enum EInput : uint32_t
    {
        kRateInput = 0,
        kScaleInput,
        kInputCount
    };

    static constexpr uint32_t PointX(uint32_t k) { return kCurveFirst + Helper::PointX(k); }
    static constexpr uint32_t PointY(uint32_t k) { return kCurveFirst + Helper::PointY(k); }
    static constexpr uint32_t Tension(uint32_t k) { return kCurveFirst + Helper::Tension(k); }

    void PrepareToPlay(uint32_t maxBlockSize, float sampleRate) override;
    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    void Restart() override;
    void Generate(BlockSpec& block) override;

    // Where Evaluate reports the position in the segment and the next point: an output value,
    // written without marking the parameter changed.
    void WriteCurveFeedback(uint32_t index, float plain) { WriteOutput(index, plain); }

    // The slew-limited output of the last computed sample.
    float GetRunningOutput() const { return mRunning; }

protected:
    // capacity: the records the derived module registers in all.
    FunctionGenerator(std::string name, uint32_t capacity);

    void WriteOutput(uint32_t index, float plain);
    void ApplySlewTime();
    void UpdateSlewStep();
    // One step of the slew limiter towards target.
    void SlewTowards(float target);
    void ReportOutputValue();

    float mRunning = 0.0f;
    SmootherSRL mSlew { 0.00001f };
    uint32_t mGeneratorBlockSize = 44;
};

template <uint32_t N>
class MultiPointEnvelope : public FunctionGenerator<N, false>
{
public:
    using Generator = FunctionGenerator<N, false>;
    using Helper = typename Generator::Helper;

    enum EParam : uint32_t
    {
        kLoopOn = Generator::kGeneratorParamCount,
        kSustainPoint,
        kLoopStartPoint,
        kEnvMode,
        kParamCount
    };

    // The gap a loop whose sustain point sits at the curve's end leaves before that end.
    static constexpr float kLoopGap = 0.05f;

    MultiPointEnvelope();

    void ResetState(bool flag) override;
    bool PrepareBlock(BlockSpec& block) override;
    void Restart() override;
    void Generate(BlockSpec& block) override;

    bool IsEnvelopeMode() const { return mEnvelopeMode; }
    bool IsFinished() const { return this->mOneShotFinished; }

private:
    // A stepped point number (1..N) as a point index (0..N-1).
    uint32_t PointIndexOf(uint32_t param);
    // Point k's position, or 0 past the last active point.
    float PositionOrZero(uint32_t k) const;

    bool mReleased = false;
    float mReleaseLevel = 0.0f;
    float mHeldPhase = 0.0f;
    bool mEnvelopeMode = false;
    bool mGapHold = false;
};

extern template class FunctionGenerator<64, false>;
extern template class MultiPointEnvelope<64>;

} // namespace Orvessa::dsp
