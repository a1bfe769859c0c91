#pragma once
// A three-number version ("4.3.4") that decides which upgrades stored data needs.

#include <compare>
#include <string_view>

namespace Orvessa {

class VersionNumber
{
public:
    VersionNumber() = default;
    VersionNumber(int major, int minor, int patch) : mMajor(major), mMinor(minor), mPatch(patch) {}
    // Reads up to three dot-separated numbers; anything missing or not numeric reads as 0.
    explicit VersionNumber(std::string_view text);

    // Major first, then minor, then patch.
    auto operator<=>(const VersionNumber&) const = default;

    int mMajor = 0;
    int mMinor = 0;
    int mPatch = 0;
};

} // namespace Orvessa
