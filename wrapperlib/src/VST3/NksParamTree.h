#pragma once
// The parameter pages NKS hosts show: slot 0's host parameters in named sections and groups, and
// the short performance list of the knobs a keyboard's first page carries.

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

struct ParamEntry
{
    // The host parameter index, which is also its id.
    int32_t mIndex = 0;
    std::string mName;
};

struct ParamGroup
{
    std::string mName;
    std::vector<ParamEntry> mParams;
};

struct ParamSection
{
    std::string mName;
    std::vector<ParamGroup> mGroups;
};

struct NksPerformanceEntry
{
    uint32_t mParamId = 0;
    std::string mLabel;
};

inline constexpr const char* kNksPerformanceConfiguration = "Corvel 3";
// The controller numbers of the performance page, in page order.
inline constexpr int32_t kNksPerformanceControllers[] = { 74, 71, 76, 77, 93, 18, 19, 16 };
inline constexpr size_t kNksPerformanceSize = 8;

// `text` without a leading `prefix` and the blanks after it, unless that leaves nothing or a
// text starting with a digit: then `text` as it was.
std::string StripParamPrefix(const std::string& text, const std::string& prefix);

} // namespace Orvessa::WrapperLib
