#pragma once
// The one exception type our code throws: a message that always ends with where it was thrown.

#include <exception>
#include <string>

namespace Orvessa {

class CException : public std::exception
{
public:
    CException(const std::string& message, const char* file, int line);
    ~CException() override;

    const char* what() const noexcept override;

private:
    std::string mText;
};

} // namespace Orvessa

// Throws a CException carrying the caller's source file and line.
#define ORV_THROW(message) throw ::Orvessa::CException((message), __FILE__, __LINE__)
