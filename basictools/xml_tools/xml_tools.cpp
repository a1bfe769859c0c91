#include "basictools/xml_tools/xml_tools.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/system/AtomicFile.h"
#include "basictools/xml_tools/XMLUtils.h"
#include "basictools/xml_tools/XmlDocumentHolder.h"

#include <utf8cpp/utf8.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>

#include <sys/stat.h>

namespace Orvessa {

namespace {

constexpr const char* kRootNodeName = "rootnode";
constexpr std::size_t kMaxSnippetLength = 100;

// The parser recurses once per nesting level; no file may take it deeper than this, whatever
// thread's stack it runs on. Real description files nest a few dozen levels.
constexpr int kMaxElementDepth = 256;

std::string_view NameOf(const XmlNode* node)
{
    return { node->name(), node->name_size() };
}

std::string_view NameOf(const XmlAttribute* attribute)
{
    return { attribute->name(), attribute->name_size() };
}

std::string_view ValueOf(const XmlAttribute* attribute)
{
    return { attribute->value(), attribute->value_size() };
}

bool StartsWith(const char* text, std::string_view prefix)
{
    // Compares one byte at a time so the terminator stops it before the buffer ends.
    for (char c : prefix)
    {
        if (*text++ != c)
            return false;
    }
    return true;
}

// Skips to just after `terminator`, or to the buffer's end.
const char* SkipPast(const char* p, std::string_view terminator)
{
    while (*p != '\0' && !StartsWith(p, terminator))
        ++p;
    return *p == '\0' ? p : p + terminator.size();
}

// Finds the start tag that would take the parser past kMaxElementDepth, or null. It follows
// the parser's own rules for comments, CDATA, processing instructions and document types, and
// over-counts rather than under-counts on text the parser would reject anyway.
const char* FindTooDeepElement(const char* text)
{
    int depth = 0;
    const char* p = text;
    while (*p != '\0')
    {
        if (*p != '<')
        {
            ++p;
            continue;
        }
        const char* tag = p++;
        if (*p == '/')
        {
            depth = std::max(0, depth - 1);
            p = SkipPast(p, ">");
        }
        else if (StartsWith(p, "!--"))
            p = SkipPast(p + 3, "-->");
        else if (StartsWith(p, "![CDATA["))
            p = SkipPast(p + 8, "]]>");
        else if (*p == '?')
            p = SkipPast(p + 1, "?>");
        else if (*p == '!')
        {
            int brackets = 0;
            while (*p != '\0' && (*p != '>' || brackets > 0))
            {
                if (*p == '[')
                    ++brackets;
                else if (*p == ']')
                    --brackets;
                ++p;
            }
        }
        else
        {
            char quote = '\0';
            while (*p != '\0' && (quote != '\0' || *p != '>'))
            {
                if (quote != '\0')
                {
                    if (*p == quote)
                        quote = '\0';
                }
                else if (*p == '"' || *p == '\'')
                    quote = *p;
                ++p;
            }
            if (*p == '\0')
                break;
            if (p[-1] != '/' && ++depth > kMaxElementDepth)
                return tag;
            ++p;
        }
    }
    return nullptr;
}

// The parser ends a processing instruction's target in place with a NUL, which lands on the
// first byte of its data when no white space separates the two (as XML requires): that data is
// damaged, and printing it would write the NUL. Returns such an instruction, or null.
const XmlNode* FindDamagedInstruction(const XmlNode* node)
{
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() == rapidxml::node_pi && child->value_size() > 0 && child->value()[0] == '\0')
            return child;
        if (const XmlNode* found = FindDamagedInstruction(child))
            return found;
    }
    return nullptr;
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

const char* CopyText(XmlDocument& document, const char* text, std::size_t size)
{
    char* copy = document.allocate_string(nullptr, size + 1);
    if (size > 0)
        std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

XmlNode* CopyTree(XmlDocument& document, const char* name, std::size_t nameSize, XmlNode* parent, const XmlNode* source)
{
    XmlNode* copy = document.allocate_node(rapidxml::node_element);
    copy->name(CopyText(document, name, nameSize), nameSize);
    if (parent != nullptr)
        parent->append_node(copy);
    if (source == nullptr)
        return copy;
    for (const XmlAttribute* attribute = source->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
    {
        XmlAttribute* attributeCopy = document.allocate_attribute();
        attributeCopy->name(CopyText(document, attribute->name(), attribute->name_size()), attribute->name_size());
        attributeCopy->value(CopyText(document, attribute->value(), attribute->value_size()), attribute->value_size());
        copy->append_attribute(attributeCopy);
    }
    for (const XmlNode* child = source->first_node(); child != nullptr; child = child->next_sibling())
    {
        // Text, CDATA and comments have no name; as elements they would print as "</>" and
        // make the saved file unreadable.
        if (child->name_size() == 0)
            continue;
        CopyTree(document, child->name(), child->name_size(), copy, child);
    }
    return copy;
}

// ---- Printing -----------------------------------------------------------------------------

class StringSink
{
public:
    explicit StringSink(std::string& output) : mOutput(output) {}
    void Write(std::string_view text) { mOutput.append(text); }
    void Put(char c) { mOutput.push_back(c); }

private:
    std::string& mOutput;
};

class StreamSink
{
public:
    explicit StreamSink(std::ostream& output) : mOutput(output) {}
    void Write(std::string_view text) { mOutput.write(text.data(), static_cast<std::streamsize>(text.size())); }
    void Put(char c) { mOutput.put(c); }

private:
    std::ostream& mOutput;
};

template <typename Sink>
class Printer
{
public:
    Printer(Sink& sink, int flags) : mSink(sink), mIndenting((flags & kXmlPrintNoIndenting) == 0) {}

    void Print(const XmlNode* node, int depth)
    {
        switch (node->type())
        {
        case rapidxml::node_document:
            for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling())
                Print(child, depth);
            break;
        case rapidxml::node_element:
            PrintElement(node, depth);
            break;
        case rapidxml::node_data:
            Indent(depth);
            Escaped({ node->value(), node->value_size() }, '\0');
            break;
        case rapidxml::node_cdata:
            Indent(depth);
            mSink.Write("<![CDATA[");
            mSink.Write({ node->value(), node->value_size() });
            mSink.Write("]]>");
            break;
        case rapidxml::node_comment:
            Indent(depth);
            mSink.Write("<!--");
            mSink.Write({ node->value(), node->value_size() });
            mSink.Write("-->");
            break;
        case rapidxml::node_declaration:
            Indent(depth);
            mSink.Write("<?xml");
            PrintAttributes(node);
            mSink.Write("?>");
            break;
        case rapidxml::node_doctype:
            Indent(depth);
            mSink.Write("<!DOCTYPE ");
            mSink.Write({ node->value(), node->value_size() });
            mSink.Put('>');
            break;
        case rapidxml::node_pi:
            Indent(depth);
            mSink.Write("<?");
            mSink.Write(NameOf(node));
            mSink.Put(' ');
            mSink.Write({ node->value(), node->value_size() });
            mSink.Write("?>");
            break;
        }
        if (mIndenting)
            mSink.Put('\n');
    }

private:
    void Indent(int depth)
    {
        if (!mIndenting)
            return;
        for (int i = 0; i < depth; ++i)
            mSink.Put('\t');
    }

    void PrintElement(const XmlNode* node, int depth)
    {
        Indent(depth);
        mSink.Put('<');
        mSink.Write(NameOf(node));
        PrintAttributes(node);
        const XmlNode* firstChild = node->first_node();
        if (node->value_size() == 0 && firstChild == nullptr)
        {
            mSink.Write("/>");
            return;
        }
        mSink.Put('>');
        if (firstChild == nullptr)
            Escaped({ node->value(), node->value_size() }, '\0');
        else if (firstChild->next_sibling() == nullptr && firstChild->type() == rapidxml::node_data)
            Escaped({ firstChild->value(), firstChild->value_size() }, '\0');
        else
        {
            if (mIndenting)
                mSink.Put('\n');
            for (const XmlNode* child = firstChild; child != nullptr; child = child->next_sibling())
                Print(child, depth + 1);
            Indent(depth);
        }
        mSink.Write("</");
        mSink.Write(NameOf(node));
        mSink.Put('>');
    }

    void PrintAttributes(const XmlNode* node)
    {
        for (const XmlAttribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
        {
            const std::string_view value = ValueOf(attribute);
            mSink.Put(' ');
            mSink.Write(NameOf(attribute));
            mSink.Put('=');
            const bool hasDoubleQuote = value.find('"') != std::string_view::npos;
            const char enclosing = hasDoubleQuote ? '\'' : '"';
            mSink.Put(enclosing);
            Escaped(value, hasDoubleQuote ? '"' : '\'');
            mSink.Put(enclosing);
        }
    }

    // `copied` is the one quote character written as is; '\0' exempts none.
    void Escaped(std::string_view text, char copied)
    {
        const char* p = text.data();
        const char* const end = p + text.size();
        while (p < end)
        {
            const char c = *p;
            if (static_cast<unsigned char>(c) >= 0x80)
            {
                const uint32_t codePoint = utf8::next(p, end);
                char digits[8];
                const auto result = std::to_chars(digits, digits + sizeof(digits), codePoint, 16);
                mSink.Write("&#x");
                mSink.Write({ digits, static_cast<std::size_t>(result.ptr - digits) });
                mSink.Put(';');
                continue;
            }
            ++p;
            if (c == copied && c != '\0')
            {
                mSink.Put(c);
                continue;
            }
            switch (c)
            {
            case '<': mSink.Write("&lt;"); break;
            case '>': mSink.Write("&gt;"); break;
            case '&': mSink.Write("&amp;"); break;
            case '\'': mSink.Write("&apos;"); break;
            case '"': mSink.Write("&quot;"); break;
            case '\n': mSink.Write("&#10;"); break;
            // The reader makes "&#0;" a NUL inside a value; written raw it would end the text there.
            case '\0': mSink.Write("&#0;"); break;
            default: mSink.Put(c); break;
            }
        }
    }

    Sink& mSink;
    const bool mIndenting;
};

// True when `span` is exactly one complete element with `element`'s name and title.
bool SpanHoldsElement(std::string_view span, const XmlNode* element, std::string_view title)
{
    std::string text(span);
    if (FindTooDeepElement(text.c_str()) != nullptr)
        return false;
    auto document = std::make_unique<XmlDocument>();
    try
    {
        document->parse<rapidxml::parse_validate_closing_tags>(text.data());
    }
    catch (const rapidxml::parse_error&)
    {
        return false;
    }
    const XmlNode* found = document->first_node();
    if (found == nullptr || found->next_sibling() != nullptr || found->type() != rapidxml::node_element
        || NameOf(found) != NameOf(element))
        return false;
    const XmlAttribute* foundTitle = found->first_attribute("title");
    return foundTitle != nullptr && ValueOf(foundTitle) == title;
}

// The text steps of the span search, without the final check.
bool LocateElementSpan(std::string_view text, const XmlNode* element, std::size_t from, std::size_t& start, std::size_t& end)
{
    const XmlAttribute* title = element->first_attribute("title");
    if (title == nullptr || from > text.size())
        return false;
    std::string pattern = "title=\"";
    pattern.append(ValueOf(title)).push_back('"');
    const std::size_t found = text.find(pattern, from);
    if (found == std::string_view::npos)
        return false;
    const std::size_t open = text.rfind('<', found);
    if (open == std::string_view::npos)
        return false;
    start = open;
    // The parser keeps no valid last child for a node without children.
    if (element->first_node() != nullptr)
    {
        const XmlNode* lastChild = element->last_node();
        std::size_t childStart = 0;
        std::size_t childEnd = 0;
        if (!LocateElementSpan(text, lastChild, start + 1, childStart, childEnd))
            return false;
        const std::size_t close = text.find('>', childEnd);
        if (close == std::string_view::npos)
            return false;
        end = close + 1;
    }
    else
    {
        const std::size_t close = text.find("/>", start + 1);
        if (close == std::string_view::npos)
            return false;
        end = close + 2;
    }
    return true;
}

} // namespace

// ---- Reading and loading ----------------------------------------------------------------------

std::string ReadFileToString(const std::string& path)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file)
        return {};
    // A folder opens on this system and reports an absurd size; only plain files are read.
    struct stat info {};
    if (::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return {};
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size == 0)
        return text;
    const std::size_t read = std::fread(text.data(), 1, text.size(), file.get());
    if (read < text.size())
    {
        if (std::feof(file.get()))
            CLog::GetInstance()->LogMessage("description", CLog::kError, "Unexpected end of file while reading: ", path);
        else
            CLog::GetInstance()->LogMessage("description", CLog::kError, "Error reading: ", path);
    }
    return text;
}

bool LoadXmlDocument(const std::string& path, XmlDocument* document, std::string& text, bool full)
{
    // The old nodes point into the text about to be replaced; drop them first.
    if (document != nullptr)
        document->clear();
    text = ReadFileToString(path);
    if (text.empty() || document == nullptr)
        return false;
    ParseXmlText(*document, text, full, path);
    return true;
}

XmlNode* LoadXmlDocumentRoot(const std::string& path, XmlDocument* document, std::string& text, bool full)
{
    if (!LoadXmlDocument(path, document, text, full))
        return nullptr;
    return FindRootNode(document);
}

std::unique_ptr<XmlDocumentHolder> ParseXmlString(std::string text, bool full)
{
    return std::make_unique<XmlDocumentHolder>(std::move(text), full, "<string>");
}

void ThrowXmlParseError(const rapidxml::parse_error& error, const std::string& text, const std::string& path)
{
    std::string snippet;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* const where = error.where<char>();
    if (where != nullptr && std::less_equal<const char*>()(begin, where) && std::less<const char*>()(where, end))
    {
        for (const char* p = where; p < end && *p != '\0' && *p != '\n' && snippet.size() < kMaxSnippetLength; ++p)
        {
            snippet.push_back(*p);
            if (*p == '>')
                break;
        }
    }
    ORV_THROW("Failed to parse file: " + path + "\nwith message: \"" + error.what() + "\"\nat location: " + snippet);
}

void ParseXmlText(XmlDocument& document, std::string& text, bool full, const std::string& path)
{
    try
    {
        if (const char* tooDeep = FindTooDeepElement(text.c_str()))
            throw rapidxml::parse_error("element nesting too deep", const_cast<char*>(tooDeep));
        // std::string keeps a terminator after its last byte, which is all the parser needs.
        if (full)
        {
            document.parse<rapidxml::parse_full>(text.data());
            if (const XmlNode* damaged = FindDamagedInstruction(&document))
            {
                char* const where = damaged->name();
                document.clear();
                throw rapidxml::parse_error("expected white space after processing instruction target", where);
            }
        }
        else
            document.parse<rapidxml::parse_default>(text.data());
    }
    catch (const rapidxml::parse_error& error)
    {
        ThrowXmlParseError(error, text, path);
    }
}

XmlNode* FindRootNode(const XmlDocument* document)
{
    if (document == nullptr)
        return nullptr;
    for (XmlNode* node = document->first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() == rapidxml::node_element && NameOf(node) == kRootNodeName)
            return node;
    }
    return nullptr;
}

// ---- Creating and writing ---------------------------------------------------------------------

XmlNode* InitXmlDocument(XmlDocument* document)
{
    if (document == nullptr)
        return nullptr;
    XmlNode* declaration = document->allocate_node(rapidxml::node_declaration);
    declaration->append_attribute(document->allocate_attribute("version", "1.0"));
    declaration->append_attribute(document->allocate_attribute("encoding", "utf-8"));
    document->append_node(declaration);
    XmlNode* root = document->allocate_node(rapidxml::node_element, kRootNodeName);
    document->append_node(root);
    return root;
}

bool SaveXmlDocument(const std::string& path, const XmlDocument* document)
{
    if (document == nullptr)
        return false;
    // Printing can fail on bad UTF-8; it happens before the file is touched.
    const std::string text = XmlDocumentToString(document);
    return WriteFileAtomically(path, text);
}

std::string XmlDocumentToString(const XmlDocument* document)
{
    std::string text;
    if (document != nullptr)
        PrintXmlNode(text, document, 0, 0);
    return text;
}

XmlNode* CopyElementTree(XmlDocument* document, const char* name, XmlNode* parent, const XmlNode* source)
{
    if (document == nullptr)
        return nullptr;
    if (name == nullptr)
        name = "";
    return CopyTree(*document, name, std::strlen(name), parent, source);
}

// ---- Strict readers ---------------------------------------------------------------------------

void RequireNode(const XmlNode* node, const char* file, int line, std::string_view name, std::string_view context)
{
    if (node != nullptr)
        return;
    std::string message;
    if (!context.empty())
        message.append(context).append(": ");
    message.append("Node (").append(name).append(") required not defined ");
    throw CException(message, file, line);
}

bool ParseBoolAttributeValue(std::string_view value, std::string_view nodeName, std::string_view attributeName)
{
    if (value == "1" || value == "true")
        return true;
    if (value == "0" || value == "false")
        return false;
    ORV_THROW("Invalid argument for attribute " + std::string(attributeName) + " in node " + std::string(nodeName)
              + ": required one of 0, false, 1, true instead of : " + std::string(value));
}

bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName)
{
    if (attribute == nullptr)
        ORV_THROW("Attribute empty for node " + std::string(nodeName));
    return ParseBoolAttributeValue(ValueOf(attribute), nodeName, NameOf(attribute));
}

std::string GetRequiredAttributeString(const XmlNode* node, std::string_view name)
{
    XmlAttribute* attribute = nullptr;
    if (node != nullptr)
        attribute = name.empty() ? node->first_attribute() : node->first_attribute(name.data(), name.size());
    XMLUtils::GetRequiredAttribute(attribute, __FILE__, __LINE__, name);
    return std::string(ValueOf(attribute));
}

bool ParseVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch)
{
    std::string version = GetRequiredAttributeString(node, "version");
    version.resize(std::min(version.size(), version.find('\0')));
    const std::size_t firstDot = version.find('.');
    if (firstDot == std::string::npos)
        ORV_THROW("Version without . : " + version);
    const std::size_t secondDot = version.find('.', firstDot + 1);
    if (secondDot == std::string::npos)
        ORV_THROW("Version without 2 . : " + version);
    major = std::stoi(version.substr(0, firstDot));
    minor = std::stoi(version.substr(firstDot + 1));
    patch = std::stoi(version.substr(secondDot + 1));
    return true;
}

std::string GetPredefinedStyleName(const XmlNode* node)
{
    if (node == nullptr)
        return {};
    const XmlAttribute* attribute = NameOf(node) == "predefined-style" ? node->first_attribute("title")
                                                                        : node->first_attribute("predefined-style");
    return attribute == nullptr ? std::string() : std::string(ValueOf(attribute));
}

// ---- Raw-text patching ------------------------------------------------------------------------

std::size_t FindAttributeKeyInText(std::string_view text, std::string_view key)
{
    static constexpr std::string_view kSeparators[] = { "=\"", "= \"", " =\"", " = \"" };
    for (std::string_view separator : kSeparators)
    {
        std::string pattern(key);
        pattern.append(separator);
        const std::size_t found = text.find(pattern);
        if (found != std::string_view::npos)
            return found;
    }
    return std::string_view::npos;
}

std::string GetAttributeValueFromText(std::string_view text, std::string_view key, bool stopAtColon)
{
    if (text.empty() || key.empty())
        return {};
    const std::size_t keyPosition = FindAttributeKeyInText(text, key);
    if (keyPosition == std::string_view::npos)
        return {};
    const std::size_t open = text.find('"', keyPosition);
    if (open == std::string_view::npos)
        return {};
    std::string_view value = text.substr(open + 1);
    value = value.substr(0, value.find('"'));
    if (stopAtColon)
        value = value.substr(0, value.find(':'));
    return std::string(value);
}

void RemoveAttributeFromText(std::string& text, std::string_view key)
{
    if (text.empty())
        return;
    const std::size_t keyPosition = FindAttributeKeyInText(text, key);
    if (keyPosition == std::string::npos)
        return;
    const std::size_t open = text.find('"', keyPosition);
    const std::size_t close = open == std::string::npos ? std::string::npos : text.find('"', open + 1);
    if (close == std::string::npos)
        text.erase(keyPosition);
    else
        text.erase(keyPosition, close + 1 - keyPosition);
}

void SplitAtColon(std::string_view text, std::string& before, std::string& after)
{
    before.clear();
    after.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return;
    before = text.substr(0, colon);
    after = text.substr(colon + 1);
}

bool FindElementSpanInText(std::string_view text, const XmlNode* element, std::size_t from, std::size_t& start, std::size_t& end)
{
    if (element == nullptr || !LocateElementSpan(text, element, from, start, end))
        return false;
    // The text search can stray into a neighbouring element (a title the file does not hold,
    // a closing '>' or "/>" of another tag); replacing such a span would destroy other elements.
    return SpanHoldsElement(text.substr(start, end - start), element, ValueOf(element->first_attribute("title")));
}

bool ReplaceElementInFile(const std::string& path, const XmlNode* element)
{
    if (element == nullptr)
        return false;
    std::string text = ReadFileToString(path);
    if (text.empty())
        return false;
    std::size_t start = 0;
    std::size_t end = 0;
    if (!FindElementSpanInText(text, element, 0, start, end))
        return false;
    std::string printed;
    PrintXmlNode(printed, element, 0, 0);
    // The printed element brings its own line feed and takes the place of the one after the
    // element; any other character there belongs to the file and stays.
    const std::size_t length = end - start + (end < text.size() && text[end] == '\n' ? 1 : 0);
    text.replace(start, length, printed);
    return WriteFileAtomically(path, text);
}

// ---- Printing ---------------------------------------------------------------------------------

void PrintXmlNode(std::string& output, const XmlNode* node, int flags, int depth)
{
    if (node == nullptr)
        return;
    StringSink sink(output);
    Printer<StringSink>(sink, flags).Print(node, depth);
}

void PrintXmlNode(std::ostream& output, const XmlNode* node, int flags, int depth)
{
    if (node == nullptr)
        return;
    StreamSink sink(output);
    Printer<StreamSink>(sink, flags).Print(node, depth);
}

} // namespace Orvessa
