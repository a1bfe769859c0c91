#pragma once
// Captures standard output for the life of the object.

#include <iostream>
#include <sstream>
#include <string>

namespace TestSupport {

class StdoutCapture
{
public:
    StdoutCapture() : mSaved(std::cout.rdbuf(mBuffer.rdbuf())) {}
    ~StdoutCapture() { std::cout.rdbuf(mSaved); }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;
    std::string Text() const { return mBuffer.str(); }

private:
    std::ostringstream mBuffer;
    std::streambuf* mSaved;
};

} // namespace TestSupport
