// Connection texts as a description writes them: the first line names the signal, the rest is
// the slot text. Every text either connects or is refused with a logged message; a connection
// made can be emitted through and then removed by the same text, after which nothing is called.

#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace {

// Counts the lines the logger writes, so that every message is formatted but none is printed.
class LineCounter : public CLog::Output
{
public:
    void WriteLine(const std::string&) override { ++mLines; }
    int mLines = 0;
};

class NullBuffer : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
};

LineCounter& Lines()
{
    static LineCounter counter;
    static NullBuffer nothing;
    static bool started = [] {
        std::cout.rdbuf(&nothing);
        CLog* log = CLog::GetInstance();
        log->SetConsoleOutput(true);
        log->SetOutputColors(false);
        log->SetOutput(&counter);
        return true;
    }();
    (void)started;
    return counter;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    LineCounter& lines = Lines();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string signal = newline == std::string::npos ? "Value" : input.substr(0, newline);
    const std::string slotText = newline == std::string::npos ? input : input.substr(newline + 1);

    TestSupport::WiredObject source;
    TestSupport::WiredObject destination;
    UI::SignalConnector connector(source, destination);
    const int before = lines.mLines;
    const bool connected = connector.ConnectWithAdapter(signal, slotText);
    TARSYN_FUZZ_CHECK(connected || lines.mLines > before);
    source.EmitAll();
    TARSYN_FUZZ_CHECK(connected || destination.calls.empty());
    if (connected)
    {
        TARSYN_FUZZ_CHECK(!destination.calls.empty() || destination.lastText != nullptr);
        TARSYN_FUZZ_CHECK(connector.Disconnect(signal, slotText));
        const std::size_t calls = destination.calls.size();
        source.EmitAll();
        TARSYN_FUZZ_CHECK(destination.calls.size() == calls);
    }
    return 0;
}
