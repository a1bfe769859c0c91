#pragma once
// Near matches of a mistyped name among known names, for error messages.

#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::RenderTool {

class NameSuggestions
{
public:
    // Up to `limit` names close to `wanted`, closest first: those within a small edit distance
    // (ignoring case), then those that contain it.
    static std::vector<std::string> Find(std::string_view wanted, const std::vector<std::string>& known, size_t limit = 5);
    // Case-insensitive edit distance (insertions, deletions, substitutions).
    static size_t Distance(std::string_view a, std::string_view b);
};

} // namespace Orvessa::RenderTool
