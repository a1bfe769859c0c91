#pragma once
// A timing probe whose stretch lasts exactly a given time, whatever the clock did meanwhile.

#include <chrono>
#include <utility>

namespace TestSupport {

template <class Probe>
class FixedDurationProbe : public Probe
{
public:
    template <class... Args>
    explicit FixedDurationProbe(std::chrono::nanoseconds duration, Args&&... args)
        : Probe(std::forward<Args>(args)...)
        , mDuration(duration)
    {
    }
    ~FixedDurationProbe() override { this->SetEnd(this->GetStart() + mDuration); }

private:
    std::chrono::nanoseconds mDuration;
};

} // namespace TestSupport
