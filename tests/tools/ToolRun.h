#pragma once
// The built tarsyn-render run as a user runs it, from a working directory of its own, with its
// standard output and error collected; and the MIDI files the tests give it.

#include "support/TempFolder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ToolRun {

struct SRun
{
    int exitCode = -1;
    std::string output; // standard output and standard error
};

// Runs the tool in `folder` with its output in a file there. A `fileSizeLimit` above 0 makes
// every write past that many bytes fail, as on a full disk.
inline SRun RunTool(const TestSupport::TempFolder& folder, const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0)
{
    const std::string log = folder / "tool.log";
    std::vector<std::string> argv = { TARSYN_RENDER_TOOL };
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0 || ::chdir(folder.Path().c_str()) != 0)
            ::_exit(127);
        if (fileSizeLimit > 0)
        {
            // A write past the limit then fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { fileSizeLimit, fileSizeLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(127);
        }
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }
    SRun run;
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    run.output = TestSupport::ReadWholeFile(log);
    std::filesystem::remove(log);
    return run;
}

inline std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A format-0 file at 480 ticks per quarter and the default 120 beats per minute (960 ticks a
// second): each note is {tick on, tick off, key}.
inline std::string WriteNotes(const TestSupport::TempFolder& folder, const std::string& name, const std::vector<std::array<uint32_t, 3>>& notes)
{
    std::vector<std::pair<uint32_t, std::array<uint8_t, 3>>> events;
    for (const auto& [on, off, key] : notes)
    {
        events.push_back({ on, { 0x90, static_cast<uint8_t>(key), 100 } });
        events.push_back({ off, { 0x80, static_cast<uint8_t>(key), 0 } });
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string track;
    uint32_t now = 0;
    for (const auto& [tick, bytes] : events)
    {
        uint32_t delta = tick - now;
        now = tick;
        std::string length(1, static_cast<char>(delta & 0x7F));
        for (delta >>= 7; delta != 0; delta >>= 7)
            length.insert(length.begin(), static_cast<char>(0x80 | (delta & 0x7F)));
        track += length + std::string(bytes.begin(), bytes.end());
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    const auto be32 = [](uint32_t v) { return std::string { char(v >> 24), char(v >> 16), char(v >> 8), char(v) }; };
    return folder.Write(name, std::string("MThd", 4) + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6)
        + "MTrk" + be32(static_cast<uint32_t>(track.size())) + track);
}

} // namespace ToolRun
