#pragma once
// What a render tells its user while it runs: a progress line at most once a second, and the
// checks and warnings both ways of rendering share.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace Orvessa::RenderTool {

class RenderProgress
{
public:
    RenderProgress(std::ostream& diagnostics, bool quiet, double endSeconds);
    RenderProgress(const RenderProgress&) = delete;
    RenderProgress& operator=(const RenderProgress&) = delete;

    // After each block: `written` of `total` frames are in the file, the block began at `blockSeconds`.
    void Update(uint64_t written, uint64_t total, double blockSeconds);
    // Ends the progress line, if one was shown.
    void Finish();
    // Warns about samples written as 0 because they were not finite.
    static void WarnNonFinite(std::ostream& diagnostics, uint64_t samples);

    static std::string Seconds(double seconds);
    // Throws CException when the output names a folder or lies in a folder that does not exist.
    static void CheckOutputPath(const std::string& path);

private:
    std::ostream& mDiagnostics;
    bool mQuiet;
    double mEndSeconds;
    bool mShown = false;
    std::chrono::steady_clock::time_point mLast = std::chrono::steady_clock::now();
};

} // namespace Orvessa::RenderTool
