#pragma once
// A parsed XML document together with the text it was parsed from in place; the two live and
// die together, so the holder can neither be copied nor moved.

#include "basictools/xml_tools/xml_tools.h"

#include <string>

namespace Orvessa {

class XmlDocumentHolder
{
public:
    // Takes `text` over and parses it (full or default mode); `path` only names the text in
    // parse errors, which throw CException.
    XmlDocumentHolder(std::string&& text, bool full, const std::string& path);
    ~XmlDocumentHolder();

    XmlDocumentHolder(const XmlDocumentHolder&) = delete;
    XmlDocumentHolder& operator=(const XmlDocumentHolder&) = delete;

    XmlDocument& GetDocument() { return *mDocument; }
    const XmlDocument& GetDocument() const { return *mDocument; }
    const std::string& GetText() const { return mText; }
    // The first top-level node, or the one after it when the first is the declaration;
    // null for a text without nodes.
    XmlNode* GetRoot() const { return mRoot; }

private:
    std::unique_ptr<XmlDocument> mDocument;
    std::string mText;
    XmlNode* mRoot = nullptr;
};

} // namespace Orvessa
