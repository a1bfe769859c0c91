#pragma once
// A module made of a fixed list of child modules held inline: the children's parameters form one
// consecutive numbering, followed by the container's own parameters, each of which can drive a
// list of other parameters of the container (its links).

#include "engine/framework/Module.h"
#include "engine/framework/ModuleForwarding.h"
#include "engine/framework/ModuleParam.h"
#include "engine/framework/ParameterFlags.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Orvessa::dsp {

namespace detail {

void LogParameterNameOutOfBounds(uint32_t index, uint32_t additional, uint32_t ownCount);

// One child, constructed in place from a tuple of its constructor's arguments.
template <std::size_t I, typename T>
struct ContainerChild
{
    ContainerChild() = default;
    template <typename Arguments>
    ContainerChild(std::piecewise_construct_t, Arguments&& arguments)
        : child(std::make_from_tuple<T>(std::forward<Arguments>(arguments)))
    {
    }
    T child;
};

template <typename Sequence, typename... Children>
struct ContainerChildren;

// Base classes are built in declaration order and destroyed in reverse: so are the children.
template <std::size_t... Is, typename... Children>
struct ContainerChildren<std::index_sequence<Is...>, Children...> : ContainerChild<Is, Children>...
{
    ContainerChildren() = default;
    template <typename... Arguments>
    explicit ContainerChildren(std::piecewise_construct_t, Arguments&&... arguments)
        : ContainerChild<Is, Children>(std::piecewise_construct, std::forward<Arguments>(arguments))...
    {
    }
};

} // namespace detail

template <typename... Children>
class ModuleContainer : public Module
{
    // First in the object: built before, and destroyed after, the container's own records.
    detail::ContainerChildren<std::index_sequence_for<Children...>, Children...> mChildren;

public:
    // Container indices that follow one own parameter; four fit without allocating.
    using LinkList = boost::container::small_vector<uint32_t, 4>;

    struct ProcessingSpec
    {
        uint32_t maxBlockSize;
        float sampleRate;
    };

    static constexpr std::size_t kChildCount = sizeof...(Children);
    template <std::size_t I>
    using ChildType = std::tuple_element_t<I, std::tuple<Children...>>;

    // Every child by its default constructor.
    ModuleContainer(std::string name, uint32_t numInputs, uint32_t numOutputs)
        : Module(std::move(name), numInputs, numOutputs)
        , mAnyDirty(false)
    {
    }

    // One tuple of constructor arguments per child, in declaration order
    // (std::forward_as_tuple("VCO1", ...), std::tuple<>() for a default child).
    template <typename... Arguments>
        requires(sizeof...(Arguments) == sizeof...(Children))
    ModuleContainer(std::string name, uint32_t numInputs, uint32_t numOutputs, std::piecewise_construct_t,
        Arguments&&... childArguments)
        : Module(std::move(name), numInputs, numOutputs)
        , mChildren(std::piecewise_construct, std::forward<Arguments>(childArguments)...)
        , mAnyDirty(false)
    {
    }

    ~ModuleContainer() override = default;

    template <std::size_t I>
    ChildType<I>& GetChild()
    {
        return static_cast<detail::ContainerChild<I, ChildType<I>>&>(mChildren).child;
    }
    template <std::size_t I>
    const ChildType<I>& GetChild() const
    {
        return static_cast<const detail::ContainerChild<I, ChildType<I>>&>(mChildren).child;
    }

    // Visits every child in declaration order.
    template <typename Visitor>
    void ForEachChild(Visitor&& visitor)
    {
        ForEachChildImpl(visitor, std::index_sequence_for<Children...> {});
    }

    // The children's parameters, then the own ones.
    uint32_t GetParameterCount() const { return ChildParameterCount() + static_cast<uint32_t>(mParams.size()); }
    // Index of the first own parameter (the children's parameter count).
    uint32_t GetOwnParameterStart() const { return ChildParameterCount(); }

    // Appends an own parameter with the container indices it drives; returns its index.
    uint32_t AddParameter(ModuleParam&& record, LinkList links = {})
    {
        mParams.push_back(std::move(record));
        mLinks.push_back(std::move(links));
        mDirty.push_back(0);
        mLinkGuard.push_back(0);
        return ChildParameterCount() + static_cast<uint32_t>(mParams.size() - 1);
    }
    // Replaces the links of an own parameter, addressed by its container index.
    bool SetLinks(uint32_t index, LinkList links)
    {
        const uint32_t first = ChildParameterCount();
        if (index < first || index - first >= mParams.size())
            return false;
        mLinks[index - first] = std::move(links);
        return true;
    }

    // The record of any parameter of the tree below, or null when nothing owns the index.
    ModuleParam* GetParameterRecord(uint32_t index)
    {
        const uint32_t first = ChildParameterCount();
        if (index >= first)
            return index - first < mParams.size() ? &mParams[index - first] : nullptr;
        ModuleParam* record = nullptr;
        VisitOwner(index, [&](auto& child, uint32_t local) { record = ParameterRecordOf(child, local); });
        return record;
    }

    void SetSampleRate(uint32_t maxBlockSize, float sampleRate) override
    {
        const ProcessingSpec spec = AdjustProcessingSpec(maxBlockSize, sampleRate);
        ForEachChild([&](auto& child) { child.SetSampleRate(spec.maxBlockSize, spec.sampleRate); });
        PrepareToPlay(maxBlockSize, sampleRate);
        ResetState(true);
        mJustReset = true;
        MarkAllDirty();
    }

    void Reset() override
    {
        ForEachChild([](auto& child) { child.Reset(); });
        ResetContainer();
    }

    void SetActive(bool flag) override
    {
        ForEachChild([&](auto& child) { child.SetActive(flag); });
        ResetState(flag);
        mJustReset = true;
        if (flag)
            MarkAllDirty();
    }

    // False when no child and no own parameter owns the index.
    bool SetParameterValue(uint32_t index, float normalized) override
    {
        const uint32_t first = ChildParameterCount();
        if (index >= first)
        {
            const uint32_t j = index - first;
            if (j >= mParams.size())
                return false;
            if (mLinkGuard[j] != 0)
                return true; // a link chain came back here: the value is already written
            WriteNormalizedFlagged(mParams[j], mDirty[j], mAnyDirty, normalized);
            FollowLinks(j, normalized);
            return true;
        }
        bool result = false;
        VisitOwner(index, [&](auto& child, uint32_t local) { result = child.SetParameterValue(local, normalized); });
        return result;
    }

    float GetParameterValue(uint32_t index) override
    {
        const uint32_t first = ChildParameterCount();
        if (index >= first)
            return index - first < mParams.size() ? mParams[index - first].GetNormalizedValue() : 0.0f;
        float value = 0.0f;
        VisitOwner(index, [&](auto& child, uint32_t local) { value = child.GetParameterValue(local); });
        return value;
    }

    void GetParameterName(uint32_t index, ParamNameWriter& out) const override
    {
        const uint32_t first = ChildParameterCount();
        if (index >= first)
        {
            const uint32_t j = index - first;
            if (j >= mParams.size())
            {
                detail::LogParameterNameOutOfBounds(index, j + 1, static_cast<uint32_t>(mParams.size()));
                return;
            }
            AppendPrefix(out);
            out.Append(mParams[j].mName);
            return;
        }
        // A child that names nothing leaves no dangling prefix behind.
        const std::size_t length = out.length;
        const std::size_t needed = out.neededLength;
        AppendPrefix(out);
        const std::size_t afterPrefix = out.neededLength;
        VisitOwner(index, [&](const auto& child, uint32_t local) { child.GetParameterName(local, out); });
        if (out.neededLength == afterPrefix)
        {
            out.length = length;
            out.neededLength = needed;
            if (out.data != nullptr && length < out.capacity)
                out.data[length] = '\0';
        }
    }

    // Clears or sets the own flags only: each child is cleared by whoever renders it.
    void SetDirty(bool flag) override { SetAllFlags(mDirty, mAnyDirty, flag); }

    // As SetParameterValue with a plain value; links always receive the normalised value.
    virtual bool SetParameterPlainValue(uint32_t index, float plain)
    {
        const uint32_t first = ChildParameterCount();
        if (index >= first)
        {
            const uint32_t j = index - first;
            if (j >= mParams.size())
                return false;
            if (mLinkGuard[j] != 0)
                return true;
            ModuleParam& record = mParams[j];
            WritePlainFlagged(record, mDirty[j], mAnyDirty, plain);
            FollowLinks(j, record.GetNormalizedValue());
            return true;
        }
        bool result = false;
        VisitOwner(index, [&](auto& child, uint32_t local) { result = ForwardPlainValue(child, local, plain); });
        return result;
    }

    // Re-shape one parameter wherever it lives below (every voice copy of a cloner included);
    // an own parameter passes the same re-shaping on to its links. False, with nothing changed,
    // for an index nothing owns or a member that cannot re-shape.
    bool SetParameterStepped(uint32_t index, uint32_t count, float first, float step)
    {
        const uint32_t firstOwn = ChildParameterCount();
        if (index >= firstOwn)
        {
            const uint32_t j = index - firstOwn;
            if (j >= mParams.size())
                return false;
            if (mLinkGuard[j] != 0)
                return true;
            mParams[j].SetStepped(count, first, step);
            MarkDirty(j);
            mLinkGuard[j] = 1;
            for (std::size_t k = 0; k < mLinks[j].size(); ++k)
                SetParameterStepped(mLinks[j][k], count, first, step);
            mLinkGuard[j] = 0;
            return true;
        }
        bool result = false;
        VisitOwner(index, [&](auto& child, uint32_t local) { result = ForwardSetStepped(child, local, count, first, step); });
        return result;
    }

    // The mapping is checked once before anything changes: a code or arguments the mapping
    // factory refuses leave every record of the tree as it was and return false.
    bool SetParameterContinuous(uint32_t index, int32_t mappingCode, bool flipped, float min, float max, float order,
        float center)
    {
        if (!CanBuildMapping(mappingCode, min, max, order, center))
            return false;
        return ReshapeContinuous(index, mappingCode, flipped, min, max, order, center);
    }

    // Called at the end of Reset, after the last child.
    virtual void ResetContainer() {}

    // The processing settings the children are prepared with.
    virtual ProcessingSpec AdjustProcessingSpec(uint32_t maxBlockSize, float sampleRate)
    {
        return { maxBlockSize, sampleRate };
    }

    std::vector<ModuleParam> mParams;
    std::vector<LinkList> mLinks;
    std::vector<uint8_t> mDirty;
    bool mAnyDirty;

protected:
    // Runs visitor(child, index within the child) on the child that owns index; false when none
    // does. The chain of comparisons is generated for each container type.
    template <typename Visitor>
    bool VisitOwner(uint32_t index, Visitor&& visitor)
    {
        return VisitFrom<0>(index, visitor);
    }
    template <typename Visitor>
    bool VisitOwner(uint32_t index, Visitor&& visitor) const
    {
        return VisitFromConst<0>(index, visitor);
    }

private:
    // Summed at each use: a member's parameter list may still grow while its owner is built.
    uint32_t ChildParameterCount() const
    {
        uint32_t total = 0;
        ForEachChildConst([&](const auto& child) { total += ParameterCountOf(child); });
        return total;
    }

    template <typename Visitor>
    void ForEachChildConst(Visitor&& visitor) const
    {
        ForEachChildConstImpl(visitor, std::index_sequence_for<Children...> {});
    }
    template <typename Visitor, std::size_t... Is>
    void ForEachChildImpl(Visitor& visitor, std::index_sequence<Is...>)
    {
        (visitor(GetChild<Is>()), ...);
    }
    template <typename Visitor, std::size_t... Is>
    void ForEachChildConstImpl(Visitor& visitor, std::index_sequence<Is...>) const
    {
        (visitor(GetChild<Is>()), ...);
    }

    template <std::size_t I, typename Visitor>
    bool VisitFrom(uint32_t index, Visitor& visitor)
    {
        if constexpr (I == kChildCount)
        {
            return false;
        }
        else
        {
            auto& child = GetChild<I>();
            const uint32_t count = ParameterCountOf(child);
            if (index < count)
            {
                visitor(child, index);
                return true;
            }
            return VisitFrom<I + 1>(index - count, visitor);
        }
    }
    template <std::size_t I, typename Visitor>
    bool VisitFromConst(uint32_t index, Visitor& visitor) const
    {
        if constexpr (I == kChildCount)
        {
            return false;
        }
        else
        {
            const auto& child = GetChild<I>();
            const uint32_t count = ParameterCountOf(child);
            if (index < count)
            {
                visitor(child, index);
                return true;
            }
            return VisitFromConst<I + 1>(index - count, visitor);
        }
    }

    void AppendPrefix(ParamNameWriter& out) const
    {
        if (!mName.empty())
        {
            out.Append(mName);
            out.Append("_");
        }
    }

    // While an own parameter passes its value on, a link chain that leads back to it stops
    // there instead of recursing without end.
    void FollowLinks(uint32_t j, float normalized)
    {
        if (mLinks[j].empty())
            return;
        mLinkGuard[j] = 1;
        for (std::size_t k = 0; k < mLinks[j].size(); ++k)
            SetParameterValue(mLinks[j][k], normalized);
        mLinkGuard[j] = 0;
    }

    bool ReshapeContinuous(uint32_t index, int32_t mappingCode, bool flipped, float min, float max, float order,
        float center)
    {
        const uint32_t firstOwn = ChildParameterCount();
        if (index >= firstOwn)
        {
            const uint32_t j = index - firstOwn;
            if (j >= mParams.size())
                return false;
            if (mLinkGuard[j] != 0)
                return true;
            if (!mParams[j].SetContinuous(mappingCode, flipped, min, max, order, center))
                return false;
            MarkDirty(j);
            mLinkGuard[j] = 1;
            for (std::size_t k = 0; k < mLinks[j].size(); ++k)
                ReshapeContinuous(mLinks[j][k], mappingCode, flipped, min, max, order, center);
            mLinkGuard[j] = 0;
            return true;
        }
        bool result = false;
        VisitOwner(index, [&](auto& child, uint32_t local) {
            result = ForwardSetContinuous(child, local, mappingCode, flipped, min, max, order, center);
        });
        return result;
    }

    void MarkDirty(uint32_t j)
    {
        mDirty[j] = 1;
        mAnyDirty = true;
    }

    void MarkAllDirty()
    {
        std::fill(mDirty.begin(), mDirty.end(), 1);
        mAnyDirty = true;
    }

    // 1 while the own parameter's links are being followed.
    std::vector<uint8_t> mLinkGuard;
};

} // namespace Orvessa::dsp
