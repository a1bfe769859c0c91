#include "platform/MtsClient.h"

#include "tests/support/FakeMtsLibrary.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

using namespace Orvessa::Platform;
using TestSupport::FakeMtsLibrary;
using TestSupport::ScopedEnv;
using TestSupport::TempFolder;

namespace {

double Tempered(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

class MtsClientTest : public ::testing::Test
{
protected:
    MtsClientTest() { SetMtsLibraryPath(""); }
    ~MtsClientTest() override { SetMtsLibraryPath(""); }

    ScopedEnv mNoVariable { kMtsLibraryPathVariable, nullptr };
};

} // namespace

TEST_F(MtsClientTest, LoadsTheConfiguredLibraryOnceAndRegistersWhileAlive)
{
    FakeMtsLibrary fake(TARSYN_FAKE_MTS_CLIENT);
    const int before = fake.ClientCount();
    ASSERT_TRUE(SetMtsLibraryPath(TARSYN_FAKE_MTS_CLIENT));
    {
        MtsClient first;
        MtsClient second;
        ASSERT_TRUE(first.IsLoaded()) << first.LoadError();
        EXPECT_TRUE(first.LoadError().empty());
        EXPECT_EQ(fake.ClientCount(), before + 2);
        EXPECT_EQ(MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT).get(),
            MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT).get());

        EXPECT_TRUE(first.HasMaster());
        fake.SetMaster(false);
        EXPECT_FALSE(second.HasMaster());
        EXPECT_TRUE(first.HasTuningTable());
        EXPECT_EQ(first.GetScaleName(), "Quarter-tone C");
    }
    EXPECT_EQ(fake.ClientCount(), before) << "each client deregisters";
}

TEST_F(MtsClientTest, TableEntriesThatAreNoUsableFrequencyPlayInEqualTemperament)
{
    FakeMtsLibrary fake(TARSYN_FAKE_MTS_CLIENT);
    MtsClient client(MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT));
    ASSERT_TRUE(client.IsLoaded());
    struct Case
    {
        int note;
        double hertz;
    };
    const Case cases[] = {
        { 60, Tempered(60) * std::exp2(0.5 / 12.0) }, // tuned
        { 127, Tempered(130) },                        // tuned, above the keyboard
        { 69, 440.0 },
        { 61, Tempered(61) },  // NaN
        { 62, Tempered(62) },  // negative
        { 63, Tempered(63) },  // 0 Hz
        { 64, Tempered(64) },  // 200 kHz
        { 65, Tempered(65) },  // +infinity
        { 66, Tempered(66) },  // -infinity
        { -1, Tempered(-1) },  // no such entry
        { 128, Tempered(128) }, // no such entry
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(client.GetNoteFrequency(c.note, 0), c.hertz) << "note " << c.note;

    EXPECT_TRUE(MtsClient::IsUsableFrequency(100000.0));
    EXPECT_TRUE(MtsClient::IsUsableFrequency(1e-3));
    EXPECT_FALSE(MtsClient::IsUsableFrequency(100000.01));
    EXPECT_FALSE(MtsClient::IsUsableFrequency(0.0));
    EXPECT_FALSE(MtsClient::IsUsableFrequency(std::nan("")));
}

TEST_F(MtsClientTest, MultiChannelTuningUsesTheChannelsTableAndFilter)
{
    FakeMtsLibrary fake(TARSYN_FAKE_MTS_CLIENT);
    MtsClient client(MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT));
    fake.SetMultiChannel(3, true);

    EXPECT_TRUE(client.UsesMultiChannelTuning(3));
    EXPECT_FALSE(client.UsesMultiChannelTuning(4));
    EXPECT_FALSE(client.UsesMultiChannelTuning(16));
    EXPECT_FALSE(client.UsesMultiChannelTuning(-1));

    EXPECT_DOUBLE_EQ(client.GetNoteFrequency(60, 3), Tempered(59));
    EXPECT_DOUBLE_EQ(client.GetNoteFrequency(60, 4), Tempered(60) * std::exp2(0.5 / 12.0));
    EXPECT_DOUBLE_EQ(client.GetNoteFrequency(60, 16), Tempered(60) * std::exp2(0.5 / 12.0));

    // The multi-channel filter drops 71, the plain one 70.
    EXPECT_TRUE(client.ShouldFilterNote(71, 3));
    EXPECT_FALSE(client.ShouldFilterNote(70, 3));
    EXPECT_TRUE(client.ShouldFilterNote(70, 4));
    EXPECT_FALSE(client.ShouldFilterNote(71, 4));
}

TEST_F(MtsClientTest, MissingEntriesReadAsNoMasterEqualTemperamentAndNoFilter)
{
    // Registration and the master query only; then a library with none of the entries at all.
    FakeMtsLibrary partialFake(TARSYN_FAKE_MTS_CLIENT_PARTIAL);
    {
        MtsClient partial(MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT_PARTIAL));
        ASSERT_TRUE(partial.IsLoaded());
        EXPECT_TRUE(partial.HasMaster());
        EXPECT_FALSE(partial.HasTuningTable());
        EXPECT_FALSE(partial.UsesMultiChannelTuning(0));
        EXPECT_DOUBLE_EQ(partial.GetNoteFrequency(60, 0), Tempered(60));
        EXPECT_FALSE(partial.ShouldFilterNote(70, 0));
        EXPECT_EQ(partial.GetScaleName(), "");
    }

    MtsClient bare(MtsClientLibrary::Acquire(TARSYN_FIXTURE_ACCEPT));
    ASSERT_TRUE(bare.IsLoaded());
    EXPECT_FALSE(bare.HasMaster());
    EXPECT_FALSE(bare.HasTuningTable());
    EXPECT_DOUBLE_EQ(bare.GetNoteFrequency(60, 0), Tempered(60));
    EXPECT_FALSE(bare.ShouldFilterNote(70, 0));
}

TEST_F(MtsClientTest, MissingOrBrokenLibraryMeansNoMaster)
{
    TempFolder folder;
    const std::string notALibrary = folder.Write("libMTS.so", "plain text, not a shared object");
    for (const std::string& path : { folder / "missing/libMTS.so", notALibrary, folder.Path() })
    {
        SCOPED_TRACE(path);
        ASSERT_TRUE(SetMtsLibraryPath(path));
        MtsClient client;
        EXPECT_FALSE(client.IsLoaded());
        EXPECT_FALSE(client.LoadError().empty());
        EXPECT_FALSE(client.HasMaster());
        EXPECT_FALSE(client.HasTuningTable());
        EXPECT_DOUBLE_EQ(client.GetNoteFrequency(60, 0), Tempered(60));
        EXPECT_FALSE(client.ShouldFilterNote(70, 0));
    }
    MtsClient none(nullptr);
    EXPECT_FALSE(none.IsLoaded());
    EXPECT_FALSE(none.HasMaster());
}

TEST_F(MtsClientTest, LibraryPathComesFromTheSetterThenTheEnvironmentThenTheDefault)
{
    EXPECT_EQ(MtsLibraryPath(), "/usr/local/lib/libMTS.so");
    {
        ScopedEnv variable(kMtsLibraryPathVariable, "/opt/tuning/libMTS.so");
        EXPECT_EQ(MtsLibraryPath(), "/opt/tuning/libMTS.so");
        EXPECT_TRUE(SetMtsLibraryPath("/srv/libMTS.so"));
        EXPECT_EQ(MtsLibraryPath(), "/srv/libMTS.so");
        EXPECT_FALSE(SetMtsLibraryPath("relative/libMTS.so"));
        EXPECT_EQ(MtsLibraryPath(), "/srv/libMTS.so");
        EXPECT_TRUE(SetMtsLibraryPath(""));
        EXPECT_EQ(MtsLibraryPath(), "/opt/tuning/libMTS.so");
    }
    ScopedEnv relative(kMtsLibraryPathVariable, "libMTS.so");
    EXPECT_EQ(MtsLibraryPath(), "/usr/local/lib/libMTS.so");
}

TEST_F(MtsClientTest, NeverLoadsFromTheWorkingDirectory)
{
    TempFolder folder;
    std::filesystem::copy_file(TARSYN_FAKE_MTS_CLIENT, folder / "libMTS.so");
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    ScopedEnv variable(kMtsLibraryPathVariable, "libMTS.so");

    for (const char* path : { "libMTS.so", "./libMTS.so" })
    {
        std::string error;
        EXPECT_EQ(MtsClientLibrary::Acquire(path, &error), nullptr) << path;
        EXPECT_NE(error.find("relative"), std::string::npos) << error;
        EXPECT_FALSE(SetMtsLibraryPath(path));
    }
    EXPECT_EQ(MtsLibraryPath(), "/usr/local/lib/libMTS.so");
    std::filesystem::current_path(saved);
}
