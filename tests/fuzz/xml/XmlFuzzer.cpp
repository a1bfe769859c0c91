// The description-file reader on arbitrary text, in both parse modes: parsing either succeeds or
// throws CException; a parsed document prints (or refuses bad UTF-8 with utf8-cpp's exception)
// into text that parses again to the same document, since that is what saving writes; the
// raw-text element search stays inside the text.

#include "basictools/CException.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"
#include "tests/fuzz/FuzzCheck.h"

#include <utf8cpp/utf8.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using namespace Orvessa;

namespace {

// Enough to reach nested elements without making one input quadratic in the element count.
constexpr int kMaxSpanSearches = 64;

void SearchSpans(const std::string& text, const XmlNode* node, int& budget)
{
    for (const XmlNode* child = node->first_node(); child != nullptr && budget > 0; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        --budget;
        std::size_t start = 0;
        std::size_t end = 0;
        if (FindElementSpanInText(text, child, 0, start, end))
            TARSYN_FUZZ_CHECK(start < end && end <= text.size() && text[start] == '<');
        SearchSpans(text, child, budget);
    }
}

void ReadAndWrite(const std::string& text, bool full)
{
    std::unique_ptr<XmlDocumentHolder> holder;
    try
    {
        holder = ParseXmlString(text, full);
    }
    catch (const CException&)
    {
        return;
    }
    XmlDocument& document = holder->GetDocument();
    FindRootNode(&document);
    int budget = kMaxSpanSearches;
    SearchSpans(text, &document, budget);

    for (int flags : { 0, kXmlPrintNoIndenting })
    {
        std::string printed;
        try
        {
            PrintXmlNode(printed, &document, flags, 0);
        }
        catch (const utf8::exception&)
        {
            return;
        }
        std::unique_ptr<XmlDocumentHolder> again;
        try
        {
            again = ParseXmlString(printed, full);
        }
        catch (const CException& error)
        {
            std::fprintf(stderr, "printed document does not parse again: %s\nprinted (%s mode):\n%s\n", error.what(),
                         full ? "full" : "default", printed.c_str());
            TARSYN_FUZZ_CHECK(!"a printed document parses again");
        }
        // Without layout the text read back prints the same again: nothing was lost on the way.
        // Not with processing instructions: "<?xml?>" is one, "<?xml ?>" a declaration.
        if (flags == kXmlPrintNoIndenting && printed.find("<?") == std::string::npos)
        {
            std::string reprinted;
            PrintXmlNode(reprinted, &again->GetDocument(), flags, 0);
            if (reprinted != printed)
                std::fprintf(stderr, "printed:\n%s\nread back and printed:\n%s\n", printed.c_str(), reprinted.c_str());
            TARSYN_FUZZ_CHECK(reprinted == printed);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ReadAndWrite(text, false);
    ReadAndWrite(text, true);
    return 0;
}
