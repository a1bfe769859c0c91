#include "engine/processor/MtsTuningClient.h"

#include "basictools/logging/CLog.h"

#include <cmath>
#include <utility>

namespace Orvessa::Processor {

MtsTuningClient::MtsTuningClient()
{
    ReportMissingLibrary();
}

MtsTuningClient::MtsTuningClient(std::shared_ptr<const Platform::MtsClientLibrary> library)
    : mClient(std::move(library))
{
}

std::unique_ptr<IMtsClient> MtsTuningClient::Create()
{
    return std::make_unique<MtsTuningClient>();
}

bool MtsTuningClient::HasMaster()
{
    return mClient.HasMaster();
}

bool MtsTuningClient::ShouldFilterNote(int32_t note, uint8_t channel)
{
    if (!mClient.HasTuningTable() || !mClient.HasMaster())
        return false;
    return mClient.ShouldFilterNote(note & 0x7F, channel);
}

double MtsTuningClient::GetRetuning(int32_t note, uint8_t channel) const
{
    if (note < 0 || note > 127)
        return 0.0;
    const double tempered = Platform::MtsClient::EqualTemperedFrequency(note);
    const double tuned = mClient.GetNoteFrequency(note, channel);
    // An unusable entry already came back as the tempered frequency: exactly 0 semitones.
    return tuned == tempered ? 0.0 : 12.0 * std::log2(tuned / tempered);
}

void MtsTuningClient::ReportMissingLibrary() const
{
    if (mClient.IsLoaded())
        return;
    // Most machines have no tuning library: worth a line, not a warning.
    CLog::GetInstance()->LogMessage("audio_engine", CLog::kInfo, "No microtuning library (", mClient.LoadError(),
        "): notes play in equal temperament");
}

} // namespace Orvessa::Processor
