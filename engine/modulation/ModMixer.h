#pragma once
// The instrument's per-voice modulation mixer: a combiner named "Combinate", so that a bank of
// them can be built copy by copy without arguments.

#include "engine/modulation/Combinate.h"

namespace Orvessa::Processor {

class ModMixer : public dsp::Combinate
{
public:
    ModMixer() : dsp::Combinate("Combinate") {}
    ~ModMixer() override = default;
};

} // namespace Orvessa::Processor
