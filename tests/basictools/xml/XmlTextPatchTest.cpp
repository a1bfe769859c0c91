#include "basictools/xml_tools/XmlDocumentHolder.h"
#include "basictools/xml_tools/xml_tools.h"

#include "XmlTestSupport.h"

#include <gtest/gtest.h>

using namespace Orvessa;
using XmlTest::ReadFile;
using XmlTest::TempFolder;

TEST(XmlTextPatch, AttributeKeyIsFoundInTheFourSpacings)
{
    constexpr std::size_t npos = std::string_view::npos;
    struct Case { const char* text; const char* key; std::size_t position; };
    const Case cases[] = {
        { "<a title=\"x\"/>", "title", 3 },
        { "<a title= \"x\"/>", "title", 3 },
        { "<a title =\"x\"/>", "title", 3 },
        { "<a title = \"x\"/>", "title", 3 },
        // The spellings are tried in order, not by position.
        { "<a k = \"1\" k=\"2\"/>", "k", 11 },
        // A plain substring search: the end of a longer name matches.
        { "<a subtitle=\"x\"/>", "title", 6 },
        { "<a title='x'/>", "title", npos },
        { "<a title  =\"x\"/>", "title", npos },
        { "", "title", npos },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAttributeKeyInText(c.text, c.key), c.position) << c.text;
}

TEST(XmlTextPatch, AttributeValueFromText)
{
    struct Case { const char* text; const char* key; bool stopAtColon; const char* value; };
    const Case cases[] = {
        { "<x path = \"a:b\"/>", "path", false, "a:b" },
        { "<x path = \"a:b\"/>", "path", true, "a" },
        { "<x path=\"abc", "path", false, "abc" },
        { "<x path=\"\"/>", "path", true, "" },
        { "<x path=\"a\"/>", "", false, "" },
        { "", "path", false, "" },
        { "<x other=\"a\"/>", "path", false, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetAttributeValueFromText(c.text, c.key, c.stopAtColon), c.value) << c.text;
}

TEST(XmlTextPatch, RemoveAttributeAndSplitAtColon)
{
    struct Case { const char* text; const char* key; const char* result; };
    const Case cases[] = {
        { "<a x=\"1\" title=\"t\"/>", "title", "<a x=\"1\" />" },
        { "<a title = \"t\" y=\"2\"/>", "title", "<a  y=\"2\"/>" },
        { "<a title=\"t", "title", "<a " },
        { "<a x=\"1\"/>", "title", "<a x=\"1\"/>" },
        { "", "title", "" },
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        RemoveAttributeFromText(text, c.key);
        EXPECT_EQ(text, c.result) << c.text;
    }

    std::string before = "stale";
    std::string after = "stale";
    SplitAtColon("a:b:c", before, after);
    EXPECT_EQ(before, "a");
    EXPECT_EQ(after, "b:c");
    SplitAtColon(":x", before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "x");
    SplitAtColon("no colon", before, after);
    EXPECT_EQ(before, "");
    EXPECT_EQ(after, "");
}

namespace {

// A GUI file as the printer writes it, with a hand-written comment that must survive edits.
const std::string kGuiFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<rootnode>\n"
    "\t<!-- keep   this -->\n"
    "\t<panel title=\"main\" w=\"100\">\n"
    "\t\t<knob title=\"cutoff\" x=\"1\"/>\n"
    "\t\t<panel title=\"inner\">\n"
    "\t\t\t<knob title=\"reso\" x=\"2\"/>\n"
    "\t\t</panel>\n"
    "\t</panel>\n"
    "\t<label title=\"last\"/>\n"
    "</rootnode>\n";

XmlNode* FindTitled(XmlNode* node, const std::string& title)
{
    for (XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (const XmlAttribute* attribute = child->first_attribute("title"); attribute != nullptr && title == attribute->value())
            return child;
        if (XmlNode* found = FindTitled(child, title))
            return found;
    }
    return nullptr;
}

} // namespace

TEST(XmlTextPatch, SpanCoversTheElementAndItsChildren)
{
    auto holder = ParseXmlString(kGuiFile, false);
    struct Case { const char* title; std::string text; };
    const Case cases[] = {
        { "cutoff", "<knob title=\"cutoff\" x=\"1\"/>" },
        { "inner", "<panel title=\"inner\">\n\t\t\t<knob title=\"reso\" x=\"2\"/>\n\t\t</panel>" },
        { "main", kGuiFile.substr(kGuiFile.find("<panel title=\"main\""), kGuiFile.find("\t<label") - 1 - kGuiFile.find("<panel title=\"main\"")) },
    };
    for (const Case& c : cases)
    {
        std::size_t start = 0;
        std::size_t end = 0;
        ASSERT_TRUE(FindElementSpanInText(kGuiFile, FindTitled(holder->GetRoot(), c.title), 0, start, end)) << c.title;
        EXPECT_EQ(kGuiFile.substr(start, end - start), c.text);
    }
}

TEST(XmlTextPatch, ReplaceElementRewritesOnlyThatElement)
{
    TempFolder folder;
    const std::string path = folder.Write("gui.xml", kGuiFile);
    auto holder = ParseXmlString(kGuiFile, false);
    XmlDocument& document = holder->GetDocument();

    XmlNode* inner = FindTitled(holder->GetRoot(), "inner");
    inner->append_attribute(document.allocate_attribute("h", "5"));
    FindTitled(inner, "reso")->first_attribute("x")->value("3");
    ASSERT_TRUE(ReplaceElementInFile(path, inner));
    // The element is printed on its own, so its inner lines restart at the left margin.
    std::string expected = kGuiFile;
    const std::size_t innerStart = expected.find("<panel title=\"inner\">");
    const std::size_t innerEnd = expected.find("</panel>\n", innerStart) + 9;
    expected.replace(innerStart, innerEnd - innerStart,
                     "<panel title=\"inner\" h=\"5\">\n\t<knob title=\"reso\" x=\"3\"/>\n</panel>\n");
    EXPECT_EQ(ReadFile(path), expected);

    XmlNode* last = FindTitled(holder->GetRoot(), "last");
    last->append_attribute(document.allocate_attribute("text", "caf\xC3\xA9"));
    ASSERT_TRUE(ReplaceElementInFile(path, last));
    expected.replace(expected.find("<label title=\"last\"/>"), 21, "<label title=\"last\" text=\"caf&#xe9;\"/>");
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{ "gui.xml" });
}

TEST(XmlTextPatch, ElementAtTheVeryEndOrBeforeAnotherTag)
{
    TempFolder folder;
    auto holder = ParseXmlString("<rootnode><a title=\"x\"/><b title=\"y\"/></rootnode>", false);
    XmlNode* a = holder->GetRoot()->first_node("a");
    XmlNode* b = holder->GetRoot()->first_node("b");

    // The character after the element is only taken when it is the line break.
    const std::string tight = folder.Write("tight.xml", "<a title=\"x\"/><b title=\"y\"/>");
    ASSERT_TRUE(ReplaceElementInFile(tight, a));
    EXPECT_EQ(ReadFile(tight), "<a title=\"x\"/>\n<b title=\"y\"/>");
    ASSERT_TRUE(ReplaceElementInFile(tight, b));
    EXPECT_EQ(ReadFile(tight), "<a title=\"x\"/>\n<b title=\"y\"/>\n");
}

TEST(XmlTextPatch, UnlocatableElementLeavesTheFileUntouched)
{
    struct Case { const char* file; const char* element; };
    const Case cases[] = {
        // No title to look for.
        { "<a x=\"1\"/>\n", "<a x=\"2\"/>" },
        // The title is not in the file.
        { "<a title=\"x\"/>\n", "<a title=\"y\"/>" },
        // Not self-closing: the first "/>" belongs to the next element.
        { "<a title=\"x\"></a>\n<b/>\n", "<a title=\"x\"/>" },
        // The title matched the end of a longer attribute name of another element.
        { "<c subtitle=\"x\"/>\n<a title=\"x\"/>\n", "<a title=\"x\"/>" },
        // The in-memory children differ from the file's.
        { "<p title=\"p\">\n\t<k title=\"k\"/>\n</p>\n<q title=\"m\"/>\n<r/>\n", "<p title=\"p\"><m title=\"m\"/></p>" },
        // Something other than the closing tag follows the last child.
        { "<p title=\"p\">\n\t<k title=\"k\"/>\n\t<!-- > -->\n</p>\n", "<p title=\"p\"><k title=\"k\"/></p>" },
        // Cut off before the end of the element.
        { "<p title=\"p\">\n\t<k title=\"k\"/>\n", "<p title=\"p\"><k title=\"k\"/></p>" },
        { "<a title=\"x\"", "<a title=\"x\"/>" },
        // An element with text has a child without a title.
        { "<a title=\"x\">text</a>\n", "<a title=\"x\">text</a>" },
    };
    TempFolder folder;
    for (const Case& c : cases)
    {
        const std::string path = folder.Write("f.xml", c.file);
        auto holder = ParseXmlString(c.element, false);
        EXPECT_FALSE(ReplaceElementInFile(path, holder->GetRoot())) << c.file;
        EXPECT_EQ(ReadFile(path), c.file);
    }
    auto holder = ParseXmlString("<a title=\"x\"/>", false);
    EXPECT_FALSE(ReplaceElementInFile(folder.Write("empty.xml", ""), holder->GetRoot()));
    EXPECT_FALSE(ReplaceElementInFile(folder.File("missing.xml"), holder->GetRoot()));
    EXPECT_FALSE(ReplaceElementInFile(folder.Write("n.xml", "<a title=\"x\"/>"), nullptr));
    std::size_t start = 0;
    std::size_t end = 0;
    EXPECT_FALSE(FindElementSpanInText("<a title=\"x\"/>", holder->GetRoot(), 99, start, end));
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{ "empty.xml", "f.xml", "n.xml" }));
}
