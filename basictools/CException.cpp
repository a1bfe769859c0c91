#include "basictools/CException.h"

namespace Orvessa {

CException::CException(const std::string& message, const char* file, int line)
    : mText(message + "(" + file + ":" + std::to_string(line) + ")")
{
}

CException::~CException() = default;

const char* CException::what() const noexcept
{
    return mText.c_str();
}

} // namespace Orvessa
