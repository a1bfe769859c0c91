// The MIDI file reader: timing over tempo changes and tracks, running status, skipped meta and
// system exclusive data, and a table of malformed files, each parsed from a buffer of exactly its
// size so that AddressSanitizer catches any read past the data.

#include "basictools/CException.h"
#include "support/TempFolder.h"
#include "tools/render/StandardMidiFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>

using Orvessa::CException;
using Orvessa::RenderTool::SMidiEvent;
using Orvessa::RenderTool::StandardMidiFile;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Header(uint16_t format, uint16_t tracks, uint16_t division)
{
    return { 'M', 'T', 'h', 'd', 0, 0, 0, 6, uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8),
        uint8_t(tracks), uint8_t(division >> 8), uint8_t(division) };
}

Bytes Chunk(const char* id, const Bytes& body)
{
    const auto n = static_cast<uint32_t>(body.size());
    Bytes chunk = { uint8_t(id[0]), uint8_t(id[1]), uint8_t(id[2]), uint8_t(id[3]), uint8_t(n >> 24), uint8_t(n >> 16),
        uint8_t(n >> 8), uint8_t(n) };
    chunk.insert(chunk.end(), body.begin(), body.end());
    return chunk;
}

Bytes Track(const Bytes& events)
{
    return Chunk("MTrk", events);
}

const Bytes kEndOfTrack = { 0x00, 0xFF, 0x2F, 0x00 };
// Tempo meta event at delta 0: 500000 us per quarter (120 bpm) unless given.
Bytes Tempo(uint32_t microseconds, uint8_t delta = 0)
{
    return { delta, 0xFF, 0x51, 0x03, uint8_t(microseconds >> 16), uint8_t(microseconds >> 8), uint8_t(microseconds) };
}

// Parses from a heap buffer of exactly the data's size.
StandardMidiFile ParseExact(const Bytes& bytes)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() == 0 ? 1 : bytes.size()]);
    if (!bytes.empty())
        std::memcpy(exact.get(), bytes.data(), bytes.size());
    return StandardMidiFile::Parse(exact.get(), bytes.size(), "test.mid");
}

std::string ErrorOf(const Bytes& bytes)
{
    try
    {
        ParseExact(bytes);
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "(accepted)";
}

TEST(StandardMidiFile, ReadsFormatZeroWithRunningStatusAndSkipsMetaAndSysex)
{
    const Bytes file = Concat({ Header(0, 1, 96),
        Track(Concat({ { 0x00, 0xFF, 0x03, 0x04, 'n', 'a', 'm', 'e' },      // track name
            { 0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7 },                        // system exclusive
            { 0x00, 0x90, 60, 100 }, { 0x30, 64, 90 },                     // running status
            { 0x30, 60, 0 }, { 0x00, 64, 0 },                              // note-offs as velocity 0
            { 0x00, 0xC0, 5 }, { 0x00, 0xD0, 70 }, { 0x00, 0xE0, 0x00, 0x40 }, kEndOfTrack })) });
    const StandardMidiFile midi = ParseExact(file);
    EXPECT_EQ(midi.Format(), 0);
    EXPECT_EQ(midi.TicksPerQuarter(), 96);
    const std::vector<SMidiEvent>& events = midi.Events();
    ASSERT_EQ(events.size(), 7u);
    const uint8_t expected[][3] = { { 0x90, 60, 100 }, { 0x90, 64, 90 }, { 0x90, 60, 0 }, { 0x90, 64, 0 },
        { 0xC0, 5, 0 }, { 0xD0, 70, 0 }, { 0xE0, 0x00, 0x40 } };
    for (size_t i = 0; i < events.size(); ++i)
    {
        EXPECT_EQ(events[i].status, expected[i][0]) << i;
        EXPECT_EQ(events[i].data1, expected[i][1]) << i;
        EXPECT_EQ(events[i].data2, expected[i][2]) << i;
    }
    // 96 ticks per quarter at the default 120 bpm: 48 ticks are a quarter of a second.
    EXPECT_DOUBLE_EQ(events[1].seconds, 0.25);
    EXPECT_DOUBLE_EQ(events[2].seconds, 0.5);
    EXPECT_DOUBLE_EQ(midi.LastEventSeconds(), 0.5);
}

TEST(StandardMidiFile, MergesFormatOneTracksUnderTheTempoMapOfAnyTrack)
{
    // Track 1 holds the tempo: 120 bpm, then 60 bpm from beat 2. Track 2 holds the notes.
    const Bytes tempoTrack = Concat({ Tempo(500000), { 0x81, 0x40 }, { 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40 }, kEndOfTrack });
    const Bytes notes = Concat({ { 0x00, 0x91, 60, 100 }, { 0x81, 0x40, 0x81, 60, 0 },        // at beat 2
        { 0x81, 0x40, 0x91, 62, 100 }, { 0x60, 0x81, 62, 0 }, kEndOfTrack });                    // beat 4, 5
    const Bytes otherNotes = Concat({ { 0x81, 0x40, 0x92, 67, 1 }, kEndOfTrack });               // also beat 2
    const StandardMidiFile midi = ParseExact(Concat({ Header(1, 3, 96), Track(tempoTrack),
        Chunk("XFIH", { 1, 2, 3 }), // a chunk of another type between tracks
        Track(notes), Track(otherNotes) }));
    const std::vector<SMidiEvent>& events = midi.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_DOUBLE_EQ(events[0].seconds, 0.0);
    // Same tick: the earlier track's message first.
    EXPECT_EQ(events[1].status, 0x81);
    EXPECT_EQ(events[2].status, 0x92);
    EXPECT_DOUBLE_EQ(events[1].seconds, 1.0);
    EXPECT_DOUBLE_EQ(events[2].seconds, 1.0);
    EXPECT_DOUBLE_EQ(events[3].seconds, 3.0); // two more beats at 60 bpm
    EXPECT_DOUBLE_EQ(events[4].seconds, 4.0);

    EXPECT_DOUBLE_EQ(midi.TempoAt(0.5), 120.0);
    EXPECT_DOUBLE_EQ(midi.TempoAt(1.0), 60.0);
    EXPECT_DOUBLE_EQ(midi.BeatsAt(0.5), 1.0);
    EXPECT_DOUBLE_EQ(midi.BeatsAt(1.0), 2.0);
    EXPECT_DOUBLE_EQ(midi.BeatsAt(3.5), 4.5);
}

TEST(StandardMidiFile, TimesSmpteFilesInFramesAndAcceptsATrackWithoutItsEnd)
{
    // 25 frames per second, 40 ticks per frame: a millisecond per tick. No end-of-track event,
    // and the tempo event is ignored for timing.
    const Bytes events = Concat({ Tempo(250000), { 0x00, 0x90, 60, 100 }, { 0x87, 0x68, 0x80, 60, 0 } });
    const StandardMidiFile midi = ParseExact(Concat({ Header(0, 1, 0xE728), Track(events) }));
    ASSERT_EQ(midi.Events().size(), 2u);
    EXPECT_EQ(midi.TicksPerQuarter(), 0);
    EXPECT_NEAR(midi.Events()[1].seconds, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(midi.TempoAt(0.5), 120.0);
    EXPECT_DOUBLE_EQ(midi.BeatsAt(1.0), 2.0);
}

TEST(StandardMidiFile, IgnoresWhatFollowsTheEndOfATrack)
{
    const Bytes events = Concat({ { 0x00, 0x90, 60, 100 }, kEndOfTrack, { 0x00, 0x90, 0xFF } });
    const StandardMidiFile midi = ParseExact(Concat({ Header(0, 1, 96), Track(events), { 'j', 'u', 'n' } }));
    EXPECT_EQ(midi.Events().size(), 1u);
}

TEST(StandardMidiFile, RefusesMalformedFilesSayingWhatIsWrong)
{
    const Bytes oneNote = Concat({ { 0x00, 0x90, 60, 100 }, kEndOfTrack });
    Bytes longHeader = Header(0, 1, 96);
    longHeader[7] = 200;
    Bytes shortHeader = Header(0, 1, 96);
    shortHeader[7] = 5;
    Bytes pastEnd = Concat({ Header(0, 1, 96), Track(oneNote) });
    pastEnd[21] += 1; // the track's length one byte beyond the file
    const Bytes header = Header(0, 1, 96);
    struct SCase
    {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const SCase cases[] = {
        { "empty", {}, "not a Standard MIDI File" },
        { "other magic", Concat({ { 'R', 'I', 'F', 'F' }, Bytes(20, 0) }), "not a Standard MIDI File" },
        { "header only in part", Bytes(header.begin(), header.begin() + 12), "not a Standard MIDI File" },
        { "header too short", Concat({ shortHeader, Track(oneNote) }), "at least 6 expected" },
        { "header past the end", longHeader, "header runs past the end" },
        { "format 2", Concat({ Header(2, 1, 96), Track(oneNote) }), "format 2" },
        { "format 7", Concat({ Header(7, 1, 96), Track(oneNote) }), "unknown format 7" },
        { "no tracks", Header(1, 0, 96), "announces no tracks" },
        { "format 0, two tracks", Concat({ Header(0, 2, 96), Track(oneNote), Track(oneNote) }), "format 0 file holds one track" },
        { "division 0", Concat({ Header(0, 1, 0), Track(oneNote) }), "0 ticks per quarter" },
        { "SMPTE 23 fps", Concat({ Header(0, 1, 0xE928), Track(oneNote) }), "SMPTE" },
        { "SMPTE 0 ticks", Concat({ Header(0, 1, 0xE700), Track(oneNote) }), "SMPTE" },
        { "missing track", Concat({ Header(1, 2, 96), Track(oneNote) }), "announces 2 tracks but the file ends after 1" },
        { "truncated chunk header", Concat({ Header(1, 2, 96), Track(oneNote), { 'M', 'T', 'r' } }), "ends after 1" },
        { "track past the end", pastEnd, "runs past the end of the file" },
        { "note cut short", Concat({ Header(0, 1, 96), Track({ 0x00, 0x90, 60 }) }), "track ends inside a channel message" },
        { "delta time cut short", Concat({ Header(0, 1, 96), Track({ 0x81 }) }), "track ends inside a delta time" },
        { "five-byte delta time", Concat({ Header(0, 1, 96), Track({ 0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1 }) }),
            "longer than four bytes" },
        { "data without a status", Concat({ Header(0, 1, 96), Track({ 0x00, 60, 100 }) }), "no running status in effect" },
        { "running status after meta", Concat({ Header(0, 1, 96),
            Track({ 0x00, 0x90, 60, 100, 0x00, 0xFF, 0x01, 0x00, 0x00, 62, 100 }) }), "no running status in effect" },
        { "running status after sysex", Concat({ Header(0, 1, 96),
            Track({ 0x00, 0x90, 60, 100, 0x00, 0xF0, 0x01, 0xF7, 0x00, 62, 100 }) }), "no running status in effect" },
        { "status where data belongs", Concat({ Header(0, 1, 96), Track({ 0x00, 0x90, 60, 0x80 }) }),
            "where a data byte was expected" },
        { "meta past the track", Concat({ Header(0, 1, 96), Track({ 0x00, 0xFF, 0x01, 0x10, 'a' }) }),
            "meta event of 16 bytes runs past the end of the track" },
        { "meta length cut short", Concat({ Header(0, 1, 96), Track({ 0x00, 0xFF, 0x01 }) }), "meta event length" },
        { "sysex past the track", Concat({ Header(0, 1, 96), Track({ 0x00, 0xF0, 0x05, 0x7E }) }),
            "system exclusive event of 5 bytes" },
        { "tempo of two bytes", Concat({ Header(0, 1, 96), Track({ 0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1 }) }),
            "tempo event of 2 bytes" },
        { "tempo of zero", Concat({ Header(0, 1, 96), Track(Tempo(0)) }), "tempo of 0 microseconds" },
        { "system common status", Concat({ Header(0, 1, 96), Track({ 0x00, 0xF2, 0x00, 0x00 }) }),
            "status byte 0xF2 is not allowed" },
    };
    for (const SCase& test : cases)
    {
        const std::string error = ErrorOf(test.bytes);
        EXPECT_NE(error.find(test.message), std::string::npos) << test.name << ": " << error;
        EXPECT_EQ(error.rfind("test.mid: ", 0), 0u) << test.name << ": the message names the file: " << error;
    }
    // Positions point at the offending event inside its track.
    EXPECT_NE(ErrorOf(Concat({ Header(0, 1, 96), Track({ 0x00, 0x90, 60, 1, 0x00, 0xF2 }) })).find("track 1, byte 27"),
        std::string::npos);
}

TEST(StandardMidiFile, EveryTruncationOfAGoodFileIsRefusedOrReadWithinItsBytes)
{
    const Bytes file = Concat({ Header(1, 2, 96), Track(Concat({ Tempo(400000), { 0x00, 0xF0, 0x02, 0x01, 0xF7 }, kEndOfTrack })),
        Track(Concat({ { 0x00, 0x90, 60, 100 }, { 0x83, 0x00, 62, 100 }, { 0x60, 0xB0, 1, 64 }, { 0x00, 0xE0, 0, 64 },
            { 0x10, 0x80, 60, 0 }, kEndOfTrack })) });
    ASSERT_EQ(ParseExact(file).Events().size(), 5u);
    for (size_t size = 0; size < file.size(); ++size)
    {
        Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
        // The chunk lengths still claim the full size, so every prefix is refused.
        EXPECT_NE(ErrorOf(prefix), "(accepted)") << size;
    }
}

TEST(StandardMidiFile, LoadRefusesMissingFilesAndFolders)
{
    TestSupport::TempFolder folder;
    const std::string missing = folder / "missing.mid";
    EXPECT_THROW(
        {
            try
            {
                StandardMidiFile::Load(missing);
            }
            catch (const CException& e)
            {
                EXPECT_NE(std::string(e.what()).find("no such MIDI file"), std::string::npos) << e.what();
                throw;
            }
        },
        CException);
    EXPECT_THROW(StandardMidiFile::Load(folder.Path()), CException);

    const Bytes file = Concat({ Header(0, 1, 96), Track(Concat({ { 0x00, 0x90, 60, 100 }, kEndOfTrack })) });
    const std::string path = folder.Write("one.mid", std::string(file.begin(), file.end()));
    EXPECT_EQ(StandardMidiFile::Load(path).Events().size(), 1u);
}

} // namespace
