#pragma once
// Something told of every parameter change of an observable module. Observers form a singly
// linked list through mNext that the module walks but does not own.

#include <cstdint>

namespace Orvessa::dsp {

class IParameterObserver
{
public:
    virtual ~IParameterObserver() = default;
    virtual void OnParameterChanged(uint32_t index, float normalized) = 0;

    IParameterObserver* mNext = nullptr;
};

} // namespace Orvessa::dsp
