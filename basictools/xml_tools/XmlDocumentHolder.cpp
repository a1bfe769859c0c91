#include "basictools/xml_tools/XmlDocumentHolder.h"

namespace Orvessa {

XmlDocumentHolder::XmlDocumentHolder(std::string&& text, bool full, const std::string& path)
    : mDocument(std::make_unique<XmlDocument>())
    , mText(std::move(text))
{
    text.clear();
    ParseXmlText(*mDocument, mText, full, path);
    mRoot = mDocument->first_node();
    if (mRoot != nullptr && mRoot->type() == rapidxml::node_declaration)
        mRoot = mRoot->next_sibling();
}

XmlDocumentHolder::~XmlDocumentHolder() = default;

} // namespace Orvessa
