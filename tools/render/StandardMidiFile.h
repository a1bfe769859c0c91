#pragma once
// A Standard MIDI File (format 0 or 1) read into one time-ordered list of channel messages, with
// its tempo map for turning seconds into beats. Malformed files are refused with a CException
// that says what is wrong and where; the reader never looks past the bytes it was given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::RenderTool {

struct SMidiEvent
{
    double seconds = 0.0;
    uint64_t tick = 0;
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0; // 0 for the one-data-byte messages (program change, channel pressure)
};

class StandardMidiFile
{
public:
    // Files larger than this are refused rather than read into memory.
    static constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;
    static constexpr uint32_t kDefaultMicrosecondsPerQuarter = 500000;

    static StandardMidiFile Load(const std::string& path);
    // The file's bytes, refused with the reason when it is missing, not a file or too large.
    static std::vector<uint8_t> ReadBytes(const std::string& path);
    // `origin` names the data in error messages (usually the file's path).
    static StandardMidiFile Parse(const uint8_t* data, size_t size, const std::string& origin);

    uint16_t Format() const { return mFormat; }
    uint16_t TrackCount() const { return mTrackCount; }
    // Ticks per quarter note, or 0 for a file timed in SMPTE frames.
    uint16_t TicksPerQuarter() const { return mTicksPerQuarter; }

    // Channel messages of every track, ordered by time; messages at the same tick keep the order
    // of their tracks and, within a track, of the file.
    const std::vector<SMidiEvent>& Events() const { return mEvents; }
    // Time of the last channel message (0 without any).
    double LastEventSeconds() const { return mEvents.empty() ? 0.0 : mEvents.back().seconds; }

    // Tempo in beats per minute in force at a time (120 for SMPTE-timed files).
    double TempoAt(double seconds) const;
    // Quarter notes elapsed at a time (at 120 beats per minute for SMPTE-timed files).
    double BeatsAt(double seconds) const;

private:
    struct STempoSegment
    {
        double seconds = 0.0;
        uint64_t tick = 0;
        uint32_t microsecondsPerQuarter = kDefaultMicrosecondsPerQuarter;
    };

    const STempoSegment& SegmentAt(double seconds) const;

    uint16_t mFormat = 0;
    uint16_t mTrackCount = 0;
    uint16_t mTicksPerQuarter = 0;
    double mSecondsPerTick = 0.0; // SMPTE timing only
    std::vector<STempoSegment> mTempo { STempoSegment {} }; // never empty
    std::vector<SMidiEvent> mEvents;
};

} // namespace Orvessa::RenderTool
