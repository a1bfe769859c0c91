#pragma once
// Loads one description file and finds its "rootnode" element; callers check mLoaded and read
// from mRoot. A missing or rootless file is logged, a malformed one throws CException.

#include "basictools/xml_tools/xml_tools.h"

#include <memory>
#include <string>

namespace Orvessa {

class XMLReader
{
public:
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();

    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool mLoaded = false;
    std::unique_ptr<XmlDocument> mDocument;
    // The document points into this text; both live as long as the reader.
    std::string mText;
    XmlNode* mRoot = nullptr;
};

} // namespace Orvessa
