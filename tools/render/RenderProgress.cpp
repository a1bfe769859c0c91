#include "tools/render/RenderProgress.h"

#include "basictools/CException.h"

#include <cstdio>
#include <filesystem>

namespace Orvessa::RenderTool {

RenderProgress::RenderProgress(std::ostream& diagnostics, bool quiet, double endSeconds)
    : mDiagnostics(diagnostics), mQuiet(quiet), mEndSeconds(endSeconds)
{
}

std::string RenderProgress::Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f s", seconds);
    return text;
}

void RenderProgress::CheckOutputPath(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target(path);
    if (std::filesystem::is_directory(target, error))
        ORV_THROW(path + " is a folder; give the WAV file's name");
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    if (!std::filesystem::is_directory(folder, error))
        ORV_THROW("the output folder " + folder.string() + " does not exist");
}

void RenderProgress::Update(uint64_t written, uint64_t total, double blockSeconds)
{
    const auto now = std::chrono::steady_clock::now();
    if (mQuiet || now - mLast < std::chrono::seconds(1))
        return;
    mLast = now;
    mShown = true;
    char line[96];
    std::snprintf(line, sizeof(line), "\rrendering %3.0f%% (%s of %s)", 100.0 * static_cast<double>(written) / static_cast<double>(total),
        Seconds(blockSeconds).c_str(), Seconds(mEndSeconds).c_str());
    mDiagnostics << line << std::flush;
}

void RenderProgress::Finish()
{
    if (mShown)
        mDiagnostics << '\n';
    mShown = false;
}

void RenderProgress::WarnNonFinite(std::ostream& diagnostics, uint64_t samples)
{
    if (samples != 0)
        diagnostics << "warning: the engine produced " << samples
                    << " samples that are not finite numbers; they were written as 0\n";
}

} // namespace Orvessa::RenderTool
