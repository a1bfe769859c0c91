#include "basictools/CException.h"
#include "basictools/XMLReader/XMLReader.h"

#include "XmlTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

using namespace Orvessa;
using ::testing::HasSubstr;
using XmlTest::LogRecorder;
using XmlTest::TempFolder;

TEST(XMLReader, LoadsMinimalFileAndFindsRootnodeAfterComments)
{
    TempFolder folder;
    const char* files[] = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode/>\n",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- made by hand -->\n<rootnode a=\"1\"><x/></rootnode>\n",
    };
    for (const char* file : files)
    {
        LogRecorder log;
        XMLReader reader(folder.Write("ok.xml", file));
        EXPECT_TRUE(reader.mLoaded) << file;
        ASSERT_NE(reader.mRoot, nullptr);
        EXPECT_STREQ(reader.mRoot->name(), "rootnode");
        EXPECT_NE(reader.mDocument, nullptr);
        EXPECT_TRUE(log.Lines().empty());
    }
}

TEST(XMLReader, UnusableFilesAreLoggedNotThrown)
{
    TempFolder folder;
    struct Case { std::string path; const char* message; bool hasDocument; };
    const Case cases[] = {
        { folder.File("missing.xml"), " File not found : ", false },
        { folder.Write("empty.xml", ""), " Error on opening XML file : ", true },
        { folder.Write("upper.xml", "<?xml version=\"1.0\"?><RootNode/>"), " Error on opening XML file : ", true },
        { folder.Write("blank.xml", " \n\t"), " Error on opening XML file : ", true },
        { folder.Path().string(), " Error on opening XML file : ", true },
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        XMLReader reader(c.path);
        EXPECT_FALSE(reader.mLoaded) << c.path;
        EXPECT_EQ(reader.mRoot, nullptr);
        EXPECT_EQ(reader.mDocument != nullptr, c.hasDocument);
        ASSERT_EQ(log.Lines().size(), 1u) << c.path;
        const std::string& line = log.Lines().front();
        EXPECT_THAT(line, HasSubstr("| gui "));
        EXPECT_THAT(line, HasSubstr("| error "));
        EXPECT_TRUE(std::regex_search(line, std::regex(" \\| XMLReader:[0-9]+ \\[XMLReader\\] ")));
        EXPECT_THAT(line, HasSubstr(std::string("[XMLReader] ") + c.message + c.path + "\n"));
    }
}

TEST(XMLReader, ParseErrorLeavesTheConstructor)
{
    TempFolder folder;
    const std::string path = folder.Write("bad.xml", "<rootnode><a b=1/></rootnode>");
    try
    {
        XMLReader reader(path);
        FAIL() << "no exception";
    }
    catch (const CException& e)
    {
        EXPECT_THAT(e.what(), HasSubstr("Failed to parse file: " + path + "\nwith message: "));
    }
}
