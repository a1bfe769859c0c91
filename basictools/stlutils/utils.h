#pragma once
// Text helpers shared by every reader of description files: constant expansion, splitting,
// replacing, trimming, numeric tests, natural ordering and small encodings.

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Orvessa {

// Named constants of a description, searchable by view without building a string.
using ConstantsMap = std::map<std::string, std::string, std::less<>>;

constexpr size_t kUnlimitedPieces = std::numeric_limits<size_t>::max();

// Replaces every "${name}" (nested ones first) by its value; throws CException on a missing
// closing brace or an unknown name.
std::string ExpandConstants(std::string_view text, const ConstantsMap& constants);
// The same, but a reference to a name that is not a constant stays as written; only a missing
// closing brace throws.
std::string ExpandKnownConstants(std::string_view text, const ConstantsMap& constants);

// A key gives its value; otherwise every key found inside the name is replaced by its value.
std::string ResolveConstant(std::string_view name, const ConstantsMap& constants);

// Replaces every occurrence of `from`, left to right, never rescanning inserted text.
// An empty `from` replaces nothing.
bool ReplaceAll(std::string& text, std::string_view from, std::string_view to);
std::string ReplaceAllCopy(const std::string& text, std::string_view from, std::string_view to, bool& changed);

// Appends the pieces of `text` to `pieces`. Without `wholeSeparator` every character of
// `separators` separates and empty pieces are dropped; with it, `separators` is one separator
// string and empty pieces are kept (a leading separator is skipped).
void SplitString(std::string_view text, std::vector<std::string>& pieces, std::string_view separators,
                 bool wholeSeparator = false, size_t maximum = kUnlimitedPieces);
// The same, with views into `text`.
void SplitToViews(std::string_view text, std::vector<std::string_view>& pieces, std::string_view separators,
                  bool wholeSeparator = false, size_t maximum = kUnlimitedPieces);

std::string Trim(const std::string& text, std::string_view characters);

// Replaces each name of `values` (unless excluded) by its number, in the map's order.
std::string ReplaceNamesWithValues(const std::string& text, const std::unordered_map<std::string, double>& values,
                                   const std::vector<std::string>& excluded);

// True when the whole text reads as one float, with no blanks around it.
bool IsFloat(const std::string& text);

// Case-insensitive ordering in which "name2" comes before "name10".
bool NaturalLess(const std::string& a, const std::string& b);

// Each '%' of the pattern becomes a random lower-case hexadecimal digit.
std::string FillRandomHexDigits(std::string_view pattern);

// The first bytes of a text, cut at a character boundary so no UTF-8 sequence is split.
std::string CutAtCharacterBoundary(std::string_view text, size_t maximumBytes);

// Pairs of hexadecimal digits to bytes; empty for an odd length.
std::string HexToBytes(std::string_view hex);

// Magnitude beyond which ReadLeadingInteger stops reading digits: far outside any 32-bit value.
constexpr long long kLeadingIntegerLimit = 1LL << 40;

// The leading decimal integer of the text (blanks and a sign allowed, trailing characters
// ignored); beyond kLeadingIntegerLimit the value is cut short. False when no digit follows.
bool ReadLeadingInteger(std::string_view text, long long& value);

// The leading decimal integer of the text, read as atoi does (blanks and a sign allowed,
// 0 without digits), saturated to the int range instead of overflowing.
int ReadLeadingInt(std::string_view text);

} // namespace Orvessa
