#pragma once
// The oversampling rule and the fixed 16th-order lowpass filters shared by the voice modules that
// run above the sample rate: one filter interpolates an input up to the oversampled rate, or
// band-limits an oversampled signal before every factor-th sample is kept.

#include "engine/framework/Float4.h"

#include <cstdint>

namespace Orvessa::Processor {

class OversamplingLowpass
{
public:
    static constexpr int32_t kMinFactor = 2;
    static constexpr int32_t kMaxFactor = 8;
    static constexpr int32_t kSectionCount = 8;

    // One filter design: input gain, then (c1, c2, c3) of each second-order section, whose
    // transfer function is (1 + c1 z^-1 + z^-2) / (1 - c2 z^-1 - c3 z^-2).
    struct Set
    {
        float gain;
        float sections[kSectionCount][3];
    };

    // The memory of one filtered channel: (z1, z2) per section.
    struct State
    {
        float z[kSectionCount][2] = {};

        void Clear() noexcept;
        // Zeroes memories too small to matter, so that a silent input never leaves the filter
        // running on denormal numbers. Called once per output frame, not per sub-sample.
        void FlushTiny() noexcept;
    };

    // ceil(88200 / sampleRate) limited to 1..8: 44100 to 88199 Hz run at twice the rate,
    // 88200 Hz and above at the rate itself (factor 1: no filter).
    static int32_t FactorForSampleRate(float sampleRate) noexcept;
    // The design for factors 2 to 8; null for any other factor.
    static const Set* SetForFactor(int32_t factor) noexcept;

    // Filters one oversampled sample (x = 0 for the zero-stuffed steps of interpolation).
    static float Process(State& state, const Set& set, float x) noexcept
    {
        x *= set.gain;
        for (int32_t k = 0; k < kSectionCount; ++k)
        {
            const float* c = set.sections[k];
            float* z = state.z[k];
            // Transposed direct form II with numerator 1, c1, 1.
            const float y = x + z[0];
            z[0] = c[0] * x + c[1] * y + z[1];
            z[1] = x + c[2] * y;
            x = y;
        }
        return x;
    }

    // Four sections in four lanes at once, each lane running its own sections (coefficients and
    // memories lane by lane). The sections are those of Process with y substituted into the
    // memory updates, so that each memory waits on one product and one sum of its own past
    // rather than four operations: the same filter, rounded differently in the last bits. A
    // lane outside `valid` keeps its memories, for the steps where a pipeline fills or drains.
    template <bool kMasked>
    static Float4 ProcessLanes(Float4 x, const Float4* c0, const Float4* c1, const Float4* c2, Float4* z0, Float4* z1,
        Mask4 valid) noexcept
    {
        return ProcessLaneSections<4, kMasked>(x, c0, c1, c2, z0, z1, valid);
    }

    // ProcessLanes with the sections' arithmetic exactly as in Process, for a caller whose
    // circuit magnifies last-bit differences in its inputs (the pipelining still hides the
    // longer memory chain).
    template <bool kMasked>
    static Float4 ProcessLanesAsScalar(Float4 x, const Float4* c0, const Float4* c1, const Float4* c2, Float4* z0,
        Float4* z1, Mask4 valid) noexcept
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            const Float4 y = x + z0[k];
            const Float4 n0 = c0[k] * x + c1[k] * y + z1[k];
            const Float4 n1 = x + c2[k] * y;
            StoreLane<kMasked>(z0[k], z1[k], n0, n1, valid);
            x = y;
        }
        return x;
    }

private:
    template <bool kMasked>
    static void StoreLane(Float4& z0, Float4& z1, Float4 n0, Float4 n1, Mask4 valid) noexcept
    {
        if constexpr (kMasked)
        {
            z0 = Select4(valid, n0, z0);
            z1 = Select4(valid, n1, z1);
        }
        else
        {
            z0 = n0;
            z1 = n1;
        }
    }

    // ---- Single-channel pipelining (the oscillator's decimation) ----
public:
    // ProcessLanes with kSections sections per lane instead of four, so that one channel's eight
    // sections spread over the four lanes two by two; the arithmetic of each section is that of
    // ProcessLanes, so a channel filtered either way comes out the same.
    template <int32_t kSections, bool kMasked>
    static Float4 ProcessLaneSections(Float4 x, const Float4* c0, const Float4* c1, const Float4* c2, Float4* z0,
        Float4* z1, Mask4 valid) noexcept
    {
        for (int32_t k = 0; k < kSections; ++k)
        {
            // y = x + z0; z0' = c1 y + c0 x + z1; z1' = c2 y + x.
            const Float4 y = x + z0[k];
            const Float4 n0 = ((c0[k] + c1[k]) * x + z1[k]) + c1[k] * z0[k];
            const Float4 n1 = (1.0f + c2[k]) * x + c2[k] * z0[k];
            StoreLane<kMasked>(z0[k], z1[k], n0, n1, valid);
            x = y;
        }
        return x;
    }

    // Two filters of one design in the four lanes, each split in halves: lanes {a 0-3, b 0-3,
    // a 4-7, b 4-7}. Gathers the coefficients and both filters' memories into that layout...
    static void GatherHalves(const Set& set, const State& a, const State& b, Float4* c0, Float4* c1, Float4* c2,
        Float4* z0, Float4* z1) noexcept
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            const float* lo = set.sections[k];
            const float* hi = set.sections[k + 4];
            c0[k] = Float4 { lo[0], lo[0], hi[0], hi[0] };
            c1[k] = Float4 { lo[1], lo[1], hi[1], hi[1] };
            c2[k] = Float4 { lo[2], lo[2], hi[2], hi[2] };
            z0[k] = Float4 { a.z[k][0], b.z[k][0], a.z[k + 4][0], b.z[k + 4][0] };
            z1[k] = Float4 { a.z[k][1], b.z[k][1], a.z[k + 4][1], b.z[k + 4][1] };
        }
    }

    // ...and puts the memories back.
    static void ScatterHalves(const Float4* z0, const Float4* z1, State& a, State& b) noexcept
    {
        for (int32_t k = 0; k < 4; ++k)
        {
            a.z[k][0] = z0[k][0];
            b.z[k][0] = z0[k][1];
            a.z[k + 4][0] = z0[k][2];
            b.z[k + 4][0] = z0[k][3];
            a.z[k][1] = z1[k][0];
            b.z[k][1] = z1[k][1];
            a.z[k + 4][1] = z1[k][2];
            b.z[k + 4][1] = z1[k][3];
        }
    }

    // State::FlushTiny for memories held in lanes.
    static void FlushTinyLanes(Float4* lanes, int32_t count) noexcept;
};

} // namespace Orvessa::Processor
