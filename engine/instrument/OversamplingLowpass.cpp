#include "engine/instrument/OversamplingLowpass.h"

#include <cmath>

namespace Orvessa::Processor {

namespace {

// 16th-order inverse-Chebyshev lowpasses, 100 dB down from 5/9 of the base rate, one per factor
// (the sections ordered from the zero nearest the oversampled Nyquist frequency); each has a DC
// gain of 1. Factor 2 serves every rate the engine accepts below 88200 Hz.
constexpr OversamplingLowpass::Set kSets[OversamplingLowpass::kMaxFactor - OversamplingLowpass::kMinFactor + 1] = {
    // factor 2
    { 0.0030733873f,
        { { 1.973124f, -0.34268466f, -0.034826297f },
          { 1.7759712f, -0.30661562f, -0.07150598f },
          { 1.4588346f, -0.24039252f, -0.14177981f },
          { 1.1168094f, -0.15409894f, -0.2408242f },
          { 0.8154649f, -0.05949486f, -0.36413756f },
          { 0.58459824f, 0.032006964f, -0.509602f },
          { 0.43196863f, 0.11019264f, -0.6793095f },
          { 0.35665116f, 0.16560659f, -0.8815815f } } },
    // factor 3
    { 0.00033350996f,
        { { 1.913093f, 0.2504186f, -0.02129981f },
          { 1.3478533f, 0.3124241f, -0.0723207f },
          { 0.64254344f, 0.42333567f, -0.16526297f },
          { 0.07215976f, 0.56339896f, -0.28670764f },
          { -0.32027525f, 0.7139381f, -0.4247389f },
          { -0.5704087f, 0.8618996f, -0.5726018f },
          { -0.7166737f, 1.0006812f, -0.72993815f },
          { -0.7840047f, 1.1290647f, -0.9031996f } } },
    // factor 4
    { 0.000114154296f,
        { { 1.8307447f, 0.5803948f, -0.089085124f },
          { 0.88282466f, 0.65069985f, -0.14642158f },
          { -0.02170803f, 0.7730327f, -0.24733238f },
          { -0.59691143f, 0.9218443f, -0.37277958f },
          { -0.9327802f, 1.0758214f, -0.5073763f },
          { -1.1260582f, 1.2227141f, -0.6432739f },
          { -1.2324493f, 1.3585988f, -0.7799275f },
          { -1.2798926f, 1.4854703f, -0.92285824f } } },
    // factor 5
    { 6.0561775e-05f,
        { { 1.7295258f, 0.7994164f, -0.16387032f },
          { 0.44485784f, 0.8713691f, -0.22340249f },
          { -0.5060236f, 0.993833f, -0.32556275f },
          { -1.0094066f, 1.1384553f, -0.44813836f },
          { -1.2741326f, 1.2836454f, -0.5745548f },
          { -1.4178612f, 1.4187047f, -0.69727486f },
          { -1.4944737f, 1.5415984f, -0.8162231f },
          { -1.5280854f, 1.6556884f, -0.93653923f } } },
    // factor 6
    { 3.9815746e-05f,
        { { 1.6127468f, 0.9576183f, -0.23271392f },
          { 0.061685912f, 1.0284381f, -0.29230788f },
          { -0.8503387f, 1.1468719f, -0.3926082f },
          { -1.2714359f, 1.2835242f, -0.50979286f },
          { -1.478277f, 1.4175445f, -0.62721276f },
          { -1.5866859f, 1.539796f, -0.73806036f },
          { -1.6433983f, 1.6495353f, -0.84278125f },
          { -1.6680487f, 1.7507203f, -0.9462785f } } },
    // factor 7
    { 2.9552057e-05f,
        { { 1.4837837f, 1.0779871f, -0.29344437f },
          { -0.26060098f, 1.1464894f, -0.35199085f },
          { -1.0965108f, 1.2594296f, -0.44902262f },
          { -1.4449971f, 1.3873521f, -0.56006414f },
          { -1.6084611f, 1.5105269f, -0.6689093f },
          { -1.6922127f, 1.6211796f, -0.7695419f },
          { -1.7355132f, 1.7194419f, -0.86283654f },
          { -1.7542257f, 1.809501f, -0.95349276f } } },
    // factor 8
    { 2.3654547e-05f,
        { { 1.3459474f, 1.172941f, -0.34645474f },
          { -0.5264327f, 1.2386625f, -0.40339044f },
          { -1.275532f, 1.3457571f, -0.49657884f },
          { -1.5646753f, 1.4652467f, -0.6014668f },
          { -1.6960012f, 1.5786167f, -0.70251566f },
          { -1.7622614f, 1.6792285f, -0.79444313f },
          { -1.7962509f, 1.7678071f, -0.8784459f },
          { -1.8108838f, 1.848584f, -0.95902836f } } },
};

// Memories below this cannot reach an output that matters (signals are of order 1).
constexpr float kTinyMemory = 1e-20f;

} // namespace

void OversamplingLowpass::State::Clear() noexcept
{
    for (auto& section : z)
        section[0] = section[1] = 0.0f;
}

void OversamplingLowpass::State::FlushTiny() noexcept
{
    for (auto& section : z)
        for (float& memory : section)
            if (std::fabs(memory) < kTinyMemory)
                memory = 0.0f;
}

int32_t OversamplingLowpass::FactorForSampleRate(float sampleRate) noexcept
{
    // Limited in floating point first: 0 Hz gives infinity and NaN must not reach the cast.
    const float ratio = std::ceil(88200.0f / sampleRate);
    if (!(ratio >= static_cast<float>(kMinFactor)))
        return 1;
    if (ratio > static_cast<float>(kMaxFactor))
        return kMaxFactor;
    return static_cast<int32_t>(ratio);
}

const OversamplingLowpass::Set* OversamplingLowpass::SetForFactor(int32_t factor) noexcept
{
    if (factor < kMinFactor || factor > kMaxFactor)
        return nullptr;
    return &kSets[factor - kMinFactor];
}

// ---- Single-channel pipelining (the oscillator's decimation) ----

void OversamplingLowpass::FlushTinyLanes(Float4* lanes, int32_t count) noexcept
{
    const Float4 above { kTinyMemory, kTinyMemory, kTinyMemory, kTinyMemory };
    for (int32_t i = 0; i < count; ++i)
        lanes[i] = Select4((lanes[i] < above) & (lanes[i] > -above), Float4 {}, lanes[i]);
}

} // namespace Orvessa::Processor
