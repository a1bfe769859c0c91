#include "basictools/XMLReader/XMLReader.h"

#include "basictools/logging/CLog.h"

#include <fstream>

namespace Orvessa {

namespace {

void LogReaderError(int line, const char* what, const std::string& path)
{
    CLog::GetInstance()->LogMessage("gui", CLog::kError, "XMLReader:", line, " [XMLReader] ", what, path);
}

} // namespace

XMLReader::XMLReader(const std::string& path)
{
    if (!std::ifstream(path, std::ios::binary).is_open())
    {
        LogReaderError(__LINE__, " File not found : ", path);
        return;
    }
    mDocument = std::make_unique<XmlDocument>();
    if (LoadXmlDocument(path, mDocument.get(), mText, false))
    {
        mRoot = FindRootNode(mDocument.get());
        mLoaded = mRoot != nullptr;
        if (mLoaded)
            return;
    }
    LogReaderError(__LINE__, " Error on opening XML file : ", path);
}

XMLReader::~XMLReader() = default;

} // namespace Orvessa
