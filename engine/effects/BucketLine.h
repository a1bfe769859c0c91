#pragma once
// What the clocked cell-line effects share: the 28 note lengths their sweeps sync to, and the
// reconstruction of a line's staircase output at the audio rate.

#include <vector>

namespace Orvessa::dsp {

// Note lengths in whole notes, longest first: for each power of two from 8 down to 1/32 the
// length, three quarters of it and two thirds of it, then 1/64.
inline const std::vector<float>& BucketSweepNoteLengths()
{
    static const std::vector<float> lengths { 8.0f, 6.0f, 16.0f / 3.0f, 4.0f, 3.0f, 8.0f / 3.0f, 2.0f, 1.5f, 4.0f / 3.0f,
        1.0f, 0.75f, 2.0f / 3.0f, 0.5f, 0.375f, 1.0f / 3.0f, 0.25f, 0.1875f, 1.0f / 6.0f, 0.125f, 0.09375f, 1.0f / 12.0f,
        0.0625f, 0.046875f, 1.0f / 24.0f, 0.03125f, 0.0234375f, 1.0f / 48.0f, 0.015625f };
    return lengths;
}

// The step residual of the integrated four-point Lagrange kernel, tau ticks from a step.
inline float BucketStepResidual(float tau)
{
    if (tau < 1.0f)
        return (((0.125f * tau - 1.0f / 3.0f) * tau - 0.25f) * tau + 1.0f) * tau - 0.5f;
    if (tau < 2.0f)
        return (((-tau / 24.0f + 1.0f / 3.0f) * tau - 11.0f / 12.0f) * tau + 1.0f) * tau - 1.0f / 3.0f;
    return 0.0f;
}

// The staircase at the output instant, band-limited: level is the current step, past holds the
// three steps before it (newest first), next the three after it; since and until are the
// distances in samples to the last tick and the next one, period the samples per tick.
inline float BucketReconstruct(float level, const float (&past)[3], const float (&next)[3], float since, float until, float period)
{
    return level
        - (BucketStepResidual(since) * (past[0] - level) + BucketStepResidual(since + period) * (past[1] - past[0])
            + BucketStepResidual(since + 2.0f * period) * (past[2] - past[1]) + BucketStepResidual(until) * (next[0] - level)
            + BucketStepResidual(until + period) * (next[1] - next[0]) + BucketStepResidual(until + 2.0f * period) * (next[2] - next[1]));
}

} // namespace Orvessa::dsp
