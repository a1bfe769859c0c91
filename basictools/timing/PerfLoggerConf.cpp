#include "basictools/timing/PerfLoggerConf.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <ostream>

namespace {

struct NumberAndUnit
{
    double number = 0.0;
    std::string unit;
};

// The unit is whatever follows the number, so "10 us" has the unit " us".
NumberAndUnit SplitNumberAndUnit(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const double number = std::strtod(start, &end);
    return { number, std::string(end) };
}

std::optional<int64_t> ToNanoseconds(const NumberAndUnit& value, std::ostream& messages)
{
    int64_t multiplier = 0;
    if (value.unit == "ns")
        multiplier = 1;
    else if (value.unit == "us")
        multiplier = 1000;
    else if (value.unit == "ms")
        multiplier = 1000000;
    else if (value.unit == "s")
        multiplier = 1000000000;
    else
    {
        messages << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, us, ms, s."
                 << '\n';
        return std::nullopt;
    }
    const double whole = std::trunc(value.number);
    // 2^63 itself does not fit an int64, and the check must also refuse infinities and NaN.
    constexpr double kTwoPow63 = 9223372036854775808.0;
    bool tooBig = !(std::fabs(whole) < kTwoPow63);
    if (!tooBig)
    {
        const int64_t count = static_cast<int64_t>(whole);
        tooBig = count > INT64_MAX / multiplier || count < -(INT64_MAX / multiplier);
    }
    if (tooBig)
    {
        messages << "PerfLogger error: " << value.number << value.unit << " is too big for a measure duration." << '\n';
        return std::nullopt;
    }
    return static_cast<int64_t>(whole) * multiplier;
}

int32_t ReadInteger(const std::optional<std::string>& text, int32_t absent)
{
    if (!text || text->empty())
        return absent;
    const char* start = text->c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    if (end == start)
        return absent;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t ClampSetting(int32_t value, int32_t low, int32_t high, const char* key, std::ostream& messages)
{
    if (value >= low && value <= high)
        return value;
    messages << "PerfLogger error: " << key << " must be between " << low << " and " << high << "." << '\n';
    return value < low ? low : high;
}

std::string ExtractValue(const std::string& rest)
{
    size_t pos = rest.find_first_not_of(" \t");
    if (pos == std::string::npos)
        return {};
    if (rest[pos] == '"')
    {
        const size_t close = rest.find('"', pos + 1);
        return rest.substr(pos + 1, close == std::string::npos ? std::string::npos : close - pos - 1);
    }
    const size_t stop = rest.find_first_of(" \t#/", pos);
    return rest.substr(pos, stop == std::string::npos ? std::string::npos : stop - pos);
}

} // namespace

void PerfLoggerConf::ReadSettings(const Lookup& lookup, std::ostream& messages)
{
    enabled = lookup("PERF_LOGGER").value_or("") == "1";
    const std::optional<std::string> colour = lookup("PERF_LOGGER_COLOR");
    useColour = !(colour && *colour == "0");

    histoMeasure = lookup("PERF_HISTO").value_or("");
    if (histoMeasure.empty())
        return;

    histoHeight = ClampSetting(ReadInteger(lookup("PERF_HISTO_HEIGHT"), 4), kMinHistoHeight, kMaxHistoHeight,
                               "PERF_HISTO_HEIGHT", messages);
    histoBars = ClampSetting(ReadInteger(lookup("PERF_HISTO_NB_BARS"), 10), kMinHistoBars, kMaxHistoBars,
                             "PERF_HISTO_NB_BARS", messages);

    const std::string charset = lookup("PERF_HISTO_CHARSET").value_or("");
    if (charset == "Ascii")
        histoCharset = kAscii;
    else if (charset == "Shaded")
        histoCharset = kShaded;
    else if (charset == "FillBlock" || charset.empty())
        histoCharset = kFillBlock;
    else
    {
        messages << "PerfLogger error: unknown PERF_HISTO_CHARSET : " << charset << '\n';
        histoCharset = kFillBlock;
    }

    const std::string minText = lookup("PERF_HISTO_MIN").value_or("");
    const std::string maxText = lookup("PERF_HISTO_MAX").value_or("");
    if (minText.empty() || maxText.empty())
    {
        messages << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty."
                 << '\n';
        histoMinRatio = 0.0f;
        histoMaxRatio = 1.0f;
        histoMinNs = 0;
        histoMaxNs = 1000000;
        return;
    }

    const NumberAndUnit low = SplitNumberAndUnit(minText);
    const NumberAndUnit high = SplitNumberAndUnit(maxText);
    if (low.unit == "%")
    {
        double highNumber = high.number;
        if (high.unit != "%")
        {
            messages << "PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit." << '\n';
            highNumber = 100.0;
        }
        histoMinRatio = static_cast<float>(low.number * 0.01);
        histoMaxRatio = static_cast<float>(highNumber * 0.01);
        return;
    }
    histoMinNs = ToNanoseconds(low, messages).value_or(0);
    histoMaxNs = ToNanoseconds(high, messages).value_or(1000000);
}

std::map<std::string, std::string> PerfLoggerConf::ParseConfigText(std::istream& text)
{
    std::map<std::string, std::string> values;
    std::string word;
    std::string rest;
    while (text >> word)
    {
        std::getline(text, rest);
        if (word[0] == '#' || word[0] == '/')
            continue;
        if (word.size() > 4 && word.compare(0, 5, "PERF_") == 0)
            values[word] = ExtractValue(rest);
    }
    return values;
}

std::map<std::string, std::string> PerfLoggerConf::ReadConfigFile(const std::vector<std::string>& candidates)
{
    for (const std::string& path : candidates)
    {
        if (path.empty())
            continue;
        std::ifstream file(path);
        if (file.is_open())
            return ParseConfigText(file);
    }
    return {};
}

PerfLoggerConf::Lookup PerfLoggerConf::EnvironmentThenFile(std::map<std::string, std::string> fileValues)
{
    return [values = std::move(fileValues)](const std::string& key) -> std::optional<std::string> {
        if (const char* text = std::getenv(key.c_str()))
            return std::string(text);
        const auto found = values.find(key);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    };
}
