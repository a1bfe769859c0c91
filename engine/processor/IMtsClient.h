#pragma once
// A registered client of the run-time loaded tuning library, as the synth base and the voices
// need it: whether a tuning master is present, whether it drops a note, and each note's
// retuning (as the gliders' tuning source). Destroying the client deregisters it.

#include "engine/ITuningSource.h"

#include <cstdint>

namespace Orvessa::Processor {

class IMtsClient : public engine::ITuningSource
{
public:
    ~IMtsClient() override = default;
    // True when the library is loaded and reports a tuning master.
    virtual bool HasMaster() = 0;
    // Semitones from the note's equal-tempered pitch; 0 without tuning.
    double GetRetuning(int32_t note, uint8_t channel) const override { return 0.0; }
};

} // namespace Orvessa::Processor
