#pragma once
// A module that tells a list of observers of every parameter write, after storing it. The list
// is not owned: whoever links an observer unlinks it before the observer goes away.

#include "engine/modulation/IParameterObserver.h"

#include <cstdint>
#include <utility>

namespace Orvessa::dsp {

template <typename Base>
class Observable : public Base
{
public:
    using Base::Base;

    bool SetParameterValue(uint32_t index, float normalized) override
    {
        const bool result = Base::SetParameterValue(index, normalized);
        NotifyObservers(index, normalized);
        return result;
    }

    bool SetParameterPlainValue(uint32_t index, float plain) override
    {
        const bool result = Base::SetParameterPlainValue(index, plain);
        NotifyObservers(index, Base::GetParameterValue(index));
        return result;
    }

    // Links observer at the head of the list; an observer already linked is left where it is.
    void AddObserver(IParameterObserver& observer)
    {
        for (IParameterObserver* o = mObservers; o != nullptr; o = o->mNext)
            if (o == &observer)
                return;
        observer.mNext = mObservers;
        mObservers = &observer;
    }

    void RemoveObserver(IParameterObserver& observer)
    {
        for (IParameterObserver** link = &mObservers; *link != nullptr; link = &(*link)->mNext)
        {
            if (*link == &observer)
            {
                *link = observer.mNext;
                observer.mNext = nullptr;
                return;
            }
        }
    }

    void NotifyObservers(uint32_t index, float normalized)
    {
        for (IParameterObserver* o = mObservers; o != nullptr; o = o->mNext)
            o->OnParameterChanged(index, normalized);
    }

    IParameterObserver* mObservers = nullptr;
};

} // namespace Orvessa::dsp
