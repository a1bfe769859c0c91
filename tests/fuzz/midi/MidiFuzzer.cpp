// The MIDI file reader on arbitrary bytes, from a buffer of exactly their size: parsing either
// succeeds or throws CException; a parsed file's events are in time order, at finite times, one
// tick at one time, and its tempo map answers with finite beats that never run backwards.

#include "basictools/CException.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tools/render/StandardMidiFile.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using Orvessa::CException;
using Orvessa::RenderTool::SMidiEvent;
using Orvessa::RenderTool::StandardMidiFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A copy of exactly `size` bytes, so any read past them is a heap overflow.
    const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
    std::copy(data, data + size, bytes.get());
    StandardMidiFile file;
    try
    {
        file = StandardMidiFile::Parse(bytes.get(), size, "fuzz");
    }
    catch (const CException&)
    {
        return 0;
    }

    const std::vector<SMidiEvent>& events = file.Events();
    for (std::size_t i = 0; i < events.size(); ++i)
    {
        TARSYN_FUZZ_CHECK(std::isfinite(events[i].seconds) && events[i].seconds >= 0.0);
        TARSYN_FUZZ_CHECK(events[i].status >= 0x80 && events[i].status < 0xF0);
        TARSYN_FUZZ_CHECK(events[i].data1 < 0x80 && events[i].data2 < 0x80);
        if (i == 0)
            continue;
        TARSYN_FUZZ_CHECK(events[i - 1].seconds <= events[i].seconds && events[i - 1].tick <= events[i].tick);
        TARSYN_FUZZ_CHECK(events[i - 1].tick != events[i].tick || events[i - 1].seconds == events[i].seconds);
        // Beats never run backwards; the tempo map may round a little where a segment starts.
        const double before = file.BeatsAt(events[i - 1].seconds);
        const double after = file.BeatsAt(events[i].seconds);
        TARSYN_FUZZ_CHECK(before <= after + 1e-9 * std::max(1.0, std::abs(after)));
    }
    for (double seconds : { 0.0, 0.5, file.LastEventSeconds(), file.LastEventSeconds() + 1.0 })
    {
        TARSYN_FUZZ_CHECK(std::isfinite(file.TempoAt(seconds)) && file.TempoAt(seconds) > 0.0);
        TARSYN_FUZZ_CHECK(std::isfinite(file.BeatsAt(seconds)));
    }
    return 0;
}
