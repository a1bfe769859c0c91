#pragma once
// Told by a TarsynLfo whenever its wave shape changes, so that an owner can adapt to the
// input pass-through shape.

namespace Orvessa::Processor {

class TarsynLfoListener
{
public:
    virtual ~TarsynLfoListener() = default;
    // shapeIsInput: the new shape copies the LFO's input signal.
    virtual void WaveformChanged(bool shapeIsInput) = 0;
};

} // namespace Orvessa::Processor
