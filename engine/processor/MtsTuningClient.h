#pragma once
// The engine's microtuning client over the run-time loaded tuning library: without the library,
// or without one of its entries, it answers as if no tuning master were present, so notes play
// in equal temperament and none is filtered.

#include "engine/processor/IMtsClient.h"
#include "platform/MtsClient.h"

#include <cstdint>
#include <memory>

namespace Orvessa::Processor {

class MtsTuningClient final : public IMtsClient
{
public:
    // Registers with the library at the configured path (Platform::MtsLibraryPath()).
    MtsTuningClient();
    // Registers with the given library; null gives a client that never has a master.
    explicit MtsTuningClient(std::shared_ptr<const Platform::MtsClientLibrary> library);

    // The client the synth base holds; never null.
    static std::unique_ptr<IMtsClient> Create();

    bool HasMaster() override;
    // Asked only while the library offers its tuning table and a master is present; the note
    // is taken modulo 128.
    bool ShouldFilterNote(int32_t note, uint8_t channel) override;
    // 12 x log2 of the table's frequency over the equal-tempered one; 0 for a note outside
    // 0..127, without a table, or for an entry that is no usable frequency.
    double GetRetuning(int32_t note, uint8_t channel) const override;

    const Platform::MtsClient& Client() const { return mClient; }

private:
    void ReportMissingLibrary() const;

    Platform::MtsClient mClient;
};

} // namespace Orvessa::Processor
