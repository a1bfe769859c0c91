#include "engine/effects/OversamplingTables.h"

#include "engine/effects/OversamplingFirData.h"

#include <array>
#include <cmath>
#include <complex>
#include <iterator>

namespace Orvessa::dsp {

namespace {

constexpr int32_t kFactors[] = { 2, 4, 6, 8, 16, 32 };
constexpr int32_t kLatencies[] = { 4, 5, 5, 5, 5, 5 };
constexpr int32_t kIirOrder = 16;
constexpr double kStopbandAttenuationDb = 100.0;
// The stopband starts at 5/9 of the base rate, whatever the factor.
constexpr double kStopbandEdge = 5.0 / 9.0;

// The inverse Chebyshev low-pass by the bilinear transform with a pre-warped stopband edge. Each
// section pairs a pole pair with the zero pair of the same index, from the lowest-Q pair (its
// zeros nearest Nyquist) to the highest-Q one (its zeros nearest the stopband edge).
IirFilterDesign DesignInverseChebyshev(int32_t factor, int32_t latency)
{
    const double pi = 3.14159265358979323846;
    const double edge = std::tan(pi * kStopbandEdge / factor);
    const double epsilon = 1.0 / std::sqrt(std::pow(10.0, kStopbandAttenuationDb / 10.0) - 1.0);
    const double mu = std::asinh(1.0 / epsilon) / kIirOrder;
    const int32_t sections = kIirOrder / 2;
    IirFilterDesign design;
    design.latency = latency;
    design.sectionCount = sections;
    double gain = 1.0;
    for (int32_t k = sections; k >= 1; --k)
    {
        const double theta = pi * (2 * k - 1) / (2.0 * kIirOrder);
        const std::complex<double> j(0.0, 1.0);
        const std::complex<double> zero = j * (edge / std::cos(theta));
        const std::complex<double> pole
            = edge / std::complex<double>(-std::sinh(mu) * std::sin(theta), std::cosh(mu) * std::cos(theta));
        const std::complex<double> zeroZ = (1.0 + zero) / (1.0 - zero);
        const std::complex<double> poleZ = (1.0 + pole) / (1.0 - pole);
        const double b1 = -2.0 * zeroZ.real();
        const double a1 = -2.0 * poleZ.real();
        const double a2 = std::norm(poleZ);
        design.numerators.push_back(static_cast<float>(b1));
        design.denominators.push_back(static_cast<float>(a1));
        design.denominators.push_back(static_cast<float>(a2));
        gain *= (1.0 + a1 + a2) / (2.0 + b1);
    }
    design.gain = static_cast<float>(gain);
    return design;
}

struct IirDesigns
{
    std::array<IirFilterDesign, std::size(kFactors)> designs;
    IirDesignTable table;

    IirDesigns()
    {
        table.max_load_factor(1.0f);
        for (size_t i = 0; i < std::size(kFactors); ++i)
        {
            designs[i] = DesignInverseChebyshev(kFactors[i], kLatencies[i]);
            table.emplace(kFactors[i], &designs[i]);
        }
    }
};

struct FirKernels
{
    std::array<std::vector<float>, std::size(kFactors)> kernels;
    FirKernelTable table;

    FirKernels()
    {
        const float* const data[] = { kOversamplingFirKernel2, kOversamplingFirKernel4, kOversamplingFirKernel6,
            kOversamplingFirKernel8, kOversamplingFirKernel16, kOversamplingFirKernel32 };
        table.max_load_factor(1.0f);
        for (size_t i = 0; i < std::size(kFactors); ++i)
        {
            kernels[i].assign(data[i], data[i] + 48 * kFactors[i] + 1);
            table.emplace(kFactors[i], &kernels[i]);
        }
    }
};

} // namespace

const IirDesignTable& OversamplingIirDesigns()
{
    static const IirDesigns designs;
    return designs.table;
}

const FirKernelTable& OversamplingFirKernels()
{
    static const FirKernels kernels;
    return kernels.table;
}

const IirFilterDesign& DefaultIirDesign()
{
    static const IirFilterDesign design { 0.0f, { 0.0f }, { 0.0f, 0.0f }, 0, 1 };
    return design;
}

const std::vector<float>& IdentityFirKernel()
{
    static const std::vector<float> kernel { 1.0f };
    return kernel;
}

} // namespace Orvessa::dsp
