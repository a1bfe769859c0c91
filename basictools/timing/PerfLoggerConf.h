#pragma once
// Settings of the timing statistics: "PERF_" environment variables, else "PERF_" lines of "log.conf".

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct PerfLoggerConf
{
    enum ECharset : uint8_t
    {
        kFillBlock = 0,
        kShaded = 1,
        kAscii = 2,
    };

    // Histogram layouts outside these bounds have no room in the fixed bins or on a screen.
    static constexpr int32_t kMinHistoBars = 1;
    static constexpr int32_t kMaxHistoBars = 20;
    static constexpr int32_t kMinHistoHeight = 1;
    static constexpr int32_t kMaxHistoHeight = 100;

    bool enabled = false;
    bool useColour = true;
    std::string histoMeasure;
    int32_t histoBars = 10;
    int32_t histoHeight = 4;
    int64_t histoMinNs = 0;
    int64_t histoMaxNs = 1000000;
    float histoMinRatio = 0.0f;
    float histoMaxRatio = 100.0f;
    uint8_t histoCharset = kFillBlock;

    // The value of a key, or nothing when it is not set.
    using Lookup = std::function<std::optional<std::string>(const std::string& key)>;

    // Fills the settings from `lookup`; complaints go to `messages`, one line each.
    void ReadSettings(const Lookup& lookup, std::ostream& messages);

    // The "PERF_" keys of a "log.conf" text and their values; later lines win.
    static std::map<std::string, std::string> ParseConfigText(std::istream& text);

    // Parses the first of `candidates` that opens; empty when none does.
    static std::map<std::string, std::string> ReadConfigFile(const std::vector<std::string>& candidates);

    // Looks a key up in the environment, then in `fileValues`.
    static Lookup EnvironmentThenFile(std::map<std::string, std::string> fileValues);
};
