// The named-parameter text format of patches and --set.

#include "basictools/CException.h"
#include "support/TempFolder.h"
#include "tools/render/ParameterFile.h"

#include <gtest/gtest.h>

using Orvessa::CException;
using Orvessa::RenderTool::ParameterFile;
using Orvessa::RenderTool::SParameterAssignment;

namespace {

std::string ErrorOf(const std::string& text)
{
    try
    {
        ParameterFile::Parse(text, "patch");
    }
    catch (const CException& e)
    {
        return e.what();
    }
    return "(accepted)";
}

TEST(ParameterFile, ReadsAssignmentsSkippingBlankLinesAndComments)
{
    const std::string text = "# a patch\n"
                             "\n"
                             "Synth_Master_Volume=-6\n"
                             "   GUI Visible  =  1   # names may hold spaces\r\n"
                             "\t# indented comment\n"
                             "VCO1_PW = +2.5e-1\n"
                             "Detune=.07";
    const std::vector<SParameterAssignment> assignments = ParameterFile::Parse(text, "patch");
    ASSERT_EQ(assignments.size(), 4u);
    EXPECT_EQ(assignments[0].name, "Synth_Master_Volume");
    EXPECT_EQ(assignments[0].value, -6.0);
    EXPECT_EQ(assignments[0].origin, "patch:3");
    EXPECT_EQ(assignments[1].name, "GUI Visible");
    EXPECT_EQ(assignments[1].value, 1.0);
    EXPECT_EQ(assignments[1].origin, "patch:4");
    EXPECT_EQ(assignments[2].name, "VCO1_PW");
    EXPECT_EQ(assignments[2].value, 0.25);
    EXPECT_EQ(assignments[3].value, 0.07);
    EXPECT_EQ(assignments[3].origin, "patch:7");
    EXPECT_TRUE(ParameterFile::Parse("", "patch").empty());
}

TEST(ParameterFile, RefusesMalformedLinesNamingTheLine)
{
    const struct
    {
        const char* text;
        const char* message;
    } cases[] = {
        { "A=1\nNoEquals\n", "patch:2: expected NAME=VALUE, got \"NoEquals\"" },
        { " = 1", "patch:1: no parameter name" },
        { "A=", "patch:1: the value of A is not a finite number: \"\"" },
        { "A=  # only a comment", "not a finite number" },
        { "A=one", "not a finite number: \"one\"" },
        { "A=1.5x", "not a finite number: \"1.5x\"" },
        { "A=1 2", "not a finite number: \"1 2\"" },
        { "A=inf", "not a finite number" },
        { "A=nan", "not a finite number" },
        { "A=1e999", "not a finite number" },
        { "A=0x10", "not a finite number" },
    };
    for (const auto& test : cases)
    {
        const std::string error = ErrorOf(test.text);
        EXPECT_NE(error.find(test.message), std::string::npos) << test.text << " -> " << error;
    }
}

TEST(ParameterFile, SplitsAtTheFirstEqualsSign)
{
    EXPECT_NE(ErrorOf("A=B=1").find("the value of A is not a finite number: \"B=1\""), std::string::npos);
    const SParameterAssignment one = ParameterFile::ParseAssignment("Panic=1", "--set");
    EXPECT_EQ(one.name, "Panic");
    EXPECT_EQ(one.value, 1.0);
    EXPECT_EQ(one.origin, "--set");
}

TEST(ParameterFile, LoadsAFileAndRefusesAMissingOne)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.Write("p.params", "Mix=1\nBad line\n");
    try
    {
        ParameterFile::Load(path);
        FAIL() << "accepted a malformed line";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find(path + ":2: expected NAME=VALUE"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ParameterFile::Load(folder / "missing.params"), CException);
    EXPECT_THROW(ParameterFile::Load(folder.Path()), CException);
    EXPECT_EQ(ParameterFile::Load(folder.Write("ok.params", "Mix=1\n")).size(), 1u);
}

} // namespace
