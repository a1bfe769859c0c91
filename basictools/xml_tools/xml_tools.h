#pragma once
// Loading, creating, printing and strictly reading the XML description files of the system,
// plus raw-text patching of single elements for tools that edit those files in place.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace Orvessa {

using XmlDocument = rapidxml::xml_document<char>;
using XmlNode = rapidxml::xml_node<char>;
using XmlAttribute = rapidxml::xml_attribute<char>;

class XmlDocumentHolder;

// Flag bit of PrintXmlNode: no tabs and no line feeds are added.
constexpr int kXmlPrintNoIndenting = 1;

// ---- Reading and loading ---------------------------------------------------------------------

// The whole file as bytes; empty when it cannot be opened, is not a regular file or its size
// is unknown. A short read is logged and leaves the tail zero-filled.
std::string ReadFileToString(const std::string& path);

// Reads `path` into `text` and parses it in place into `document`, which is cleared first.
// False (nothing parsed) for an empty text; a parse error throws CException.
bool LoadXmlDocument(const std::string& path, XmlDocument* document, std::string& text, bool full);

// LoadXmlDocument, then the first top-level element named "rootnode", or null.
XmlNode* LoadXmlDocumentRoot(const std::string& path, XmlDocument* document, std::string& text, bool full);

// Parses `text` (taken over) into a holder; parse errors name the file "<string>".
std::unique_ptr<XmlDocumentHolder> ParseXmlString(std::string text, bool full);

// Turns a parser error into the CException every loader throws: path, message and the text
// at the error's position.
[[noreturn]] void ThrowXmlParseError(const rapidxml::parse_error& error, const std::string& text, const std::string& path);

// Parses `text` in place into `document` (full or default mode); errors as ThrowXmlParseError.
// `text` must stay alive, unmoved and unchanged while the document is used.
void ParseXmlText(XmlDocument& document, std::string& text, bool full, const std::string& path);

// The first top-level element of `document` named exactly "rootnode", or null.
XmlNode* FindRootNode(const XmlDocument* document);

// ---- Creating and writing --------------------------------------------------------------------

// Appends the declaration and an empty "rootnode" element; returns that element.
XmlNode* InitXmlDocument(XmlDocument* document);

// Writes the printed document to `path`, replacing the file only once the whole text is
// written. False when nothing could be written; the old file is then left as it was.
bool SaveXmlDocument(const std::string& path, const XmlDocument* document);

std::string XmlDocumentToString(const XmlDocument* document);

// Copies `source`'s attributes and child elements (not their text) into a new element called
// `name`, appended to `parent` when given. Every name and value is copied into `document`.
XmlNode* CopyElementTree(XmlDocument* document, const char* name, XmlNode* parent, const XmlNode* source);

// ---- Strict readers --------------------------------------------------------------------------

// Throws CException (with the caller's file and line) when `node` is null.
void RequireNode(const XmlNode* node, const char* file, int line, std::string_view name, std::string_view context = {});

// Exactly "1"/"true" or "0"/"false"; anything else throws CException.
bool ParseBoolAttributeValue(std::string_view value, std::string_view nodeName, std::string_view attributeName);
bool GetBoolAttribute(const XmlAttribute* attribute, std::string_view nodeName);

// The value of the first attribute called `name` (the first attribute for an empty name);
// throws CException when there is none.
std::string GetRequiredAttributeString(const XmlNode* node, std::string_view name);

// Splits the required "version" attribute "major.minor.patch"; always returns true.
bool ParseVersionAttribute(const XmlNode* node, int& major, int& minor, int& patch);

std::string GetPredefinedStyleName(const XmlNode* node);

// ---- Raw-text patching -----------------------------------------------------------------------

// Position of `key` written as an attribute (key="..., key= "..., key ="..., key = "...).
std::size_t FindAttributeKeyInText(std::string_view text, std::string_view key);
std::string GetAttributeValueFromText(std::string_view text, std::string_view key, bool stopAtColon);
void RemoveAttributeFromText(std::string& text, std::string_view key);
void SplitAtColon(std::string_view text, std::string& before, std::string& after);

// Finds the text span [start, end) of `element`, recognised by its "title" attribute.
// False, with the outputs unspecified, when the span cannot be located unambiguously.
bool FindElementSpanInText(std::string_view text, const XmlNode* element, std::size_t from, std::size_t& start, std::size_t& end);

// Replaces `element`'s text in the file at `path` with its printed form; the rest of the file
// is kept byte for byte. False, and the file untouched, when that cannot be done.
bool ReplaceElementInFile(const std::string& path, const XmlNode* element);

// ---- Printing --------------------------------------------------------------------------------

// Prints `node` and its subtree; non-ASCII characters, line feeds and NULs become character
// references. Invalid UTF-8 throws utf8-cpp's exceptions.
void PrintXmlNode(std::string& output, const XmlNode* node, int flags, int depth);
void PrintXmlNode(std::ostream& output, const XmlNode* node, int flags, int depth);

} // namespace Orvessa
