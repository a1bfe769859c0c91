#pragma once
// A mapping defined by data rather than by a formula (a table); it knows its own plain range.
// Holders refer to it instead of copying it.

#include "basictools/math/mapping/IPotardMapping.h"

namespace Orvessa::MappingTools {

class IPotardMappingCustom : public IPotardMapping
{
public:
    ~IPotardMappingCustom() override;

    virtual float GetMinValue() const noexcept = 0;
    virtual float GetMaxValue() const noexcept = 0;

protected:
    IPotardMappingCustom() = default;
    IPotardMappingCustom(const IPotardMappingCustom&) = default;
    IPotardMappingCustom& operator=(const IPotardMappingCustom&) = default;
};

} // namespace Orvessa::MappingTools
