#pragma once
// The parameter side of a modulation matrix of NSrc sources and NDst destinations: one amount
// (-1..1) and one activation switch per route, named "Dst<d>_Src<s>_Amount" / "_Activated", and
// the route masks that tell which destinations must be summed again.

#include "basictools/math/mapping/PotardMappingUtils.h"
#include "basictools/math/mapping/PotardMappingValue.h"
#include "engine/framework/Module.h"
#include "engine/framework/ParamNameWriter.h"
#include "engine/modulation/ModulationMask.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

// Told, in the order listeners were added, whenever a route starts or stops having a non-zero
// effective amount. Called from inside the parameter setters, on the thread that sets.
class RouteListener
{
public:
    virtual void RouteLiveChanged(uint32_t source, uint32_t destination, bool live) = 0;

protected:
    ~RouteListener() = default;

private:
    template <uint32_t, uint32_t, typename>
    friend class ModulationsBase;
    RouteListener* mNextListener = nullptr;
};

template <uint32_t NSrc, uint32_t NDst, typename Policy>
class ModulationsBase : public Module
{
    static_assert(NSrc <= 64, "source sets are single 64-bit words");

public:
    using DestinationMask = ModulationMask<NDst>;

    static constexpr uint32_t kSourceCount = NSrc;
    static constexpr uint32_t kDestinationCount = NDst;
    static constexpr uint32_t kRouteCount = NSrc * NDst;
    // Amounts first (route index d * NSrc + s), then the activations in the same order.
    static constexpr uint32_t kFirstActivation = kRouteCount;
    static constexpr uint32_t kParameterCount = 2 * kRouteCount;
    // Stored just before a destination's first value while a route into it has a non-zero
    // effective amount; modules treat anything else as "not modulated".
    static constexpr float kMarker = 1.23456f;

    static constexpr uint32_t RouteIndex(uint32_t source, uint32_t destination) { return destination * NSrc + source; }

    explicit ModulationsBase(std::string name)
        : Module(std::move(name), 0, 0)
        , mChangedSources(SourceSet(Policy::kContinuousSources))
        , mDefaultChangedSources(mChangedSources)
        , mAmountMappings(kRouteCount,
              MappingTools::CreatePotardMapping(MappingTools::kCodeLinear, -1, -1.0f, 1.0f, 0.0f, 0.0f))
        , mAmounts(kRouteCount, 0.0f)
        , mEffectiveAmounts(kRouteCount, 0.0f)
    {
    }

    uint32_t GetParameterCount() const { return kParameterCount; }

    // The sources' values changed: their routes are summed again in the next block.
    void MarkSourcesChanged(uint64_t sources) { mChangedSources |= sources; }
    // A continuous source changes in every block, so its routes are summed in every block.
    void SetSourceContinuous(uint32_t source, bool continuous)
    {
        const uint64_t bit = uint64_t { 1 } << source;
        if (continuous)
        {
            mDefaultChangedSources |= bit;
            mChangedSources |= bit;
        }
        else
        {
            mDefaultChangedSources &= ~bit;
        }
    }
    // Appends a listener (not owned; it must outlive its place in the list, and join only once).
    void AddRouteListener(RouteListener& listener)
    {
        RouteListener** end = &mFirstListener;
        while (*end != nullptr)
            end = &(*end)->mNextListener;
        listener.mNextListener = nullptr;
        *end = &listener;
    }

    // The stored amount of a route (its index as RouteIndex gives it), without the mapping.
    float GetRouteAmount(uint32_t route) const { return route < kRouteCount ? mAmounts[route] : 0.0f; }

    // Indexes past the last activation do nothing.
    bool SetParameterValue(uint32_t index, float normalized) override
    {
        if (index < kFirstActivation)
            StoreAmount(index, NormalizedToAmount(index, normalized));
        else if (index < kParameterCount)
            SetActivation(index - kFirstActivation, normalized > 0.5f);
        return true;
    }

    // The amount is taken as it is, without the record's mapping. A non-finite amount is
    // ignored: it would turn every sum of its destination into NaN.
    bool SetParameterPlainValue(uint32_t index, float plain)
    {
        if (index < kFirstActivation)
        {
            if (std::isfinite(plain))
                StoreAmount(index, plain);
        }
        else if (index < kParameterCount)
        {
            SetActivation(index - kFirstActivation, plain > 0.5f);
        }
        return true;
    }

    float GetParameterValue(uint32_t index) override
    {
        if (index < kFirstActivation)
            return AmountToNormalized(index, mAmounts[index]);
        if (index < kParameterCount)
        {
            const uint32_t route = index - kFirstActivation;
            return mActivated[route % NSrc].Test(route / NSrc) ? 1.0f : 0.0f;
        }
        return 0.0f;
    }

    // Names nothing past the last activation.
    void GetParameterName(uint32_t index, ParamNameWriter& out) const override
    {
        if (index >= kParameterCount)
            return;
        const uint32_t route = index % kRouteCount;
        if (!mName.empty())
        {
            out.Append(mName);
            out.Append("_");
        }
        AppendDestinationName(route / NSrc, out);
        out.Append("_");
        AppendSourceName(route % NSrc, out);
        out.Append(index < kFirstActivation ? "_Amount" : "_Activated");
    }

    void ResetState(bool) override {}
    bool PrepareBlock(BlockSpec&) override { return true; }
    void SetDirty(bool) override {}

    // Told which sources changed before their destinations are summed again.
    virtual void PrepareUpdate(uint64_t) {}

    virtual void AppendSourceName(uint32_t source, ParamNameWriter& out) const
    {
        out.Append("Src");
        AppendNumber(source + 1, out);
    }
    virtual void AppendDestinationName(uint32_t destination, ParamNameWriter& out) const
    {
        out.Append("Dst");
        AppendNumber(destination + 1, out);
    }

    // Frame count of the previous block.
    uint32_t mLastFrameCount = 0;
    // Sources whose value changed since the last sum; every block starts from the default set.
    uint64_t mChangedSources;
    uint64_t mDefaultChangedSources;
    DestinationMask mDirtyDestinations;
    // Per source, the destinations whose route is switched on.
    std::array<DestinationMask, NSrc> mActivated {};
    // Per source, the destinations whose route has a non-zero effective amount.
    std::array<DestinationMask, NSrc> mNonZero {};
    std::vector<MappingTools::PotardMappingValue> mAmountMappings;
    std::vector<float> mAmounts;
    // The amount while the route is switched on, else 0.
    std::vector<float> mEffectiveAmounts;

protected:
    // The amount of a route becomes x; nothing is marked when it is already x.
    void StoreAmount(uint32_t route, float x)
    {
        if (x == mAmounts[route])
            return;
        mAmounts[route] = x;
        const uint32_t source = route % NSrc;
        const uint32_t destination = route / NSrc;
        mEffectiveAmounts[route] = mActivated[source].Test(destination) ? x : 0.0f;
        UpdateLive(source, destination, mEffectiveAmounts[route] != 0.0f);
        mDirtyDestinations.Set(destination);
    }

    void SetActivation(uint32_t route, bool on)
    {
        const uint32_t source = route % NSrc;
        const uint32_t destination = route / NSrc;
        if (mActivated[source].Test(destination) == on)
            return;
        mActivated[source].Assign(destination, on);
        mEffectiveAmounts[route] = on ? mAmounts[route] : 0.0f;
        UpdateLive(source, destination, mEffectiveAmounts[route] != 0.0f);
        mDirtyDestinations.Set(destination);
    }

    void UpdateLive(uint32_t source, uint32_t destination, bool live)
    {
        if (mNonZero[source].Test(destination) == live)
            return;
        mNonZero[source].Assign(destination, live);
        for (RouteListener* listener = mFirstListener; listener != nullptr; listener = listener->mNextListener)
            listener->RouteLiveChanged(source, destination, live);
    }

    RouteListener* mFirstListener = nullptr;

    float NormalizedToAmount(uint32_t route, float normalized) const
    {
        const MappingTools::PotardMappingValue& mapping = mAmountMappings[route];
        const float x = mapping.mActiveMapping->Map(Clamp01(mapping.mFlipped ? 1.0f - normalized : normalized));
        return mapping.mIsAbsolute ? x : mapping.mMin + (mapping.mMax - mapping.mMin) * x;
    }

    float AmountToNormalized(uint32_t route, float amount) const
    {
        const MappingTools::PotardMappingValue& mapping = mAmountMappings[route];
        float position = amount;
        if (!mapping.mIsAbsolute)
        {
            const float span = mapping.mMax - mapping.mMin;
            if (span == 0.0f)
                return 0.0f;
            const float lowest = std::fmin(mapping.mMin, mapping.mMax);
            const float highest = std::fmax(mapping.mMin, mapping.mMax);
            position = (std::fmin(std::fmax(amount, lowest), highest) - mapping.mMin) / span;
        }
        const float n = mapping.mActiveMapping->Unmap(position);
        return Clamp01(mapping.mFlipped ? 1.0f - n : n);
    }

    // NaN lands on 0.
    static float Clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

    template <std::size_t K>
    static constexpr uint64_t SourceSet(const std::array<uint32_t, K>& sources)
    {
        uint64_t set = 0;
        for (uint32_t s : sources)
            set |= uint64_t { 1 } << s;
        return set;
    }

    template <std::size_t K>
    static constexpr DestinationMask DestinationSet(const std::array<uint32_t, K>& destinations)
    {
        DestinationMask set;
        for (uint32_t d : destinations)
            set.Set(d);
        return set;
    }

private:
    static void AppendNumber(uint32_t value, ParamNameWriter& out)
    {
        char digits[12];
        const auto result = std::to_chars(digits, digits + sizeof(digits), value);
        out.Append(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
    }
};

} // namespace Orvessa::dsp
