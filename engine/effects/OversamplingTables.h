#pragma once
// The oversampling resampler's filter designs, shared read-only by every instance: recursive
// (inverse Chebyshev) cascades and linear-phase kernels for factors 2, 4, 6, 8, 16 and 32, and
// the fallbacks for other factors. Each is built once, on first use, thread-safely.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Orvessa::dsp {

// A cascade of second-order sections (1 + b1 z^-1 + z^-2) / (1 + a1 z^-1 + a2 z^-2) applied in
// stored order, with one gain for the whole cascade.
struct IirFilterDesign
{
    float gain = 0.0f;
    // b1 per section.
    std::vector<float> numerators;
    // a1 then a2 per section.
    std::vector<float> denominators;
    // In base-rate samples.
    int32_t latency = 0;
    int32_t sectionCount = 0;
};

using IirDesignTable = std::unordered_map<int32_t, const IirFilterDesign*>;
using FirKernelTable = std::unordered_map<int32_t, const std::vector<float>*>;

// Factor -> low-pass of order 16, 100 dB down from 5/9 of the base rate, unity gain at DC.
const IirDesignTable& OversamplingIirDesigns();
// Factor -> equiripple linear-phase low-pass of 48 L + 1 taps at the oversampled rate.
const FirKernelTable& OversamplingFirKernels();
// For factors without a design: one silent section.
const IirFilterDesign& DefaultIirDesign();
// For factors without a kernel: {1}.
const std::vector<float>& IdentityFirKernel();

} // namespace Orvessa::dsp
