#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"
#include "wrapperlib/src/Params/UsageStatistics.h"

#include <gtest/gtest.h>

using namespace Orvessa::WrapperLib;
using nlohmann::json;

namespace {

// Clocks the test moves by hand.
struct Clocks
{
    std::chrono::system_clock::time_point mSystem = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    std::chrono::steady_clock::time_point mSteady;

    UsageStatistics Make()
    {
        return UsageStatistics([this] { return mSystem; }, [this] { return mSteady; });
    }
    void Advance(int seconds)
    {
        mSystem += std::chrono::seconds(seconds);
        mSteady += std::chrono::seconds(seconds);
    }
};

} // namespace

TEST(UsageStatistics, EventsBecomeRecordsWithTimeRevisionAndNames)
{
    Clocks clocks;
    UsageStatistics stats = clocks.Make();
    stats.Send("Browser", "Clicked", json { { "path", "/a/b" } }, 1);
    stats.Send("Browser", "Typed", json("bass"), 3);
    stats.Send("Multi", "Convert To Multi", json(), 1);
    const json expected = json::parse(R"({"Events":[
        {"path":"/a/b","ts":1700000000,"rev":1,"Event":"Clicked","Category":"Browser"},
        {"content":"bass","ts":1700000000,"rev":3,"Event":"Typed","Category":"Browser"},
        {"ts":1700000000,"rev":1,"Event":"Convert To Multi","Category":"Multi"}]})");
    EXPECT_EQ(stats.Report(), expected);

    TestSupport::LogCapture log;
    stats.Merge(json { { "Events", "spoilt" } });
    stats.Send("Browser", "Clicked", json { { "path", "p" } }, 1);
    EXPECT_EQ(stats.Report()["Events"], "spoilt");
    ASSERT_EQ(log.Texts("error").size(), 1u);
    EXPECT_EQ(log.Texts("error")[0].rfind(R"(Error while adding stats {"path":"p"} : )", 0), 0u);
    EXPECT_NE(log.Texts("error")[0].find("cannot use push_back() with string"), std::string::npos);
}

TEST(UsageStatistics, EachPresetIsRecordedWithTheTimeItStayedCurrent)
{
    Clocks clocks;
    UsageStatistics stats = clocks.Make();
    stats.RecordPresetUsage({ 72, "First", "Bass" }, false);
    stats.RecordPresetUsage({ 72, "First", "Bass" }, true);
    EXPECT_TRUE(stats.Report().is_null());
    clocks.Advance(42);
    stats.RecordPresetUsage({ 72, "First", "Bass" }, true);
    clocks.Advance(5);
    // Instrument 0 records nothing but restarts the timing.
    stats.RecordPresetUsage({ 0, "Nothing", "" }, true);
    clocks.Advance(7);
    stats.RecordPresetUsage({ 105, "Any", "Pad" }, true);
    const json& events = stats.Report()["Events"];
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], json::parse(R"({"instrument_name":"Tarsyn V","preset_name":"First","type_name":"Bass",
        "time_used_s":"42","ts":1700000042,"rev":2,"Event":"Loaded","Category":"Preset"})"));
    EXPECT_EQ(events[1]["instrument_name"], "");
    EXPECT_EQ(events[1]["time_used_s"], "7");
}

TEST(UsageStatistics, TheSessionIsMergedInAtShutdown)
{
    Clocks clocks;
    UsageStatistics stats = clocks.Make();
    clocks.Advance(3600);
    stats.RecordSessionStatistics({ "Linux Debian", "Some CPU", 2400, 8, 4, 24576 });
    const json& session = stats.Report()["session_data"];
    EXPECT_EQ(session["duration_s"], 3600);
    EXPECT_EQ(session["rev"], 2);
    EXPECT_EQ(session["os"], "Linux Debian");
    EXPECT_EQ(session["is_64"], true);
    EXPECT_EQ(session["cpu_name"], "Some CPU");
    EXPECT_EQ(session["cpu_speed_mhz"], 2400);
    EXPECT_EQ(session["cpu_logical_nb"], 8);
    EXPECT_EQ(session["cpu_physical_nb"], 4);
    EXPECT_EQ(session["ram_mb"], 24576);
    const std::string date = session["Date"];
    EXPECT_EQ(date.size(), 24u) << date;
    EXPECT_EQ(date.find('\n'), std::string::npos);

    const SMachineFacts machine = ReadMachineFacts();
    EXPECT_GT(machine.mLogicalCpus, 0);
    EXPECT_GT(machine.mRamMb, 0);
    EXPECT_EQ(machine.mOs.rfind("Linux", 0), 0u);
}

TEST(UsageStatistics, TheOsComesFromOsRelease)
{
    TestSupport::TempFolder folder;
    EXPECT_EQ(OsDescription(folder.Write("pretty", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n")),
              "Linux Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(OsDescription(folder.Write("plain", "# comment\nNAME=Alpine\nVERSION_ID='3.19'\n")), "Linux Alpine 3.19");
    EXPECT_EQ(OsDescription(folder / "missing"), "Linux");
}

// RFC 7386 Appendix A, each target reached by a first merge into the empty report. The one
// example whose target holds a null cannot be reached that way and is left out.
TEST(UsageStatistics, MergesFollowTheMergePatchExamples)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        { R"({"a":"b"})", R"({"a":"c"})", R"({"a":"c"})" },
        { R"({"a":"b"})", R"({"b":"c"})", R"({"a":"b","b":"c"})" },
        { R"({"a":"b"})", R"({"a":null})", R"({})" },
        { R"({"a":"b","b":"c"})", R"({"a":null})", R"({"b":"c"})" },
        { R"({"a":["b"]})", R"({"a":"c"})", R"({"a":"c"})" },
        { R"({"a":"c"})", R"({"a":["b"]})", R"({"a":["b"]})" },
        { R"({"a":{"b":"c"}})", R"({"a":{"b":"d","c":null}})", R"({"a":{"b":"d"}})" },
        { R"({"a":[{"b":"c"}]})", R"({"a":[1]})", R"({"a":[1]})" },
        { R"(["a","b"])", R"(["c","d"])", R"(["c","d"])" },
        { R"({"a":"b"})", R"(["c"])", R"(["c"])" },
        { R"({"a":"foo"})", R"(null)", R"(null)" },
        { R"({"a":"foo"})", R"("bar")", R"("bar")" },
        { R"([1,2])", R"({"a":"b","c":null})", R"({"a":"b"})" },
        { R"({})", R"({"a":{"bb":{"ccc":null}}})", R"({"a":{"bb":{}}})" },
    };
    for (const auto& [target, patch, result] : cases)
    {
        UsageStatistics stats;
        stats.Merge(json::parse(target));
        ASSERT_EQ(stats.Report(), json::parse(target)) << target;
        stats.Merge(json::parse(patch));
        EXPECT_EQ(stats.Report(), json::parse(result)) << target << " + " << patch;
    }
}
