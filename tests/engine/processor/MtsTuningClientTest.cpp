// The engine's microtuning client over the stand-in tuning library: the master poll, the note
// filter's conditions, retuning in semitones (and what the gliders make of it), and the
// fallback to equal temperament without a library.

#include "engine/processor/MtsTuningClient.h"

#include "engine/Glider.h"
#include "engine/framework/SmootherSRL.h"
#include "engine/voices/VoiceIndexSet.h"
#include "support/AllocationCounter.h"
#include "support/ModuleHarness.h"
#include "tests/support/FakeMtsLibrary.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using Orvessa::Platform::MtsClientLibrary;
using Orvessa::Processor::IMtsClient;
using Orvessa::Processor::MtsTuningClient;
using TestSupport::FakeMtsLibrary;

namespace {

class MtsTuningClientTest : public ::testing::Test
{
protected:
    FakeMtsLibrary fake { TARSYN_FAKE_MTS_CLIENT };
    MtsTuningClient client { MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT) };
};

} // namespace

TEST_F(MtsTuningClientTest, RetuningIsTheTablesOffsetInSemitones)
{
    EXPECT_NEAR(client.GetRetuning(60, 0), 0.5, 1e-12);
    EXPECT_NEAR(client.GetRetuning(127, 0), 3.0, 1e-12);
    // Entries that are no frequency (NaN, negative, 0, 200 kHz, infinities) and notes outside
    // the table are not retuned.
    for (int32_t note : { 69, 61, 62, 63, 64, 65, 66, -1, 128 })
        EXPECT_EQ(client.GetRetuning(note, 0), 0.0) << "note " << note;

    fake.SetMultiChannel(2, true);
    EXPECT_NEAR(client.GetRetuning(60, 2), -1.0, 1e-12) << "channel 2 has a table of its own";
    EXPECT_NEAR(client.GetRetuning(60, 1), 0.5, 1e-12);
}

TEST_F(MtsTuningClientTest, NotesAreFilteredOnlyWhileAMasterIsPresent)
{
    EXPECT_TRUE(client.HasMaster());
    EXPECT_TRUE(client.ShouldFilterNote(70, 0));
    EXPECT_TRUE(client.ShouldFilterNote(70 + 128, 0)) << "the note is taken modulo 128";
    EXPECT_FALSE(client.ShouldFilterNote(71, 0));
    fake.SetMultiChannel(5, true);
    EXPECT_TRUE(client.ShouldFilterNote(71, 5));

    fake.SetMaster(false);
    EXPECT_FALSE(client.HasMaster());
    EXPECT_FALSE(client.ShouldFilterNote(70, 0));
    EXPECT_FALSE(client.ShouldFilterNote(71, 5));
    EXPECT_NEAR(client.GetRetuning(60, 0), 0.5, 1e-12) << "the table is read without a master";

    // A library without a tuning table filters nothing, master or not.
    FakeMtsLibrary partialFake(TARSYN_FAKE_MTS_CLIENT_PARTIAL);
    MtsTuningClient partial(MtsClientLibrary::Acquire(TARSYN_FAKE_MTS_CLIENT_PARTIAL));
    EXPECT_TRUE(partial.HasMaster());
    EXPECT_FALSE(partial.ShouldFilterNote(70, 0));
    EXPECT_EQ(partial.GetRetuning(60, 0), 0.0);
}

TEST_F(MtsTuningClientTest, GlidersFollowTheTuningAndHoldItInsideTheNoteRange)
{
    using TestGlider = Orvessa::engine::Glider<8, Orvessa::dsp::SmootherSRL>;
    TestGlider glider("Glider");
    Orvessa::Test::ModuleHarness harness(1, 0, 64);
    glider.SetSampleRate(64, 6400.0f);
    glider.SetParameterValue(TestGlider::kOn, 0.0f);
    harness.Render(glider, 64);

    const IMtsClient& tuning = client;
    glider.StartGlide(60.0f, 0, &tuning, 0);
    glider.StartGlide(127.0f, 1, &tuning, 0);
    glider.StartGlide(61.0f, 2, &tuning, 0);
    EXPECT_EQ(glider.GetPitch(0), 60.5f);
    EXPECT_EQ(glider.GetPitch(1), 127.0f) << "three semitones above 127 is held at 127";
    EXPECT_EQ(glider.GetPitch(2), 61.0f) << "an unusable entry plays in equal temperament";

    // Sounding voices follow a change of tuning on their note's channel, inside the note range.
    glider.SetNoteTarget(3, 60, &tuning, 6);
    glider.SetNoteTarget(4, 127, &tuning, 6);
    EXPECT_EQ(glider.GetPitch(3), 60.5f);
    fake.SetMultiChannel(6, true);
    Orvessa::engine::VoiceIndexSet sounding;
    sounding.Insert(3);
    sounding.Insert(4);
    glider.RetuneVoices(sounding, &tuning);
    EXPECT_EQ(glider.GetPitch(3), 59.0f) << "channel 6 now reads the table a semitone down";
    EXPECT_EQ(glider.GetPitch(4), 126.0f);
    EXPECT_EQ(glider.GetPitch(0), 60.5f) << "only the voices asked for are retuned";
}

TEST_F(MtsTuningClientTest, QueriesOnTheAudioPathDoNotAllocate)
{
    fake.SetMultiChannel(1, true);
    bool master = false;
    bool filtered = false;
    double retuning = 0.0;
    EXPECT_NO_ALLOCATION(master = client.HasMaster(), filtered = client.ShouldFilterNote(71, 1),
        retuning = client.GetRetuning(60, 1));
    EXPECT_TRUE(master);
    EXPECT_TRUE(filtered);
    EXPECT_NEAR(retuning, -1.0, 1e-12);
}

TEST(MtsTuningClient, WithoutALibraryThereIsNoMasterAndEqualTemperament)
{
    TestSupport::TempFolder folder;
    ASSERT_TRUE(Orvessa::Platform::SetMtsLibraryPath(folder / "libMTS.so"));
    std::unique_ptr<IMtsClient> client = MtsTuningClient::Create();
    Orvessa::Platform::SetMtsLibraryPath("");
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(client->HasMaster());
    EXPECT_FALSE(client->ShouldFilterNote(70, 0));
    for (int32_t note : { 0, 60, 127 })
        EXPECT_EQ(client->GetRetuning(note, 0), 0.0);

    // The configured path is the one a new client loads.
    FakeMtsLibrary fake(TARSYN_FAKE_MTS_CLIENT);
    ASSERT_TRUE(Orvessa::Platform::SetMtsLibraryPath(TARSYN_FAKE_MTS_CLIENT));
    std::unique_ptr<IMtsClient> loaded = MtsTuningClient::Create();
    Orvessa::Platform::SetMtsLibraryPath("");
    EXPECT_TRUE(loaded->HasMaster());
    EXPECT_NEAR(loaded->GetRetuning(60, 0), 0.5, 1e-12);
}
