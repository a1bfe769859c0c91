#pragma once
// A modulation matrix evaluated for NVoices voices and once for the whole instrument: each
// destination value is the sum of effective amount times source value over all sources, one
// value per buffer and block (control rate). Only the destinations whose routes or sources
// changed are summed again.

#include "engine/framework/AlignedFloatVector.h"
#include "engine/framework/Contract.h"
#include "engine/modulation/ModulationsBase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace Orvessa::dsp {

// SampleAccurate: false keeps one value per buffer and block, the only rate built here.
template <uint32_t NSrc, uint32_t NDst, uint32_t NVoices, bool SampleAccurate, typename Policy>
class PolyModulations : public ModulationsBase<NSrc, NDst, Policy>
{
    static_assert(!SampleAccurate, "destinations are computed once per block");
    static_assert(NVoices <= 64, "the voice set is a single 64-bit word");

    using Base = ModulationsBase<NSrc, NDst, Policy>;

public:
    using typename Base::DestinationMask;
    using Base::kMarker;
    static constexpr uint32_t kVoiceCount = NVoices;
    // Where each source's value is read from, per source.
    using SourceTable = std::array<const float*, NSrc>;

    explicit PolyModulations(std::string name)
        : Base(std::move(name))
        , mMonoSources(Base::SourceSet(Policy::kMonoSources))
        , mMonoDestinations(Base::DestinationSet(Policy::kMonoDestinations))
    {
        mDisplayedTable.fill(nullptr);
        mMonoTable.fill(nullptr);
        for (SourceTable& table : mVoiceTables)
            table.fill(nullptr);
    }

    // Allocates the buffers the first time only; every call writes all markers and sums.
    void PrepareToPlay(uint32_t, float) override
    {
        if (mBufferLength != 1)
        {
            mBufferLength = 1;
            ResizeBuffers(1);
            for (uint32_t s = 0; s < NSrc; ++s)
            {
                mMonoTable[s] = MonoSourceCell(s);
                RebuildSourceEntry(s);
            }
        }
        UpdateDestinationMarkers(DestinationMask::All());
        ComputeDestinations(DestinationMask::All());
    }

    // Sums the destinations whose routes changed, those reached by a changed source, and all of
    // them when the block length changed. Before the first preparation there is nothing to sum.
    bool ProcessBlock(BlockSpec& block) override
    {
        if (mBufferLength == 0)
            return true;
        if (this->mDirtyDestinations.Any())
            UpdateDestinationMarkers(this->mDirtyDestinations);
        DestinationMask due = this->mDirtyDestinations;
        for (uint32_t s = 0; s < NSrc; ++s)
        {
            if ((this->mChangedSources >> s) & 1u)
                due |= this->mNonZero[s];
        }
        this->PrepareUpdate(this->mChangedSources);
        this->mChangedSources = this->mDefaultChangedSources;
        this->mDirtyDestinations.Reset();
        if (block.frameCount != this->mLastFrameCount)
            due = DestinationMask::All();
        ComputeDestinations(due);
        this->mLastFrameCount = block.frameCount;
        return true;
    }

    // The buffers exist once the matrix is prepared; before that no cell can be asked for.
    bool IsPrepared() const { return mBufferLength != 0; }

    // Voices whose destinations are summed; each returns whether the voice's state changed.
    bool ActivateVoice(uint32_t voice)
    {
        const uint64_t bit = uint64_t { 1 } << voice;
        const bool wasOff = voice < NVoices && (mVoiceMask & bit) == 0;
        if (wasOff)
            mVoiceMask |= bit;
        return wasOff;
    }
    bool DeactivateVoice(uint32_t voice)
    {
        const uint64_t bit = uint64_t { 1 } << voice;
        const bool wasOn = voice < NVoices && (mVoiceMask & bit) != 0;
        if (wasOn)
            mVoiceMask &= ~bit;
        return wasOn;
    }
    int32_t GetDisplayedVoice() const { return mDisplayedVoice; }

    // Gives destination d one shared value or one per voice; a changed scope is summed again.
    void SetDestinationShared(uint32_t destination, bool shared)
    {
        if (destination >= NDst || mMonoDestinations.Test(destination) == shared)
            return;
        mMonoDestinations.Assign(destination, shared);
        this->mDirtyDestinations.Set(destination);
    }

    // Sums now what source s reaches when it changed, or in every block while the block length
    // is not the buffers' one value (always, with frame counts that are multiples of 4).
    void UpdateSourceNow(uint32_t source)
    {
        const uint64_t bit = uint64_t { 1 } << source;
        if ((this->mChangedSources & bit) == 0 && this->mLastFrameCount == 1)
            return;
        this->mChangedSources &= ~bit;
        this->PrepareUpdate(bit);
        ComputeDestinations(this->mNonZero[source]);
    }

    // The instrument-wide marker of destination d says a route reaches it.
    virtual bool IsDestinationModulated(uint32_t destination) const
    {
        return mBufferLength != 0 && mMonoDestinationValues[destination * (mBufferLength + 1)] == kMarker;
    }

    // Per-voice destinations for every voice of mVoiceMask, then the instrument-wide ones from
    // the displayed voice. Voices outside the mask keep their values.
    virtual void ComputeDestinations(const DestinationMask& due)
    {
        if (mBufferLength == 0)
            return;
        const DestinationMask perVoice = due.Without(mMonoDestinations);
        if (perVoice.Any())
        {
            for (uint32_t v = 0; v < NVoices; ++v)
            {
                if ((mVoiceMask >> v) & 1u)
                    ComputeVoiceDestinations(v, perVoice);
            }
        }
        const DestinationMask mono = due & mMonoDestinations;
        if (mono.Any())
            ComputeMonoDestinations(mDisplayedTable, mono);
    }

    // Writes each listed destination's marker into its instrument buffer and all voice buffers.
    // A destination no route reaches also reads 0 in all of them: some modules read it unmarked,
    // and a buffer the sums no longer visit (a voice's copy of an instrument-wide destination)
    // would keep its last sum.
    virtual void UpdateDestinationMarkers(const DestinationMask& due)
    {
        if (mBufferLength == 0)
            return;
        DestinationMask reached;
        for (const DestinationMask& routes : this->mNonZero)
            reached |= routes;
        const uint32_t stride = mBufferLength + 1;
        due.ForEach([&](uint32_t d) {
            const bool routed = reached.Test(d);
            auto mark = [&](float* buffer) {
                buffer[0] = routed ? kMarker : 0.0f;
                if (!routed)
                    std::fill_n(buffer + 1, mBufferLength, 0.0f);
            };
            mark(mMonoDestinationValues.data() + d * stride);
            for (uint32_t v = 0; v < NVoices; ++v)
                mark(mVoiceDestinationValues.data() + (d + NDst * v) * stride);
        });
    }

    // Addresses of first values (after the marker for destinations); valid once prepared.
    virtual float* GetVoiceSource(uint32_t voice, uint32_t source) { return VoiceSourceCell(voice, source); }
    virtual float* GetMonoSource(uint32_t source) { return MonoSourceCell(source); }
    virtual float* GetVoiceDestination(uint32_t voice, uint32_t destination)
    {
        return VoiceDestinationCell(voice, destination);
    }
    virtual float* GetMonoDestination(uint32_t destination) { return MonoDestinationCell(destination); }
    virtual const float* ReadMonoDestination(uint32_t destination) const
    {
        return mMonoDestinationValues.data() + destination * (mBufferLength + 1) + 1;
    }

    // Room for length values per buffer; new space is zero. Source tables must be rebuilt after.
    virtual void ResizeBuffers(uint32_t length)
    {
        mMonoSourceValues.Resize(static_cast<std::size_t>(NSrc) * length);
        mMonoDestinationValues.Resize(static_cast<std::size_t>(NDst) * (length + 1));
        mVoiceSourceValues.Resize(static_cast<std::size_t>(NVoices) * NSrc * length);
        mVoiceDestinationValues.Resize(static_cast<std::size_t>(NVoices) * NDst * (length + 1));
    }

    virtual void ComputeVoiceDestinations(uint32_t voice, const DestinationMask& due)
    {
        if (mBufferLength == 0 || voice >= NVoices)
            return;
        const SourceTable& table = mVoiceTables[voice];
        due.ForEach([&](uint32_t d) { *VoiceDestinationCell(voice, d) = WeightedSum(d, table); });
    }

    virtual void ComputeMonoDestinations(const SourceTable& table, const DestinationMask& due)
    {
        if (mBufferLength == 0)
            return;
        due.ForEach([&](uint32_t d) { *MonoDestinationCell(d) = WeightedSum(d, table); });
    }

    // Gives source s one shared value (mono) or one per voice. With clear, the shared value
    // restarts at 0 whichever scope s takes. Asking for the present scope changes nothing.
    void SetSourceShared(uint32_t source, bool mono, bool clear)
    {
        if (source >= NSrc)
            return;
        const uint64_t bit = uint64_t { 1 } << source;
        if (((mMonoSources & bit) != 0) == mono)
            return;
        mMonoSources = mono ? (mMonoSources | bit) : (mMonoSources & ~bit);
        if (mBufferLength != 0)
        {
            RebuildSourceEntry(source);
            if (clear)
                *MonoSourceCell(source) = 0.0f;
        }
        this->mChangedSources |= bit;
    }

    // The instrument-wide destinations follow this voice from now on (-1 or any index outside
    // the voices: none, the shared source values).
    void ApplyVoiceSources(int32_t voice)
    {
        if (voice < 0 || voice >= static_cast<int32_t>(NVoices))
            voice = -1;
        if (voice == mDisplayedVoice)
            return;
        mDisplayedVoice = voice;
        if (mBufferLength == 0)
            return;
        for (uint32_t s = 0; s < NSrc; ++s)
            mDisplayedTable[s] = DisplayedCell(s);
        ComputeMonoDestinations(mDisplayedTable, mMonoDestinations);
    }

    // Values per buffer: 0 until prepared, then 1.
    uint32_t mBufferLength = 0;
    uint64_t mMonoSources;
    DestinationMask mMonoDestinations;
    // Voices whose destinations are summed.
    uint64_t mVoiceMask = 0;
    // The voice whose values feed the instrument-wide destinations; -1 for none.
    int32_t mDisplayedVoice = -1;
    AlignedFloatVector mMonoSourceValues;
    AlignedFloatVector mMonoDestinationValues;
    AlignedFloatVector mVoiceSourceValues;
    AlignedFloatVector mVoiceDestinationValues;
    SourceTable mDisplayedTable;
    SourceTable mMonoTable;
    std::array<SourceTable, NVoices> mVoiceTables;

private:
    bool IsMonoSource(uint32_t source) const { return ((mMonoSources >> source) & 1u) != 0; }

    float* VoiceSourceCell(uint32_t voice, uint32_t source)
    {
        ORV_ASSERT(mBufferLength != 0 && voice < NVoices && source < NSrc);
        return mVoiceSourceValues.data() + (source + NSrc * voice) * mBufferLength;
    }
    float* MonoSourceCell(uint32_t source)
    {
        ORV_ASSERT(mBufferLength != 0 && source < NSrc);
        return mMonoSourceValues.data() + source * mBufferLength;
    }
    float* VoiceDestinationCell(uint32_t voice, uint32_t destination)
    {
        ORV_ASSERT(mBufferLength != 0 && voice < NVoices && destination < NDst);
        return mVoiceDestinationValues.data() + (destination + NDst * voice) * (mBufferLength + 1) + 1;
    }
    float* MonoDestinationCell(uint32_t destination)
    {
        ORV_ASSERT(mBufferLength != 0 && destination < NDst);
        return mMonoDestinationValues.data() + destination * (mBufferLength + 1) + 1;
    }

    const float* DisplayedCell(uint32_t source)
    {
        bool shared = IsMonoSource(source) || mDisplayedVoice < 0;
        for (uint32_t s : Policy::kDisplayedAsMono)
            shared = shared || s == source;
        return shared ? MonoSourceCell(source) : VoiceSourceCell(static_cast<uint32_t>(mDisplayedVoice), source);
    }

    void RebuildSourceEntry(uint32_t source)
    {
        for (uint32_t v = 0; v < NVoices; ++v)
            mVoiceTables[v][source] = IsMonoSource(source) ? MonoSourceCell(source) : VoiceSourceCell(v, source);
        mDisplayedTable[source] = DisplayedCell(source);
    }

    // Routes without an effective amount are skipped, so a stray value in a source that
    // reaches nothing cannot leak into the sum.
    float WeightedSum(uint32_t destination, const SourceTable& table) const
    {
        const float* amounts = this->mEffectiveAmounts.data() + destination * NSrc;
        float sum = 0.0f;
        for (uint32_t s = 0; s < NSrc; ++s)
        {
            if (amounts[s] != 0.0f)
                sum += amounts[s] * *table[s];
        }
        return sum;
    }
};

} // namespace Orvessa::dsp
