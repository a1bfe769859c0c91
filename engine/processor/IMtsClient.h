#pragma once
// A registered client of the run-time loaded tuning library, as far as the synth base needs it:
// whether a tuning master is present. Destroying the client deregisters it.

namespace Orvessa::Processor {

class IMtsClient
{
public:
    virtual ~IMtsClient() = default;
    // True when the library is loaded and reports a tuning master.
    virtual bool HasMaster() = 0;
};

} // namespace Orvessa::Processor
