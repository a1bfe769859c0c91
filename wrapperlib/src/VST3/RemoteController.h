#pragma once
// The least of the remote console the stand-alone host asks for: what it was started with and
// the notes being played, which the controller keeps up to date.

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

class RemoteController
{
public:
    RemoteController(std::vector<uint8_t> startData, std::string serverName)
        : mStartData(std::move(startData))
        , mServerName(std::move(serverName))
    {
    }

    const std::vector<uint8_t>& GetStartData() const { return mStartData; }
    const std::string& GetServerName() const { return mServerName; }
    void SetNotePlayed(uint32_t note, bool played) { mPlayedNotes.set(note, played); }
    const std::bitset<128>& GetPlayedNotes() const { return mPlayedNotes; }

private:
    std::vector<uint8_t> mStartData;
    std::string mServerName;
    std::bitset<128> mPlayedNotes;
};

} // namespace Orvessa::WrapperLib
