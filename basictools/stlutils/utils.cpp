#include "basictools/stlutils/utils.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <random>
#include <sstream>

namespace Orvessa {

namespace {

constexpr size_t kNone = std::string::npos;

// The end of a reference whose '{' is just before `from`: the first '}', or the '{' of a
// nested "${".
size_t FindReferenceEnd(const std::string& text, size_t from)
{
    for (size_t i = from; i < text.size(); ++i)
    {
        if (text[i] == '}')
            return i;
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{')
            return i + 1;
    }
    return kNone;
}

// The '{' of the first "${" whose '$' is at or after `from`.
size_t FindReferenceStart(const std::string& text, size_t from)
{
    const size_t dollar = text.find("${", from);
    return dollar == kNone ? kNone : dollar + 1;
}

[[noreturn]] void ThrowBracketsMismatch(std::string_view input)
{
    ORV_THROW("Brackets mismatch in string: " + std::string(input));
}

// Replaces the reference whose '{' is at `open` and whose end is `close`; returns the position
// just after the inserted value. A lenient expansion keeps an unknown reference as written and
// returns the position after its '}'.
size_t ExpandConstantAt(std::string& result, size_t open, size_t close, std::string_view input,
                        const ConstantsMap& constants, bool lenient)
{
    if (close == kNone)
        ThrowBracketsMismatch(input);
    while (result[close] == '{')
    {
        const size_t nestedEnd = FindReferenceEnd(result, close + 1);
        const size_t resume = ExpandConstantAt(result, close, nestedEnd, input, constants, lenient);
        // The inserted value is never searched: braces inside it are not ours to pair.
        close = FindReferenceEnd(result, resume);
        if (close == kNone)
            ThrowBracketsMismatch(input);
    }
    const std::string_view name(result.data() + open + 1, close - open - 1);
    const auto found = constants.find(name);
    if (found == constants.end())
    {
        if (lenient)
            return close + 1;
        ORV_THROW("In string \"" + std::string(input) + "\", constant not found: " + std::string(name));
    }
    const std::string& value = found->second;
    result.replace(open - 1, close - open + 2, value);
    return open - 1 + value.size();
}

template <typename Piece>
void SplitInto(std::string_view text, std::vector<Piece>& pieces, std::string_view separators, bool wholeSeparator,
               size_t maximum)
{
    size_t added = 0;
    auto add = [&](std::string_view piece) {
        if (added >= maximum)
            return false;
        pieces.emplace_back(piece);
        ++added;
        return true;
    };

    if (!wholeSeparator || separators.empty())
    {
        if (separators.empty())
        {
            if (!text.empty())
                add(text);
            return;
        }
        size_t start = text.find_first_not_of(separators);
        while (start != kNone)
        {
            const size_t end = text.find_first_of(separators, start);
            if (!add(text.substr(start, end == kNone ? kNone : end - start)) || end == kNone)
                return;
            start = text.find_first_not_of(separators, end);
        }
        return;
    }

    size_t start = text.starts_with(separators) ? separators.size() : 0;
    while (true)
    {
        const size_t end = text.find(separators, start);
        if (end == kNone)
        {
            add(text.substr(start));
            return;
        }
        if (!add(text.substr(start, end - start)))
            return;
        start = end + separators.size();
    }
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digit run starting at `from`, as a signed 64-bit number; false when out of range.
bool ReadDigitRun(const std::string& text, size_t from, int64_t& value)
{
    size_t end = from;
    while (end < text.size() && IsDigit(text[end]))
        ++end;
    const auto [ptr, error] = std::from_chars(text.data() + from, text.data() + end, value);
    return error == std::errc();
}

void LogOutOfRange()
{
    CLog::GetInstance()->LogMessage("common", CLog::kError,
                                    "Conversion from string to Long Long Int reached out of range.");
}

} // namespace

namespace {

std::string ExpandReferences(std::string_view text, const ConstantsMap& constants, bool lenient)
{
    std::string result(text);
    size_t open = FindReferenceStart(result, 0);
    if (open == kNone)
        return result;
    result.reserve(text.size() * 2);
    size_t position = 0;
    while (open != kNone)
    {
        position = ExpandConstantAt(result, open, FindReferenceEnd(result, open + 1), text, constants, lenient);
        open = FindReferenceStart(result, position);
    }
    return result;
}

} // namespace

std::string ExpandConstants(std::string_view text, const ConstantsMap& constants)
{
    return ExpandReferences(text, constants, false);
}

std::string ExpandKnownConstants(std::string_view text, const ConstantsMap& constants)
{
    return ExpandReferences(text, constants, true);
}

std::string ResolveConstant(std::string_view name, const ConstantsMap& constants)
{
    const auto direct = constants.find(name);
    if (direct != constants.end())
        return direct->second;
    std::string result(name);
    bool replaced = false;
    for (const auto& [key, value] : constants)
        replaced |= ReplaceAll(result, key, value);
    if (!replaced)
        return std::string(name);
    const auto resolved = constants.find(result);
    return resolved != constants.end() ? resolved->second : result;
}

bool ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return false;
    bool replaced = false;
    size_t position = text.find(from);
    while (position != kNone)
    {
        text.replace(position, from.size(), to);
        replaced = true;
        position = text.find(from, position + to.size());
    }
    return replaced;
}

std::string ReplaceAllCopy(const std::string& text, std::string_view from, std::string_view to, bool& changed)
{
    changed = false;
    std::string copy(text);
    changed = ReplaceAll(copy, from, to);
    return copy;
}

void SplitString(std::string_view text, std::vector<std::string>& pieces, std::string_view separators,
                 bool wholeSeparator, size_t maximum)
{
    SplitInto(text, pieces, separators, wholeSeparator, maximum);
}

void SplitToViews(std::string_view text, std::vector<std::string_view>& pieces, std::string_view separators,
                  bool wholeSeparator, size_t maximum)
{
    SplitInto(text, pieces, separators, wholeSeparator, maximum);
}

std::string Trim(const std::string& text, std::string_view characters)
{
    if (characters.empty())
        return text;
    const size_t first = text.find_first_not_of(characters);
    if (first == kNone)
        return std::string();
    const size_t last = text.find_last_not_of(characters);
    return text.substr(first, last - first + 1);
}

std::string ReplaceNamesWithValues(const std::string& text, const std::unordered_map<std::string, double>& values,
                                   const std::vector<std::string>& excluded)
{
    std::string result(text);
    for (const auto& [name, number] : values)
    {
        if (name.empty() || std::find(excluded.begin(), excluded.end(), name) != excluded.end())
            continue;
        std::ostringstream formatted;
        formatted << number;
        ReplaceAll(result, name, formatted.str());
    }
    return result;
}

bool IsFloat(const std::string& text)
{
    if (text.empty())
        return false;
    std::istringstream in(text);
    float value = 0.0f;
    in >> std::noskipws >> value;
    return !in.fail() && in.peek() == std::char_traits<char>::eof();
}

bool NaturalLess(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return a.size() < b.size();
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common && LowerAscii(a[i]) == LowerAscii(b[i]))
        ++i;
    if (i == common)
        return a.size() < b.size();

    if (IsDigit(a[i]) && IsDigit(b[i]))
    {
        int64_t numberA = 0;
        int64_t numberB = 0;
        if (!ReadDigitRun(a, i, numberA))
        {
            LogOutOfRange();
            numberA = INT64_MAX;
        }
        if (!ReadDigitRun(b, i, numberB))
        {
            LogOutOfRange();
            return numberA == INT64_MAX ? a[i] < b[i] : true;
        }
        if (numberA == numberB)
            return a[i] < b[i];
        return numberA < numberB;
    }
    return static_cast<signed char>(LowerAscii(a[i])) < static_cast<signed char>(LowerAscii(b[i]));
}

std::string FillRandomHexDigits(std::string_view pattern)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device device("/dev/urandom");
    std::mt19937 generator(device());
    std::uniform_int_distribution<int> distribution(0, 15);
    std::string result(pattern);
    for (char& c : result)
    {
        if (c == '%')
            c = kDigits[distribution(generator)];
    }
    return result;
}

std::string HexToBytes(std::string_view hex)
{
    std::string bytes;
    if (hex.size() % 2 != 0)
        return bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2)
    {
        std::istringstream in(std::string(hex.substr(i, 2)));
        unsigned int value = 0;
        in >> std::hex >> value;
        bytes += static_cast<char>(in.fail() ? 0 : (value & 0xFFu));
    }
    return bytes;
}

bool ReadLeadingInteger(std::string_view text, long long& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i >= text.size() || !IsDigit(text[i]))
        return false;
    value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i)
    {
        value = value * 10 + (text[i] - '0');
        if (value > kLeadingIntegerLimit)
            break;
    }
    if (negative)
        value = -value;
    return true;
}

int ReadLeadingInt(std::string_view text)
{
    long long value = 0;
    ReadLeadingInteger(text, value);
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

std::string CutAtCharacterBoundary(std::string_view text, size_t maximumBytes)
{
    if (text.size() <= maximumBytes)
        return std::string(text);
    size_t end = maximumBytes;
    // Step back over continuation bytes so the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end));
}

} // namespace Orvessa
