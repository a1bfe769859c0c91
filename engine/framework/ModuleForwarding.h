#pragma once
// How a module made of other modules (a container, a cloner) reaches the operations its members
// offer outside the virtual slots: the parameter count, plain-value writes, the parameter record
// and the re-shaping operations. Each member type answers for itself at compile time.

#include "engine/framework/ModuleParam.h"
#include "engine/framework/UnitModule.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace Orvessa::dsp {

// A module whose parameter count is known: a unit module (its record list) or any module that
// says it through GetParameterCount() (containers, cloners, variants).
template <typename M>
concept CountedModule = requires(const M& module) {
    { module.GetParameterCount() } -> std::convertible_to<uint32_t>;
} || std::is_base_of_v<UnitModule, M>;

template <typename M>
uint32_t ParameterCountOf(const M& module)
{
    static_assert(CountedModule<M>, "a member module needs GetParameterCount() or the unit module's records");
    if constexpr (requires { module.GetParameterCount(); })
        return static_cast<uint32_t>(module.GetParameterCount());
    else
        return static_cast<uint32_t>(module.mParams.size());
}

// A module type whose parameter count its type alone fixes: a unit module's kParamCount, or what
// a composite type computes from its members' constants (StaticParameterCount()).
template <typename M>
concept StaticallyCounted = requires {
    { M::kParamCount } -> std::convertible_to<uint32_t>;
} || requires {
    { M::StaticParameterCount() } -> std::convertible_to<uint32_t>;
};

template <StaticallyCounted M>
consteval uint32_t StaticParameterCountOf()
{
    if constexpr (requires { M::StaticParameterCount(); })
        return static_cast<uint32_t>(M::StaticParameterCount());
    else
        return static_cast<uint32_t>(M::kParamCount);
}

// The member's plain-value write; false for a member that has none.
template <typename M>
bool ForwardPlainValue(M& module, uint32_t index, float plain)
{
    if constexpr (requires { module.SetParameterPlainValue(index, plain); })
        return static_cast<bool>(module.SetParameterPlainValue(index, plain));
    else
        return false;
}

// The record behind one parameter of the member, or null.
template <typename M>
ModuleParam* ParameterRecordOf(M& module, uint32_t index)
{
    if constexpr (requires { { module.GetParameterRecord(index) } -> std::convertible_to<ModuleParam*>; })
        return module.GetParameterRecord(index);
    else if constexpr (std::is_base_of_v<UnitModule, M>)
        return index < module.mParams.size() ? &module.mParams[index] : nullptr;
    else
        return nullptr;
}

// Re-shaping a member's parameter: a member without the operation ignores it (returns false).
template <typename M>
bool ForwardSetStepped(M& module, uint32_t index, uint32_t count, float first, float step)
{
    if constexpr (requires { module.SetParameterStepped(index, count, first, step); })
    {
        using Result = decltype(module.SetParameterStepped(index, count, first, step));
        if constexpr (std::is_void_v<Result>)
        {
            module.SetParameterStepped(index, count, first, step);
            return true;
        }
        else
        {
            return static_cast<bool>(module.SetParameterStepped(index, count, first, step));
        }
    }
    else
    {
        return false;
    }
}

template <typename M>
bool ForwardSetContinuous(M& module, uint32_t index, int32_t mappingCode, bool flipped, float min, float max,
    float order, float center)
{
    if constexpr (requires { module.SetParameterContinuous(index, mappingCode, flipped, min, max, order, center); })
    {
        using Result = decltype(module.SetParameterContinuous(index, mappingCode, flipped, min, max, order, center));
        if constexpr (std::is_void_v<Result>)
        {
            module.SetParameterContinuous(index, mappingCode, flipped, min, max, order, center);
            return true;
        }
        else
        {
            return static_cast<bool>(
                module.SetParameterContinuous(index, mappingCode, flipped, min, max, order, center));
        }
    }
    else
    {
        return false;
    }
}

// True when a mapping of this code and these arguments can be built; checked once before a
// re-shaping touches any record, so a refusal leaves every record as it was.
bool CanBuildMapping(int32_t mappingCode, float min, float max, float order, float center) noexcept;

} // namespace Orvessa::dsp
