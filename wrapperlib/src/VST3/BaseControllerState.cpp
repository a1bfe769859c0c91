// The host's state chunk: one preset record in the text archive, written on the host's
// thread and read back into a record that the message thread applies.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "duzezeroduzoze/src/Preset/PresetArchive.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/Preset/PresetMigration.h"
#include "duzezeroduzoze/src/PresetBrowser/PresetBrowserController.h"
#include "platform/vst3/Vst2StateReader.h"

#include <exception>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using DuzeZeroduzOze::PresetData;
using LogText::Log;

namespace {

constexpr std::string_view kArchiveHeader = "22 serialization::archive";

void LogConditionFailed(const char* file, int line, const std::string& what)
{
    Log("state", CLog::kError, "Condition failed  => false\nin file : ", LogText::Location(file, line, "readState"),
        "\n", what);
}

// A whole record from `bytes`, or an exception.
PresetData ParseRecord(std::string_view bytes)
{
    PresetData record;
    std::istringstream input { std::string(bytes) };
    DuzeZeroduzOze::ReadPresetArchive(input, record);
    return record;
}

// Where a retry starts when the bytes are not an archive from their first byte: the only
// header in them, or the second of several; npos when there is none.
std::size_t RetryOffset(std::string_view bytes)
{
    const std::size_t first = bytes.find(kArchiveHeader);
    if (first == std::string_view::npos)
        return first;
    const std::size_t second = bytes.find(kArchiveHeader, first + 1);
    return second == std::string_view::npos ? first : second;
}

// The stream from `from` to its end; a short read keeps what came.
std::string ReadRest(IBStream& stream, int64 from)
{
    int64 end = 0;
    stream.seek(0, IBStream::kIBSeekEnd, &end);
    stream.seek(from, IBStream::kIBSeekSet, nullptr);
    std::string bytes;
    if (end <= from)
        return bytes;
    bytes.resize(static_cast<std::size_t>(end - from));
    int32 read = 0;
    stream.read(bytes.data(), static_cast<int32>(bytes.size()), &read);
    if (read < 0 || static_cast<std::size_t>(read) < bytes.size())
    {
        Log("preset", CLog::kError, "error while reading in IBstream");
        bytes.resize(static_cast<std::size_t>(std::max<int32>(read, 0)));
    }
    return bytes;
}

} // namespace

int32_t BaseController::readState(IBStream* stream, PresetData& target)
{
    if (stream == nullptr)
    {
        Log("state", CLog::kNotice, ORV_LOCATION(), "Empty component state");
        return kStateEmpty;
    }
    int64 start = 0;
    stream->tell(&start);
    char probe = 0;
    int32 read = 0;
    if (stream->read(&probe, 1, &read) != kResultOk || read != 1)
    {
        Log("state", CLog::kNotice, ORV_LOCATION(), "Size null");
        return kStateEmpty;
    }
    stream->seek(start, IBStream::kIBSeekSet, nullptr);

    // Only a whole record is committed: a chunk that breaks off leaves the target as it was.
    PresetData record;
    try
    {
        std::vector<char> chunk;
        switch (Vst::ReadVst2State(*stream, chunk))
        {
        case Vst::EVst2State::kRefused:
            Log("state", CLog::kError, ORV_LOCATION(), "VST2 state without a readable chunk");
            return kStateFailed;
        case Vst::EVst2State::kChunk:
            record = ParseRecord(std::string_view(chunk.data(), chunk.size()));
            break;
        case Vst::EVst2State::kNotVst2:
        {
            const std::string rest = ReadRest(*stream, start);
            try
            {
                record = ParseRecord(rest);
            }
            catch (const std::exception&)
            {
                // An archive from its first byte that fails is broken, not preceded by foreign bytes.
                if (std::string_view(rest).substr(0, kArchiveHeader.size()) == kArchiveHeader)
                    throw;
                const std::size_t offset = RetryOffset(rest);
                if (offset != std::string_view::npos)
                {
                    record = ParseRecord(std::string_view(rest).substr(offset));
                }
                else
                {
                    Log("preset", CLog::kError, "No VST3 State found in IBstream");
                    record = ParseRecord(ReadRest(*stream, 0));
                }
            }
            break;
        }
        }
    }
    catch (const std::exception& error)
    {
        LogConditionFailed(__FILE__, __LINE__, error.what());
        return kStateFailed;
    }
    DuzeZeroduzOze::MigratePresetData(record);
    target = std::move(record);
    return kStateRead;
}

tresult PLUGIN_API BaseController::setState(IBStream* stream)
{
    Log("state", CLog::kDebug, "In : ", ORV_LOCATION());
    if (stream == nullptr)
    {
        Log("state", CLog::kNotice, ORV_LOCATION(), "Empty state");
        return kResultOk;
    }
    ++mStateDumpCounter;
    try
    {
        const int32_t result = readState(stream, mHostState);
        Log("state", CLog::kInfo, "[setState] Bank:", mHostState.mId.mBankName, " Preset:", mHostState.mId.mName);
        if (result != kStateRead)
        {
            Log("state", CLog::kWarning, "setState error", result);
            return result == kStateEmpty ? kResultOk : kResultFalse;
        }
        mHostStateValid = true;
        PostControllerMessage(eRestoreMidiControllerState, 2, 0.0f);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogConditionFailed(__FILE__, __LINE__, error.what());
        return kResultFalse;
    }
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* /*stream*/)
{
    // The component's state and the controller's are one chunk, which setState applies.
    return kResultOk;
}

namespace {

// The record (a copy: the writer stamps its version) as one archive in one write; a short write
// is a failure.
tresult WriteRecord(IBStream& stream, PresetData record)
{
    std::ostringstream output;
    DuzeZeroduzOze::WritePresetArchive(output, record);
    const std::string bytes = output.str();
    int32 written = 0;
    if (stream.write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written) != kResultOk
        || written != static_cast<int32>(bytes.size()))
    {
        Log("preset", CLog::kError, "error while writing in IBstream");
        return kResultFalse;
    }
    return kResultOk;
}

} // namespace

tresult PLUGIN_API BaseController::getState(IBStream* stream)
{
    Log("state", CLog::kDebug, "In : ", ORV_LOCATION());
    if (stream == nullptr)
        return kResultFalse;
    try
    {
        // An unverified preset is never exported: the host keeps what it gave. Without a preset
        // manager there is nothing else to build a record from.
        if (mUnverifiedPresetLoaded || mPresetManager == nullptr)
            return mHostStateValid ? WriteRecord(*stream, mHostState) : kResultFalse;

        DuzeZeroduzOze::PresetManager& manager = *mPresetManager;
        manager.CheckPresetParamWrapper();
        manager.GetPresetParamWrapper()->SelectStateParams();
        PresetData record = manager.BuildPresetFromParameters(0, false);
        const PresetData& current = manager.GetCurrentPreset();
        record.mId = current.mId;
        if (record.mId.mName.empty() || record.mId.mBankName.empty())
        {
            record.mId.mName = "STATE";
            record.mId.mBankName = "STATE";
        }
        record.mChildren = current.mChildren;
        record.mGrandChildren = current.mGrandChildren;
        record.mDataValues[kModifiedEntry] = manager.IsEdited() ? "1" : "0";
        const DuzeZeroduzOze::PresetBrowserController& browser = manager.GetPresetBrowserController();
        if (browser.GetBrowseMode() == 1 && record.mId.mIsFavorite)
            record.mDataValues[kLikedEntry] = "1";
        Log("state", CLog::kInfo, "[getState] Bank:", record.mId.mBankName, " Preset:", record.mId.mName);
        return WriteRecord(*stream, std::move(record));
    }
    catch (const std::exception& error)
    {
        LogConditionFailed(__FILE__, __LINE__, error.what());
        return kResultFalse;
    }
}

} // namespace Orvessa::WrapperLib
