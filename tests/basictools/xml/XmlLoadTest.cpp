#include "basictools/CException.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"

#include "XmlTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Orvessa;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using XmlTest::TempFolder;

namespace {

// The message of the CException thrown by `action`, without the source location.
template <typename Action>
std::string ThrownMessage(Action action)
{
    try
    {
        action();
    }
    catch (const CException& e)
    {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    }
    return "<nothing thrown>";
}

std::string Value(const XmlNode* node) { return { node->value(), node->value_size() }; }
std::string Name(const XmlNode* node) { return { node->name(), node->name_size() }; }

} // namespace

TEST(XmlLoad, ReadFileToStringReturnsBytesOrNothing)
{
    TempFolder folder;
    const std::string bytes("a\0b\xC3\xA9\r\n", 7);
    EXPECT_EQ(ReadFileToString(folder.Write("bytes.bin", bytes)), bytes);
    EXPECT_EQ(ReadFileToString(folder.Write("empty.xml", "")), "");
    EXPECT_EQ(ReadFileToString(folder.File("missing.xml")), "");
    // A folder can be opened like a file here and claims an enormous size.
    EXPECT_EQ(ReadFileToString(folder.Path().string()), "");
}

TEST(XmlLoad, EmptyFileIsNotParsedAndClearsTheDocument)
{
    TempFolder folder;
    auto document = std::make_unique<XmlDocument>();
    std::string text;
    ASSERT_TRUE(LoadXmlDocument(folder.Write("a.xml", "<rootnode><a/></rootnode>"), document.get(), text, false));
    ASSERT_NE(document->first_node(), nullptr);
    // The old nodes pointed into the replaced text: they must be gone, not left dangling.
    EXPECT_FALSE(LoadXmlDocument(folder.Write("empty.xml", ""), document.get(), text, false));
    EXPECT_EQ(document->first_node(), nullptr);
    EXPECT_EQ(text, "");
    EXPECT_FALSE(LoadXmlDocument(folder.File("missing.xml"), document.get(), text, true));
    EXPECT_EQ(LoadXmlDocumentRoot(folder.File("missing.xml"), document.get(), text, true), nullptr);
}

TEST(XmlLoad, RootnodeIsFoundByExactNameAmongTopLevelNodes)
{
    struct Case { const char* text; bool full; bool found; };
    const Case cases[] = {
        { "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n", true, true },
        { "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n", false, true },
        { "<!-- first --><rootnode/>", true, true },
        { "<other/><rootnode/>", false, true },
        { "<RootNode/>", false, false },
        { "<?rootnode not an element?>", true, false },
        { "<!-- only a comment -->", true, false },
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        auto document = std::make_unique<XmlDocument>();
        std::string text;
        XmlNode* root = LoadXmlDocumentRoot(folder.Write("r.xml", c.text), document.get(), text, c.full);
        EXPECT_EQ(root != nullptr, c.found) << c.text;
        if (root != nullptr)
        {
            EXPECT_EQ(Name(root), "rootnode");
            EXPECT_EQ(root->type(), rapidxml::node_element);
        }
    }
}

TEST(XmlLoad, ClosingTagNamesAreCheckedOnlyInFullMode)
{
    TempFolder folder;
    const std::string path = folder.Write("mismatch.xml", "<rootnode><a></b></rootnode>");
    auto document = std::make_unique<XmlDocument>();
    std::string text;
    EXPECT_NE(LoadXmlDocumentRoot(path, document.get(), text, false), nullptr);
    EXPECT_EQ(ThrownMessage([&] { LoadXmlDocument(path, document.get(), text, true); }),
              "Failed to parse file: " + path + "\nwith message: \"invalid closing tag name\"\nat location: >");
}

TEST(XmlLoad, ParseErrorNamesFileMessageAndLocation)
{
    TempFolder folder;
    const std::string path = folder.Write("bad.xml", "<rootnode><a b=1/></rootnode>");
    auto document = std::make_unique<XmlDocument>();
    std::string text;
    EXPECT_EQ(ThrownMessage([&] { LoadXmlDocument(path, document.get(), text, false); }),
              "Failed to parse file: " + path + "\nwith message: \"expected ' or \"\"\nat location: 1/>");
    EXPECT_EQ(ThrownMessage([] { ParseXmlString("<rootnode>", false); }),
              "Failed to parse file: <string>\nwith message: \"unexpected end of data\"\nat location: ");
}

TEST(XmlLoad, LocationSnippetStopsAtTagEndLineFeedLengthAndText)
{
    struct Case { std::string text; std::ptrdiff_t where; std::string snippet; };
    const Case cases[] = {
        { "ab>cd", 0, "ab>" },
        { "ab\ncd", 0, "ab" },
        { std::string(150, 'x'), 10, std::string(100, 'x') },
        { std::string("ab\0cd", 5), 0, "ab" },
        { "abc", 1, "bc" },
        { "abc", 3, "" },
        { "abc", 7, "" },
        { "abc", -1, "" },
    };
    for (const Case& c : cases)
    {
        // Pointers outside the text are only compared, never read.
        char* where = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(c.text.data()) + c.where);
        const rapidxml::parse_error error("oops", where);
        EXPECT_EQ(ThrownMessage([&] { ThrowXmlParseError(error, c.text, "p"); }),
                  "Failed to parse file: p\nwith message: \"oops\"\nat location: " + c.snippet)
            << c.text;
    }
    const rapidxml::parse_error nowhere("oops", nullptr);
    EXPECT_EQ(ThrownMessage([&] { ThrowXmlParseError(nowhere, "abc", "p"); }),
              "Failed to parse file: p\nwith message: \"oops\"\nat location: ");
}

TEST(XmlLoad, ByteOrderMarkIsSkippedAndReferencesBecomeUtf8)
{
    auto holder = ParseXmlString("\xEF\xBB\xBF<rootnode a=\"&#xe9;&#10;&lt;\">&#x1F600;&amp;&#233;</rootnode>", false);
    XmlNode* root = holder->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Name(root), "rootnode");
    const XmlAttribute* a = root->first_attribute("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a->value(), a->value_size()), "\xC3\xA9\n<");
    EXPECT_EQ(Value(root), "\xF0\x9F\x98\x80&\xC3\xA9");
}

TEST(XmlLoad, HolderRootSkipsOnlyALeadingDeclaration)
{
    struct Case { const char* text; bool full; const char* rootName; rapidxml::node_type type; };
    const Case cases[] = {
        { "<?xml version=\"1.0\"?><rootnode/>", true, "rootnode", rapidxml::node_element },
        { "<?xml version=\"1.0\"?><rootnode/>", false, "rootnode", rapidxml::node_element },
        { "<!--c--><rootnode/>", true, "", rapidxml::node_comment },
        { "<first/><rootnode/>", false, "first", rapidxml::node_element },
    };
    for (const Case& c : cases)
    {
        auto holder = ParseXmlString(c.text, c.full);
        ASSERT_NE(holder->GetRoot(), nullptr) << c.text;
        EXPECT_EQ(Name(holder->GetRoot()), c.rootName);
        EXPECT_EQ(holder->GetRoot()->type(), c.type);
    }
    EXPECT_EQ(ParseXmlString("", true)->GetRoot(), nullptr);
    EXPECT_EQ(ParseXmlString("  \n ", false)->GetRoot(), nullptr);
    EXPECT_EQ(ParseXmlString("<?xml version=\"1.0\"?>", true)->GetRoot(), nullptr);
}

TEST(XmlLoad, HolderTakesTheTextOver)
{
    std::string text = "<rootnode name=\"kept\"/>";
    XmlDocumentHolder holder(std::move(text), false, "x");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(holder.GetText().substr(0, 9), "<rootnode");
    EXPECT_EQ(std::string(holder.GetRoot()->first_attribute("name")->value()), "kept");
}

TEST(XmlLoad, MalformedDocumentsThrowTheParseError)
{
    const char* cases[] = {
        "<rootnode",
        "<rootnode><a>",
        "<rootnode a=\"x></rootnode>",
        "<rootnode a=></rootnode>",
        "<rootnode a></rootnode>",
        "<rootnode>&#x110000;</rootnode>",
        "<rootnode>&#65</rootnode>",
        "<rootnode>&#xFFFFFFFFFFFFFFFFFFFFFFFF;</rootnode>",
        "<!-- unterminated",
        "<![CDATA[x]]",
        "<?xml version=\"1.0\"",
        "<!DOCTYPE x [ <!ELEMENT x ANY>",
        "plain text",
        "<rootnode/>trailing",
        "<",
        "</",
        "<rootnode></",
        "<rootnode><!-",
        "<rootnode>&",
        "\xEF\xBB",
    };
    for (const char* text : cases)
    {
        for (bool full : { false, true })
        {
            EXPECT_THAT(ThrownMessage([&] { ParseXmlString(text, full); }), StartsWith("Failed to parse file: <string>\n"))
                << text << (full ? " (full)" : " (default)");
        }
    }
}

TEST(XmlLoad, ProcessingInstructionTargetNeedsWhiteSpaceBeforeItsData)
{
    // Without the white space the parser's in-place end of the target overwrites the data's
    // first byte: the instruction would be kept damaged and saved as unreadable text.
    for (const char* text : { "<rootnode><?a>b?></rootnode>", "<?a/b?><rootnode/>", "<rootnode><?a?b?></rootnode>" })
    {
        EXPECT_THAT(ThrownMessage([&] { ParseXmlString(text, true); }),
                    StartsWith("Failed to parse file: <string>\nwith message: \"expected white space after processing "
                               "instruction target\"\nat location: a"))
            << text;
        // Default reading drops processing instructions, so it reads such text as before.
        EXPECT_NE(ParseXmlString(text, false)->GetRoot(), nullptr) << text;
    }
    const std::pair<const char*, const char*> accepted[]
        = { { "<rootnode><?a b?></rootnode>", "b" }, { "<rootnode><?a\tb?></rootnode>", "b" }, { "<rootnode><?a?></rootnode>", "" } };
    for (const auto& [text, value] : accepted)
    {
        auto holder = ParseXmlString(text, true);
        const XmlNode* pi = holder->GetRoot()->first_node();
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(std::string(pi->name(), pi->name_size()), "a");
        EXPECT_EQ(std::string(pi->value(), pi->value_size()), value);
    }
}

TEST(XmlLoad, EveryTruncationOfADocumentLoadsOrThrows)
{
    const std::string document =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE rootnode [ <!ENTITY e \"v\"> ]>\n"
        "<!-- comment -->\n<?pi data?>\n"
        "<rootnode version=\"1.2.3\" name='single &apos;q&apos;'>\n"
        "\t<a title=\"x&amp;y&#233;&#x1F600;\" flag=\"1\"/>\n"
        "\t<b>text &lt;here&gt;<![CDATA[raw <data>]]></b>\n"
        "</rootnode>\n";
    // Under AddressSanitizer this proves no cut-off point makes the parser read past the text.
    for (std::size_t length = 0; length <= document.size(); ++length)
    {
        for (bool full : { false, true })
        {
            try
            {
                ParseXmlString(document.substr(0, length), full);
            }
            catch (const CException& e)
            {
                EXPECT_THAT(e.what(), StartsWith("Failed to parse file: <string>\n"));
            }
        }
    }
    ASSERT_NE(ParseXmlString(document, true)->GetRoot(), nullptr);
}

TEST(XmlLoad, DeepNestingIsRefusedBeforeItCanExhaustTheStack)
{
    auto nested = [](int depth, const std::string& open, const std::string& close) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += open;
        for (int i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    EXPECT_NO_THROW(ParseXmlString(nested(256, "<a x='>'>", "</a>"), true));
    // Self-closing tags, comments and CDATA do not nest.
    EXPECT_NO_THROW(ParseXmlString("<r>" + nested(5000, "<b/><!--<c>--><![CDATA[<d>]]>", "") + "</r>", true));
    for (bool full : { false, true })
    {
        const std::string message = ThrownMessage([&] { ParseXmlString(nested(257, "<a>", "</a>"), full); });
        EXPECT_THAT(message, HasSubstr("with message: \"element nesting too deep\"\nat location: <a>"));
        // Far deeper than any thread's stack would survive.
        EXPECT_THAT(ThrownMessage([&] { ParseXmlString(nested(1000000, "<a>", ""), full); }),
                    HasSubstr("element nesting too deep"));
    }
    TempFolder folder;
    auto document = std::make_unique<XmlDocument>();
    std::string text;
    EXPECT_THAT(ThrownMessage([&] { LoadXmlDocument(folder.Write("deep.xml", nested(300, "<a>", "</a>")), document.get(), text, false); }),
                HasSubstr("element nesting too deep"));
}
