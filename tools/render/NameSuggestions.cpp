#include "tools/render/NameSuggestions.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <utility>

namespace Orvessa::RenderTool {

namespace {

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    if (part.empty() || part.size() > text.size())
        return false;
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
               [](char a, char b) { return Lower(a) == Lower(b); })
        != text.end();
}

// Edit distance, or any value above `limit` as soon as it must exceed it; `row` is reused storage.
size_t BoundedDistance(std::string_view a, std::string_view b, size_t limit, std::vector<size_t>& row)
{
    row.resize(b.size() + 1);
    std::iota(row.begin(), row.end(), size_t { 0 });
    for (size_t i = 1; i <= a.size(); ++i)
    {
        size_t diagonal = row[0];
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j)
        {
            const size_t above = row[j];
            const size_t substitution = diagonal + (Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({ above + 1, row[j - 1] + 1, substitution });
            diagonal = above;
            best = std::min(best, row[j]);
        }
        if (best > limit)
            return best;
    }
    return row[b.size()];
}

} // namespace

size_t NameSuggestions::Distance(std::string_view a, std::string_view b)
{
    std::vector<size_t> row;
    return BoundedDistance(a, b, std::max(a.size(), b.size()), row);
}

std::vector<std::string> NameSuggestions::Find(std::string_view wanted, const std::vector<std::string>& known, size_t limit)
{
    // Allow about one slip in four characters, and at least two.
    const size_t tolerance = std::max<size_t>(2, wanted.size() / 4);
    std::vector<std::pair<size_t, const std::string*>> close;
    std::vector<const std::string*> containing;
    std::vector<size_t> row;
    for (const std::string& name : known)
    {
        // Lengths far apart cannot be close; this keeps the scan over thousands of names quick.
        const size_t gap = name.size() > wanted.size() ? name.size() - wanted.size() : wanted.size() - name.size();
        if (gap <= tolerance)
        {
            const size_t distance = BoundedDistance(wanted, name, tolerance, row);
            if (distance <= tolerance)
            {
                close.emplace_back(distance, &name);
                continue;
            }
        }
        if (wanted.size() >= 3 && ContainsIgnoringCase(name, wanted))
            containing.push_back(&name);
    }
    std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    std::vector<std::string> result;
    for (const auto& [distance, name] : close)
    {
        if (result.size() == limit)
            return result;
        result.push_back(*name);
    }
    for (const std::string* name : containing)
    {
        if (result.size() == limit)
            break;
        result.push_back(*name);
    }
    return result;
}

} // namespace Orvessa::RenderTool
