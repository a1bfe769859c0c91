#include "tools/render/StandardMidiFile.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace Orvessa::RenderTool {

namespace {

constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kSysexStatus = 0xF0;
constexpr uint8_t kSysexContinuation = 0xF7;
constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%02X", value);
    return text;
}

uint32_t ReadBigEndian(const uint8_t* at, size_t bytes)
{
    uint32_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | at[i];
    return value;
}

struct SRawEvent
{
    uint64_t tick = 0;
    bool isTempo = false;
    uint32_t microsecondsPerQuarter = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
};

// Reads one track chunk's events; every read is checked against the chunk's end.
class TrackReader
{
public:
    TrackReader(const uint8_t* data, size_t begin, size_t end, uint32_t track, const std::string& origin)
        : mData(data), mPos(begin), mEnd(end), mTrack(track), mOrigin(origin)
    {
    }

    void ReadInto(std::vector<SRawEvent>& events)
    {
        uint64_t tick = 0;
        uint8_t runningStatus = 0;
        while (mPos < mEnd)
        {
            tick += ReadVariableLength("delta time");
            const size_t eventStart = mPos;
            uint8_t status = ReadByte("event");
            uint8_t firstData = 0;
            bool haveFirstData = false;
            if (status < 0x80)
            {
                if (runningStatus == 0)
                    Fail(eventStart, "data byte " + Hex(status) + " with no running status in effect");
                firstData = status;
                haveFirstData = true;
                status = runningStatus;
            }

            if (status == kMetaStatus)
            {
                runningStatus = 0;
                const uint8_t type = ReadByte("meta event type");
                const uint32_t length = ReadVariableLength("meta event length");
                const size_t payload = Skip(length, "meta event");
                if (type == kMetaEndOfTrack)
                    return; // anything after the end of track is not part of it
                if (type == kMetaTempo)
                {
                    if (length != 3)
                        Fail(eventStart, "tempo event of " + std::to_string(length) + " bytes (3 expected)");
                    const uint32_t tempo = ReadBigEndian(mData + payload, 3);
                    if (tempo == 0)
                        Fail(eventStart, "tempo of 0 microseconds per quarter note");
                    SRawEvent event;
                    event.tick = tick;
                    event.isTempo = true;
                    event.microsecondsPerQuarter = tempo;
                    events.push_back(event);
                }
                continue;
            }
            if (status == kSysexStatus || status == kSysexContinuation)
            {
                runningStatus = 0;
                Skip(ReadVariableLength("system exclusive length"), "system exclusive event");
                continue;
            }
            if (status >= 0xF0)
                Fail(eventStart, "status byte " + Hex(status) + " is not allowed in a MIDI file");

            runningStatus = status;
            const uint8_t kind = status & 0xF0;
            const bool twoDataBytes = kind != 0xC0 && kind != 0xD0;
            SRawEvent event;
            event.tick = tick;
            event.status = status;
            event.data1 = haveFirstData ? firstData : ReadData();
            event.data2 = twoDataBytes ? ReadData() : 0;
            events.push_back(event);
        }
    }

private:
    [[noreturn]] void Fail(size_t at, const std::string& what) const
    {
        ORV_THROW(mOrigin + ": track " + std::to_string(mTrack + 1) + ", byte " + std::to_string(at) + ": " + what);
    }

    uint8_t ReadByte(const char* what)
    {
        if (mPos >= mEnd)
            Fail(mPos, std::string("track ends inside a ") + what);
        return mData[mPos++];
    }

    uint8_t ReadData()
    {
        const size_t at = mPos;
        const uint8_t value = ReadByte("channel message");
        if (value >= 0x80)
            Fail(at, "status byte " + Hex(value) + " where a data byte was expected");
        return value;
    }

    // At most four bytes, as the file format allows (values below 2^28).
    uint32_t ReadVariableLength(const char* what)
    {
        const size_t start = mPos;
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const uint8_t byte = ReadByte(what);
            value = (value << 7) | (byte & 0x7F);
            if ((byte & 0x80) == 0)
                return value;
        }
        Fail(start, std::string(what) + " is longer than four bytes");
    }

    // Returns where the skipped bytes start.
    size_t Skip(uint32_t length, const char* what)
    {
        if (length > mEnd - mPos)
            Fail(mPos, std::string(what) + " of " + std::to_string(length) + " bytes runs past the end of the track");
        const size_t start = mPos;
        mPos += length;
        return start;
    }

    const uint8_t* mData;
    size_t mPos;
    size_t mEnd;
    uint32_t mTrack;
    const std::string& mOrigin;
};

} // namespace

std::vector<uint8_t> StandardMidiFile::ReadBytes(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        ORV_THROW(path + ": no such MIDI file");
    if (!std::filesystem::is_regular_file(status))
        ORV_THROW(path + ": not a regular file");
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        ORV_THROW(path + ": cannot read its size: " + error.message());
    if (size > kMaxFileSize)
        ORV_THROW(path + ": " + std::to_string(size) + " bytes is too large for a MIDI file (limit "
            + std::to_string(kMaxFileSize) + ")");

    std::ifstream in(path, std::ios::binary);
    if (!in)
        ORV_THROW(path + ": cannot be opened");
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!bytes.empty())
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in || static_cast<size_t>(in.gcount()) != bytes.size())
        ORV_THROW(path + ": read failed");
    return bytes;
}

StandardMidiFile StandardMidiFile::Load(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return Parse(bytes.data(), bytes.size(), path);
}

StandardMidiFile StandardMidiFile::Parse(const uint8_t* data, size_t size, const std::string& origin)
{
    if (size < 14 || data == nullptr || std::string_view(reinterpret_cast<const char*>(data), 4) != "MThd")
        ORV_THROW(origin + ": not a Standard MIDI File (it does not begin with an \"MThd\" header)");
    const uint32_t headerLength = ReadBigEndian(data + 4, 4);
    if (headerLength < 6)
        ORV_THROW(origin + ": header of " + std::to_string(headerLength) + " bytes (at least 6 expected)");
    if (headerLength > size - 8)
        ORV_THROW(origin + ": header runs past the end of the file");

    StandardMidiFile file;
    file.mFormat = static_cast<uint16_t>(ReadBigEndian(data + 8, 2));
    file.mTrackCount = static_cast<uint16_t>(ReadBigEndian(data + 10, 2));
    const uint16_t division = static_cast<uint16_t>(ReadBigEndian(data + 12, 2));
    if (file.mFormat == 2)
        ORV_THROW(origin + ": format 2 (independent sequences) is not supported");
    if (file.mFormat > 2)
        ORV_THROW(origin + ": unknown format " + std::to_string(file.mFormat));
    if (file.mTrackCount == 0)
        ORV_THROW(origin + ": the header announces no tracks");
    if (file.mFormat == 0 && file.mTrackCount != 1)
        ORV_THROW(origin + ": a format 0 file holds one track, the header announces "
            + std::to_string(file.mTrackCount));
    if ((division & 0x8000) != 0)
    {
        const int framesPerSecond = -static_cast<int8_t>(division >> 8);
        const uint32_t ticksPerFrame = division & 0xFF;
        if ((framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
            || ticksPerFrame == 0)
            ORV_THROW(origin + ": unknown SMPTE time division " + Hex(division));
        const double rate = framesPerSecond == 29 ? 30000.0 / 1001.0 : framesPerSecond;
        file.mSecondsPerTick = 1.0 / (rate * ticksPerFrame);
    }
    else
    {
        if (division == 0)
            ORV_THROW(origin + ": time division of 0 ticks per quarter note");
        file.mTicksPerQuarter = division;
    }

    std::vector<SRawEvent> events;
    size_t pos = 8 + static_cast<size_t>(headerLength);
    uint32_t tracksRead = 0;
    while (tracksRead < file.mTrackCount)
    {
        if (size - pos < 8)
            ORV_THROW(origin + ": the header announces " + std::to_string(file.mTrackCount)
                + " tracks but the file ends after " + std::to_string(tracksRead));
        const std::string_view id(reinterpret_cast<const char*>(data + pos), 4);
        const uint32_t length = ReadBigEndian(data + pos + 4, 4);
        const size_t body = pos + 8;
        if (length > size - body)
            ORV_THROW(origin + ": chunk at byte " + std::to_string(pos) + " of " + std::to_string(length)
                + " bytes runs past the end of the file");
        if (id == "MTrk")
        {
            TrackReader(data, body, body + length, tracksRead, origin).ReadInto(events);
            ++tracksRead;
        }
        // Chunks of other types may appear anywhere and are skipped, as the format asks.
        pos = body + length;
    }

    // Ties keep the order of their tracks, then of the file: tracks were read one after another.
    std::stable_sort(events.begin(), events.end(),
        [](const SRawEvent& a, const SRawEvent& b) { return a.tick < b.tick; });

    for (const SRawEvent& raw : events)
    {
        double seconds = 0.0;
        if (file.mTicksPerQuarter == 0)
        {
            seconds = static_cast<double>(raw.tick) * file.mSecondsPerTick;
        }
        else
        {
            const STempoSegment& current = file.mTempo.back();
            seconds = current.seconds
                + static_cast<double>(raw.tick - current.tick) * current.microsecondsPerQuarter
                    / (1e6 * file.mTicksPerQuarter);
        }
        if (raw.isTempo)
        {
            if (file.mTicksPerQuarter == 0)
                continue; // SMPTE time does not follow the tempo
            if (file.mTempo.back().tick == raw.tick)
                file.mTempo.back().microsecondsPerQuarter = raw.microsecondsPerQuarter;
            else
                file.mTempo.push_back(STempoSegment { seconds, raw.tick, raw.microsecondsPerQuarter });
            continue;
        }
        file.mEvents.push_back(SMidiEvent { seconds, raw.tick, raw.status, raw.data1, raw.data2 });
    }
    return file;
}

const StandardMidiFile::STempoSegment& StandardMidiFile::SegmentAt(double seconds) const
{
    // The last segment that starts at or before the time; the first starts at 0.
    auto after = std::upper_bound(mTempo.begin(), mTempo.end(), seconds,
        [](double t, const STempoSegment& segment) { return t < segment.seconds; });
    return after == mTempo.begin() ? mTempo.front() : *(after - 1);
}

double StandardMidiFile::TempoAt(double seconds) const
{
    if (mTicksPerQuarter == 0)
        return 120.0;
    return 60e6 / SegmentAt(seconds).microsecondsPerQuarter;
}

double StandardMidiFile::BeatsAt(double seconds) const
{
    if (mTicksPerQuarter == 0)
        return seconds * 2.0;
    const STempoSegment& segment = SegmentAt(seconds);
    return static_cast<double>(segment.tick) / mTicksPerQuarter
        + (seconds - segment.seconds) * 1e6 / segment.microsecondsPerQuarter;
}

} // namespace Orvessa::RenderTool
