#pragma once
// Helpers of the wrapper library tests: XML fixtures parsed from strings and exception texts.

#include "basictools/CException.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"

#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace WrapperTest {

// The full text of the CException thrown by `action`, or a marker when none is thrown.
template <typename Action>
std::string ThrownText(Action action)
{
    try
    {
        action();
    }
    catch (const Orvessa::CException& e)
    {
        return e.what();
    }
    return "<nothing thrown>";
}

// The "(file:line)" that ends every CException text; the file may be the function "operator()".
inline std::smatch FindLocation(const std::string& text)
{
    static const std::regex location(R"(\((operator\(\)|[^():]+):[0-9]+\)$)");
    std::smatch match;
    std::regex_search(text, match, location);
    return match;
}

inline std::string LocationOf(const std::string& text)
{
    const std::smatch match = FindLocation(text);
    return match.empty() ? std::string() : match.str(1);
}

// The message without its location.
template <typename Action>
std::string ThrownMessage(Action action)
{
    const std::string text = ThrownText(action);
    const std::smatch match = FindLocation(text);
    return match.empty() ? text : text.substr(0, static_cast<size_t>(match.position(0)));
}

// Keeps every parsed fixture alive for the life of the test.
class Documents
{
public:
    // The root element of `text`.
    const Orvessa::XmlNode& Parse(const std::string& text)
    {
        mHolders.push_back(Orvessa::ParseXmlString(text, false));
        return *mHolders.back()->GetRoot();
    }

private:
    std::vector<std::unique_ptr<Orvessa::XmlDocumentHolder>> mHolders;
};

} // namespace WrapperTest
