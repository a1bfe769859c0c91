#pragma once
// The findings the sound-design validator collects about presets: a numeric code and a text each.

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

struct ValidationFinding
{
    int32_t mCode = 0;
    std::string mText;
};

class ValidationReport
{
public:
    void AddFinding(int32_t code, std::string text) { mFindings.push_back({ code, std::move(text) }); }
    const std::vector<ValidationFinding>& GetFindings() const { return mFindings; }

private:
    std::vector<ValidationFinding> mFindings;
};

} // namespace Orvessa::DuzeZeroduzOze
