#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"

#include "XmlTestSupport.h"

#include <gtest/gtest.h>
#include <utf8cpp/utf8.h>

#include <csignal>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvessa;
using XmlTest::ReadFile;
using XmlTest::TempFolder;

namespace {

std::string Print(const XmlNode* node, int flags = 0, int depth = 0)
{
    std::string text;
    PrintXmlNode(text, node, flags, depth);
    std::ostringstream stream;
    PrintXmlNode(stream, node, flags, depth);
    EXPECT_EQ(stream.str(), text) << "string and stream printing differ";
    return text;
}

// An element named "v" holding `value` as its value (no data child).
std::string PrintValue(const std::string& value)
{
    XmlDocument document;
    XmlNode* node = document.allocate_node(rapidxml::node_element, "v", value.data(), 1, value.size());
    return Print(node);
}

std::string PrintAttribute(const std::string& value)
{
    XmlDocument document;
    XmlNode* node = document.allocate_node(rapidxml::node_element, "v");
    node->append_attribute(document.allocate_attribute("a", value.data(), 1, value.size()));
    return Print(node);
}

} // namespace

TEST(XmlPrint, NewDocumentSavesAsDeclarationAndEmptyRoot)
{
    TempFolder folder;
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = InitXmlDocument(document.get());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::string(root->name()), "rootnode");
    EXPECT_EQ(InitXmlDocument(nullptr), nullptr);
    const std::string path = folder.File("new.xml");
    ASSERT_TRUE(SaveXmlDocument(path, document.get()));
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n\n");
    EXPECT_EQ(XmlDocumentToString(document.get()), ReadFile(path));
    EXPECT_FALSE(SaveXmlDocument(folder.File("null.xml"), nullptr));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{ "new.xml" });
}

TEST(XmlPrint, ElementValueAndQuotedAttributeAreEscaped)
{
    XmlDocument document;
    XmlNode* e = document.allocate_node(rapidxml::node_element, "e", "a<b");
    e->append_attribute(document.allocate_attribute("note", "say \"hi\", it's"));
    e->append_attribute(document.allocate_attribute("plain", "it's <ok>"));
    EXPECT_EQ(Print(e), "<e note='say \"hi\", it&apos;s' plain=\"it's &lt;ok&gt;\">a&lt;b</e>\n");
}

TEST(XmlPrint, CharactersAreEscapedToPureAscii)
{
    struct Case { std::string value; std::string element; std::string attribute; };
    const Case cases[] = {
        { "\xC3\xA9", "&#xe9;", "&#xe9;" },
        { "\xF0\x9F\x98\x80", "&#x1f600;", "&#x1f600;" },
        { "\xE0\xA0\x80", "&#x800;", "&#x800;" },
        { "line\nnext", "line&#10;next", "line&#10;next" },
        { "cr\rtab\t", "cr\rtab\t", "cr\rtab\t" },
        { "&", "&amp;", "&amp;" },
        { ">", "&gt;", "&gt;" },
        { "'", "&apos;", "'" },
        { "plain text 123", "plain text 123", "plain text 123" },
        { std::string("nul\0", 4), "nul&#0;", "nul&#0;" },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PrintValue(c.value), "<v>" + c.element + "</v>\n") << c.value;
        EXPECT_EQ(PrintAttribute(c.value), "<v a=\"" + c.attribute + "\"/>\n") << c.value;
    }
    // With a double quote the value is enclosed in apostrophes and the double quote stays.
    EXPECT_EQ(PrintAttribute("\"'"), "<v a='\"&apos;'/>\n");
    EXPECT_EQ(PrintValue("\""), "<v>&quot;</v>\n");
}

TEST(XmlPrint, InvalidUtf8ThrowsTheLibraryErrors)
{
    EXPECT_THROW(PrintValue("ok\xC3"), utf8::not_enough_room);
    EXPECT_THROW(PrintValue("\xE2\x82"), utf8::not_enough_room);
    EXPECT_THROW(PrintValue("\x80"), utf8::invalid_utf8);
    EXPECT_THROW(PrintValue("\xC3x"), utf8::invalid_utf8);
    EXPECT_THROW(PrintValue("\xF4\x90\x80\x80"), utf8::invalid_code_point);
    EXPECT_THROW(PrintAttribute("\xED\xA0\x80"), utf8::invalid_code_point);
}

TEST(XmlPrint, LayoutOfEveryNodeKind)
{
    const std::string source =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<!DOCTYPE rootnode>"
        "<rootnode>"
        "<!-- note -->"
        "<?target some data?>"
        "<a x=\"1\"><b/><c>text</c></a>"
        "<d><![CDATA[raw <x>]]></d>"
        "<e>mixed<f/>tail</e>"
        "</rootnode>";
    auto holder = ParseXmlString(source, true);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<!DOCTYPE rootnode>\n"
        "<rootnode>\n"
        "\t<!-- note -->\n"
        "\t<?target some data?>\n"
        "\t<a x=\"1\">\n"
        "\t\t<b/>\n"
        "\t\t<c>text</c>\n"
        "\t</a>\n"
        "\t<d>\n"
        "\t\t<![CDATA[raw <x>]]>\n"
        "\t</d>\n"
        "\t<e>\n"
        "\t\tmixed\n"
        "\t\t<f/>\n"
        "\t\ttail\n"
        "\t</e>\n"
        "</rootnode>\n"
        "\n";
    EXPECT_EQ(Print(&holder->GetDocument()), expected);
    const XmlNode* a = FindRootNode(&holder->GetDocument())->first_node("a");
    EXPECT_EQ(Print(a, 0, 2), "\t\t<a x=\"1\">\n\t\t\t<b/>\n\t\t\t<c>text</c>\n\t\t</a>\n");
    EXPECT_EQ(Print(a, kXmlPrintNoIndenting, 2), "<a x=\"1\"><b/><c>text</c></a>");
}

TEST(XmlPrint, PrintedDocumentLoadsBackToTheSameTexts)
{
    const std::string values[] = { "caf\xC3\xA9 \xF0\x9F\x98\x80", "two\nlines", "q\"uo'te & <tag>", "" };
    XmlDocument document;
    XmlNode* root = InitXmlDocument(&document);
    for (const std::string& value : values)
    {
        XmlNode* item = document.allocate_node(rapidxml::node_element, "item", value.c_str());
        item->append_attribute(document.allocate_attribute("text", value.c_str()));
        root->append_node(item);
    }
    const std::string printed = XmlDocumentToString(&document);
    for (unsigned char c : printed)
        EXPECT_LT(c, 0x80u);
    auto reloaded = ParseXmlString(printed, true);
    const XmlNode* item = reloaded->GetRoot()->first_node("item");
    for (const std::string& value : values)
    {
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(std::string(item->first_attribute("text")->value()), value);
        EXPECT_EQ(std::string(item->value()), value);
        item = item->next_sibling("item");
    }
}

TEST(XmlPrint, ReadNulReferenceSavesBackReadable)
{
    // The reader turns "&#0;" into a NUL inside a value; written raw, it would end the saved file.
    for (bool full : { false, true })
    {
        auto holder = ParseXmlString("<rootnode a=\"x&#0;y\">t&#0;u</rootnode>", full);
        auto reloaded = ParseXmlString(XmlDocumentToString(&holder->GetDocument()), full);
        const XmlNode* root = reloaded->GetRoot();
        ASSERT_NE(root, nullptr);
        const XmlAttribute* a = root->first_attribute("a");
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::string(a->value(), a->value_size()), std::string("x\0y", 3));
        EXPECT_EQ(std::string(root->value(), root->value_size()), std::string("t\0u", 3));
    }
}

TEST(XmlPrint, FailedSaveLeavesTheOldFileWhole)
{
    TempFolder folder;
    const std::string path = folder.Write("keep.xml", "old content");
    XmlDocument document;
    XmlNode* root = InitXmlDocument(&document);
    root->append_node(document.allocate_node(rapidxml::node_element, "a", "fine"));
    root->append_node(document.allocate_node(rapidxml::node_element, "b", "broken \xC3"));
    EXPECT_THROW(SaveXmlDocument(path, &document), utf8::not_enough_room);
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{ "keep.xml" });

    root->last_node()->value("fixed");
    EXPECT_FALSE(SaveXmlDocument(folder.File("no/such/folder.xml"), &document));
    EXPECT_FALSE(SaveXmlDocument(folder.Path().string(), &document));
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{ "keep.xml" });
}

TEST(XmlPrint, WriteErrorIsReportedAsFailure)
{
    TempFolder folder;
    const std::string path = folder.Write("big.xml", "old content");
    XmlDocument document;
    XmlNode* root = InitXmlDocument(&document);
    root->value(document.allocate_string(std::string(100000, 'x').c_str()));

    // A file size limit makes the write fail part way, as a full disk would.
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved100k = SaveXmlDocument(path, &document);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved100k);
    EXPECT_EQ(ReadFile(path), "old content");
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{ "big.xml" });
    EXPECT_TRUE(SaveXmlDocument(path, &document));
    EXPECT_EQ(ReadFile(path).size(), 100000u + 62u);
}

TEST(XmlPrint, SaveKeepsModeAndWritesThroughSymbolicLinks)
{
    TempFolder folder;
    const std::string path = folder.Write("mode.xml", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = folder.File("link.xml");
    ASSERT_EQ(::symlink("mode.xml", link.c_str()), 0);
    XmlDocument document;
    InitXmlDocument(&document);
    ASSERT_TRUE(SaveXmlDocument(link, &document));
    struct stat info {};
    ASSERT_EQ(::lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFile(path), XmlDocumentToString(&document));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{ "link.xml", "mode.xml" }));
}

TEST(XmlPrint, CopiedTreeOwnsItsNamesAndSkipsText)
{
    XmlDocument target;
    XmlNode* root = InitXmlDocument(&target);
    {
        auto source = ParseXmlString(
            "<rootnode><panel title=\"p\" w=\"10\">caption<knob title=\"k\"><!--c--><led/></knob>tail</panel></rootnode>", true);
        XmlNode* copy = CopyElementTree(&target, "copied", root, source->GetRoot()->first_node("panel"));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->parent(), root);
    }
    // The source document and its text are gone; the copy must not point into them.
    EXPECT_EQ(Print(root),
              "<rootnode>\n"
              "\t<copied title=\"p\" w=\"10\">\n"
              "\t\t<knob title=\"k\">\n"
              "\t\t\t<led/>\n"
              "\t\t</knob>\n"
              "\t</copied>\n"
              "</rootnode>\n");
    XmlNode* loose = CopyElementTree(&target, "loose", nullptr, nullptr);
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->parent(), nullptr);
    EXPECT_EQ(Print(loose), "<loose/>\n");
    EXPECT_EQ(CopyElementTree(nullptr, "x", nullptr, root), nullptr);
}
