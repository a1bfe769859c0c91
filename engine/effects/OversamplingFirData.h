#pragma once
// The resampler's linear-phase low-pass kernels, 48 L + 1 taps at the oversampled rate for each
// factor L (written by scripts/make-oversampling-kernels).

namespace Orvessa::dsp {

extern const float kOversamplingFirKernel2[97];
extern const float kOversamplingFirKernel4[193];
extern const float kOversamplingFirKernel6[289];
extern const float kOversamplingFirKernel8[385];
extern const float kOversamplingFirKernel16[769];
extern const float kOversamplingFirKernel32[1537];

} // namespace Orvessa::dsp
