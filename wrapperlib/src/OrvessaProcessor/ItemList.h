#pragma once
// The choices of a discrete parameter: what each shows and the integer the engine receives for it.

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

struct ItemList
{
    // Display texts, one per choice, in document order.
    std::vector<std::string> mTexts;
    // The engine value of each choice, parallel to mTexts.
    std::vector<int32_t> mValues;
    // True while no item of the list has given an explicit value.
    bool mAutomaticValues = true;
};

} // namespace Orvessa::WrapperLib
