#include "engine/framework/ParamNameWriter.h"

#include <cstring>

namespace Orvessa::dsp {

ParamNameWriter::ParamNameWriter(char* buffer, std::size_t bufferSize) noexcept
    : capacity(buffer != nullptr ? bufferSize : 0)
    , data(buffer)
    , length(0)
    , neededLength(0)
{
    if (capacity > 0)
        data[0] = '\0';
}

void ParamNameWriter::Append(std::string_view piece) noexcept
{
    neededLength += piece.size();
    if (data == nullptr || capacity == 0 || length >= capacity)
        return;
    const std::size_t room = capacity - 1 - length;
    const std::size_t copied = piece.size() < room ? piece.size() : room;
    if (copied > 0)
        std::memcpy(data + length, piece.data(), copied);
    length += copied;
    data[length] = '\0';
}

} // namespace Orvessa::dsp
