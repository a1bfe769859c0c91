#include "basictools/timing/PerfLoggerConf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

using Values = std::map<std::string, std::string>;

PerfLoggerConf::Lookup From(const Values& values)
{
    return [values](const std::string& key) -> std::optional<std::string> {
        const auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}

struct SettingsCase
{
    const char* name;
    Values values;
    std::string messages;
    bool enabled = false;
    bool useColour = true;
    int64_t minNs = 0;
    int64_t maxNs = 1000000;
    float minRatio = 0.0f;
    float maxRatio = 100.0f;
    int32_t bars = 10;
    int32_t height = 4;
    uint8_t charset = PerfLoggerConf::kFillBlock;
};

const std::string kRequired =
    "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n";
const std::string kUnits =
    "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s.\n";

const SettingsCase kSettingsCases[] = {
    { "NothingSet", {}, "" },
    { "OnWithoutColour", { { "PERF_LOGGER", "1" }, { "PERF_LOGGER_COLOR", "0" } }, "", true, false },
    { "OnlyExactValuesCount", { { "PERF_LOGGER", "yes" }, { "PERF_LOGGER_COLOR", "no" } }, "", false, true },
    { "HistogramReadsNothingWithoutAMeasure", { { "PERF_HISTO_NB_BARS", "50" }, { "PERF_HISTO_MIN", "bad" } }, "" },
    { "MaxMissing", { { "PERF_HISTO", "Block" }, { "PERF_HISTO_MIN", "10us" } }, kRequired, false, true, 0, 1000000, 0.0f, 1.0f },
    { "FractionTruncatedBeforeScaling", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "1.9ms" }, { "PERF_HISTO_MAX", "3s" } }, "",
      false, true, 1000000, 3000000000 },
    { "BlankBeforeUnit", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "10 us" }, { "PERF_HISTO_MAX", "20us" } }, kUnits,
      false, true, 0, 20000 },
    { "BadMaxUnit", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "5ns" }, { "PERF_HISTO_MAX", "20min" } }, kUnits,
      false, true, 5, 1000000 },
    { "Percentages", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "5%" }, { "PERF_HISTO_MAX", "250%" } }, "",
      false, true, 0, 1000000, 0.05f, 2.5f },
    { "PercentWithDuration", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "5%" }, { "PERF_HISTO_MAX", "2ms" } },
      "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n", false, true, 0, 1000000, 0.05f, 1.0f },
    { "TooBigAfterScaling", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "1us" }, { "PERF_HISTO_MAX", "10000000000s" } },
      "PerfLogger error: 1e+10s is too big for a measure duration.\n", false, true, 1000, 1000000 },
    { "TwoToThe63IsTooBig", { { "PERF_HISTO", "B" }, { "PERF_HISTO_MIN", "9223372036854775808ns" }, { "PERF_HISTO_MAX", "1s" } },
      "PerfLogger error: 9.22337e+18ns is too big for a measure duration.\n", false, true, 0, 1000000000 },
    { "ShadedCharsetAndEmptyHeight", { { "PERF_HISTO", "B" }, { "PERF_HISTO_CHARSET", "Shaded" }, { "PERF_HISTO_MIN", "0ns" },
      { "PERF_HISTO_MAX", "1ns" }, { "PERF_HISTO_NB_BARS", "4" }, { "PERF_HISTO_HEIGHT", "" } }, "", false, true, 0, 1, 0.0f, 100.0f, 4, 4,
      PerfLoggerConf::kShaded },
    { "UnknownCharset", { { "PERF_HISTO", "B" }, { "PERF_HISTO_CHARSET", "Fancy" }, { "PERF_HISTO_MIN", "0ns" }, { "PERF_HISTO_MAX", "1ns" } },
      "PerfLogger error: unknown PERF_HISTO_CHARSET : Fancy\n", false, true, 0, 1 },
    { "LayoutClampedToWhatFits", { { "PERF_HISTO", "B" }, { "PERF_HISTO_NB_BARS", "50" }, { "PERF_HISTO_HEIGHT", "0" },
      { "PERF_HISTO_MIN", "0ns" }, { "PERF_HISTO_MAX", "1ns" } },
      "PerfLogger error: PERF_HISTO_HEIGHT must be between 1 and 100.\nPerfLogger error: PERF_HISTO_NB_BARS must be between 1 and 20.\n",
      false, true, 0, 1, 0.0f, 100.0f, 20, 1 },
    { "NegativeBarsClamped", { { "PERF_HISTO", "B" }, { "PERF_HISTO_NB_BARS", "-3" }, { "PERF_HISTO_MIN", "0ns" }, { "PERF_HISTO_MAX", "1ns" } },
      "PerfLogger error: PERF_HISTO_NB_BARS must be between 1 and 20.\n", false, true, 0, 1, 0.0f, 100.0f, 1 },
};

void PrintTo(const SettingsCase& c, std::ostream* out)
{
    *out << c.name;
}

class PerfLoggerSettings : public ::testing::TestWithParam<SettingsCase>
{
};

} // namespace

TEST_P(PerfLoggerSettings, ReadsKeysAndFallsBack)
{
    const SettingsCase& c = GetParam();
    PerfLoggerConf conf;
    std::ostringstream messages;
    conf.ReadSettings(From(c.values), messages);
    EXPECT_EQ(messages.str(), c.messages);
    EXPECT_EQ(conf.enabled, c.enabled);
    EXPECT_EQ(conf.useColour, c.useColour);
    EXPECT_EQ(conf.histoMinNs, c.minNs);
    EXPECT_EQ(conf.histoMaxNs, c.maxNs);
    EXPECT_FLOAT_EQ(conf.histoMinRatio, c.minRatio);
    EXPECT_FLOAT_EQ(conf.histoMaxRatio, c.maxRatio);
    EXPECT_EQ(conf.histoBars, c.bars);
    EXPECT_EQ(conf.histoHeight, c.height);
    EXPECT_EQ(conf.histoCharset, c.charset);
}

INSTANTIATE_TEST_SUITE_P(Cases, PerfLoggerSettings, ::testing::ValuesIn(kSettingsCases),
                         [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

TEST(PerfLoggerConf, ConfigTextKeepsPerfKeysCommentsAndQuotes)
{
    std::istringstream text("# PERF_LOGGER 1 in a comment\n"
                            "// PERF_COMMENTED 1\n"
                            "PERF_LOGGER 1\n"
                            "PERF_HISTO \"Voice render\" # the heavy one\n"
                            "PERF_HISTO_MIN 10us#no blank before the comment\n"
                            "PERF_HISTO_MAX \t  20us/x\n"
                            "   PERF_LOGGER_COLOR\t0 trailing words\n"
                            "LOG_LEVEL PERF_HIDDEN 3\n"
                            "PERF_LOGGER 0\n"
                            "PERF_HISTO_HEIGHT\n"
                            "PERF_HISTO_NB_BARS \"unterminated value\n");
    const Values values = PerfLoggerConf::ParseConfigText(text);
    const Values expected = {
        { "PERF_LOGGER", "0" },
        { "PERF_HISTO", "Voice render" },
        { "PERF_HISTO_MIN", "10us" },
        { "PERF_HISTO_MAX", "20us" },
        { "PERF_LOGGER_COLOR", "0" },
        { "PERF_HISTO_HEIGHT", "" },
        { "PERF_HISTO_NB_BARS", "unterminated value" },
    };
    EXPECT_EQ(values, expected);
}

TEST(PerfLoggerConf, EnvironmentWinsOverFileAndFirstOpenableFileIsRead)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("perfconf-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "first.conf") << "PERF_HISTO_MIN 9us\nPERF_HISTO_MAX 10us\n";
        std::ofstream(folder / "second.conf") << "PERF_LOGGER 1\n";
    }
    const Values fileValues = PerfLoggerConf::ReadConfigFile(
        { "", (folder / "missing.conf").string(), (folder / "first.conf").string(), (folder / "second.conf").string() });
    EXPECT_EQ(fileValues, (Values { { "PERF_HISTO_MIN", "9us" }, { "PERF_HISTO_MAX", "10us" } }));

    ::setenv("PERF_HISTO_MIN", "7us", 1);
    const PerfLoggerConf::Lookup lookup = PerfLoggerConf::EnvironmentThenFile(fileValues);
    EXPECT_EQ(lookup("PERF_HISTO_MIN"), std::optional<std::string>("7us"));
    EXPECT_EQ(lookup("PERF_HISTO_MAX"), std::optional<std::string>("10us"));
    EXPECT_EQ(lookup("PERF_HISTO_HEIGHT"), std::nullopt);
    ::unsetenv("PERF_HISTO_MIN");
    std::filesystem::remove_all(folder);
}
