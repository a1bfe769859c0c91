#pragma once
// Writes a parameter name into a caller's character array without allocating: never past the
// array, always terminated, and remembering how long the whole name would have been.

#include <cstddef>
#include <string_view>

namespace Orvessa::dsp {

struct ParamNameWriter
{
    // Leaves an empty, terminated text in data (when capacity allows a terminator at all).
    ParamNameWriter(char* buffer, std::size_t bufferSize) noexcept;

    // Copies as much of piece as fits before the terminator; counts all of it in neededLength.
    void Append(std::string_view piece) noexcept;
    // True when the name did not fit with its terminator.
    bool IsTruncated() const noexcept { return neededLength >= capacity; }

    std::size_t capacity; // size of the array, terminator included
    char* data;
    std::size_t length; // characters written
    std::size_t neededLength; // characters the whole name takes
};

} // namespace Orvessa::dsp
