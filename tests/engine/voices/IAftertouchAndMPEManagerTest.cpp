// The aftertouch and MPE manager over a small fake product: which voices a pressure reaches, how
// the values ramp per block, which voice stands for all, and what MPE changes.

#include "engine/voices/IAftertouchAndMPEManager.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace Orvessa;
using Manager = engine::IAftertouchAndMPEManager<8>;

namespace {

// 48 kHz and blocks of 48 frames: one update per millisecond, so a 40 ms ramp takes 40 blocks,
// and one more where the sum of the steps falls short of the target by a rounding error.
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;
constexpr uint32_t kRampBlocks = 40;
constexpr uint32_t kSettleBlocks = kRampBlocks + 1;

class FakeProduct final : public Manager
{
public:
    struct Playing
    {
        bool active = false;
        uint32_t note = 0;
        uint32_t channel = 0;
    };

    FakeProduct()
    {
        voicePressure.fill(-1.0f);
        voiceBrightness.fill(-1.0f);
        PrepareExpression(kRate, kBlock);
    }

    void Play(uint32_t voice, uint32_t note, uint32_t channel)
    {
        playing[voice] = { true, note, channel };
        StartVoiceExpression(voice, channel, channelBend, channelPressure, channelBrightness, bends);
    }

    std::array<bool, 8> Sounding() const
    {
        std::array<bool, 8> sounding {};
        for (uint32_t v = 0; v < 8; ++v)
            sounding[v] = playing[v].active;
        return sounding;
    }

    void Step(uint32_t blocks = 1)
    {
        for (uint32_t i = 0; i < blocks; ++i)
            StepExpression(Sounding(), bends);
    }

    void CollectVoicesForNote(uint32_t note, uint32_t channel, VoiceList& voices) override
    {
        for (uint32_t v = 0; v < 8; ++v)
        {
            if (playing[v].active && playing[v].note == note && playing[v].channel == channel)
                voices.Add(v);
        }
    }
    void SetVoicePressure(uint32_t voice, float pressure) override
    {
        voicePressure[voice] = pressure;
        lead = PressureLeadVoice();
        pressureLog.push_back(voice);
    }
    void SetGlobalPressure(float pressure) override { globalPressure.push_back(pressure); }
    void SetVoiceBrightness(uint32_t voice, float brightness) override { voiceBrightness[voice] = brightness; }
    void SetPressureSourcesShared(bool shared) override { sharedCalls.push_back(shared); }

    // The channel's controls a voice start finds (MPE only).
    float channelBend = 0.0f;
    float channelPressure = 0.0f;
    float channelBrightness = 0.0f;

    std::array<Playing, 8> playing {};
    VoiceBends bends {};
    std::array<float, 8> voicePressure {};
    std::array<float, 8> voiceBrightness {};
    uint32_t lead = 99;
    std::vector<uint32_t> pressureLog;
    std::vector<float> globalPressure;
    std::vector<bool> sharedCalls;
};

TEST(IndexedSmootherTest, RampsLinearlyWithinItsTimeAndJumpsOnRequest)
{
    engine::IndexedSmoother smoother;
    smoother.Prepare(kRate, kBlock);
    smoother.Retarget(1.0f);
    for (uint32_t block = 1; block <= kRampBlocks; ++block)
    {
        EXPECT_TRUE(smoother.Step());
        EXPECT_NEAR(smoother.mCurrent, static_cast<float>(block) / kRampBlocks, 1e-5f) << block;
    }
    smoother.Step();
    EXPECT_EQ(smoother.mCurrent, 1.0f);
    EXPECT_FALSE(smoother.Step());

    // The step is the distance of this retarget: half the way takes the same time.
    smoother.Retarget(0.5f);
    for (uint32_t block = 1; block < kRampBlocks; ++block)
        smoother.Step();
    EXPECT_NEAR(smoother.mCurrent, 0.5f + 0.5f / kRampBlocks, 1e-5f);
    smoother.Step();
    smoother.Step();
    EXPECT_EQ(smoother.mCurrent, 0.5f);

    // Not a number: the smoother keeps going where it was going.
    smoother.Retarget(std::nanf(""));
    EXPECT_EQ(smoother.mTarget, 0.5f);

    smoother.JumpTo(0.25f);
    EXPECT_EQ(smoother.mCurrent, 0.25f);
    EXPECT_EQ(smoother.mTarget, 0.25f);
    smoother.SetCurrentAndTarget(0.1f, 0.9f);
    EXPECT_EQ(smoother.mCurrent, 0.1f);
    EXPECT_EQ(smoother.mTarget, 0.9f);
}

TEST(AftertouchAndMPEManagerTest, KeyPressureRampsOnlyTheVoicesOfItsNoteAndChannel)
{
    FakeProduct product;
    product.Play(2, 60, 0);
    product.Play(5, 64, 0);
    product.Play(6, 60, 1);
    product.pressureLog.clear();

    product.HandleKeyPressure(60, 0, 1.0f);
    ASSERT_EQ(product.sharedCalls, std::vector<bool>({ false }));
    EXPECT_FALSE(product.mChannelPressureLast);
    product.Step();
    EXPECT_EQ(product.pressureLog, std::vector<uint32_t>({ 2 }));
    EXPECT_NEAR(product.voicePressure[2], 1.0f / kRampBlocks, 1e-5f);
    product.Step(kSettleBlocks);
    EXPECT_EQ(product.voicePressure[2], 1.0f);
    EXPECT_EQ(product.voicePressure[5], 0.0f);
    EXPECT_EQ(product.voicePressure[6], 0.0f);
    // Settled: nothing more is handed over.
    const size_t calls = product.pressureLog.size();
    product.Step(3);
    EXPECT_EQ(product.pressureLog.size(), calls);
}

TEST(AftertouchAndMPEManagerTest, ChannelAftertouchDrivesTheSharedPressureWhileMpeIsOff)
{
    FakeProduct product;
    product.Play(1, 60, 0);
    product.SetChannelAftertouch(0.5f);
    EXPECT_EQ(product.sharedCalls, std::vector<bool>({ true }));
    EXPECT_TRUE(product.mChannelPressureLast);
    EXPECT_TRUE(product.mAftertouchShared);
    product.pressureLog.clear();
    product.Step(kSettleBlocks);
    ASSERT_GE(product.globalPressure.size(), kRampBlocks);
    EXPECT_NEAR(product.globalPressure[kRampBlocks / 2 - 1], 0.25f, 1e-5f);
    EXPECT_EQ(product.globalPressure.back(), 0.5f);
    EXPECT_TRUE(product.pressureLog.empty());

    // A new voice starts at the shared pressure.
    const size_t before = product.globalPressure.size();
    product.Play(3, 62, 0);
    EXPECT_EQ(product.globalPressure.back(), 0.5f);
    EXPECT_EQ(product.globalPressure.size(), before + 1);

    // Key pressure takes over again.
    product.HandleKeyPressure(62, 0, 0.25f);
    EXPECT_FALSE(product.mChannelPressureLast);
    EXPECT_FALSE(product.mAftertouchShared);
    product.Step();
    EXPECT_FALSE(product.pressureLog.empty());
}

TEST(AftertouchAndMPEManagerTest, TheLeadPressureComesFromTheHighestSmootherInUse)
{
    struct Case
    {
        const char* what;
        bool mpe;
        std::vector<std::pair<uint32_t, uint32_t>> voices; // voice, channel
        std::vector<std::pair<uint32_t, float>> pressures; // smoother, current value
        uint32_t lead;
    };
    const std::vector<Case> cases = {
        { "nothing in use: the highest", false, {}, { { 1, 0.2f }, { 6, 0.7f } }, 6 },
        { "nothing at all: voice 0", false, {}, {}, 0 },
        { "a marked voice beats a higher unmarked one", false, { { 3, 0 } }, { { 0, 0.9f }, { 3, 0.2f } }, 3 },
        { "the highest marked voice", false, { { 3, 0 }, { 5, 1 } }, { { 3, 0.4f }, { 5, 0.6f }, { 7, 0.9f } }, 5 },
        { "a tie keeps the earlier", false, { { 2, 0 }, { 4, 0 } }, { { 2, 0.5f }, { 4, 0.5f } }, 2 },
        { "MPE: the first voice of the highest channel in use", true, { { 6, 4 }, { 1, 2 }, { 2, 2 } },
            { { 4, 0.5f }, { 2, 0.7f }, { 9, 0.95f } }, 1 },
        { "MPE: no channel in use gives voice 0", true, {}, { { 9, 0.95f } }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeProduct product;
        product.mMpeEnabled = c.mpe;
        for (const auto& [voice, channel] : c.voices)
            product.Play(voice, 60, channel);
        for (const auto& [smoother, value] : c.pressures)
            product.mPressure[smoother].JumpTo(value);
        EXPECT_EQ(product.PressureLeadVoice(), c.lead);
    }
}

TEST(AftertouchAndMPEManagerTest, MpeStartsAVoiceAtItsChannelsValuesAndFollowsTheChannel)
{
    FakeProduct product;
    product.mMpeEnabled = true;
    product.channelBend = 2.0f;
    product.channelPressure = 0.3f;
    product.channelBrightness = 0.6f;
    product.Play(4, 60, 3);
    EXPECT_EQ(product.bends[4], 2.0f);
    EXPECT_FLOAT_EQ(product.voicePressure[4], 0.3f);
    EXPECT_FLOAT_EQ(product.voiceBrightness[4], 0.6f);
    EXPECT_TRUE(product.IsExpressionVoice(4));
    ASSERT_EQ(product.ChannelVoices(3).Size(), 1u);

    product.channelBend = 0.0f;
    product.channelPressure = 0.0f;
    product.Play(5, 64, 7);
    // Channel 3 bends up to 5 semitones; channel 7 stays put.
    product.SetChannelBend(3, 5.0f);
    product.Step(kRampBlocks / 2);
    EXPECT_NEAR(product.bends[4], 3.5f, 1e-4f);
    product.Step(kSettleBlocks);
    EXPECT_EQ(product.bends[4], 5.0f);
    EXPECT_EQ(product.bends[5], 0.0f);

    // Channel pressure jumps and adds to the channel aftertouch; brightness ramps.
    product.SetChannelAftertouch(0.2f);
    EXPECT_TRUE(product.sharedCalls.empty());
    product.Step(kSettleBlocks);
    product.SetChannelPressure(3, 0.9f);
    EXPECT_FLOAT_EQ(product.voicePressure[4], 1.0f);
    EXPECT_FLOAT_EQ(product.voicePressure[5], 0.2f);
    product.SetChannelBrightness(7, 0.0f);
    product.Step(kSettleBlocks);
    EXPECT_EQ(product.voiceBrightness[5], 0.0f);
    product.SetGlobalBrightness(0.25f);
    EXPECT_FLOAT_EQ(product.voiceBrightness[4], 0.85f);
    EXPECT_FLOAT_EQ(product.voiceBrightness[5], 0.25f);

    // A voice restarted on another channel leaves its old one; a freed voice leaves every list.
    product.Play(4, 61, 7);
    EXPECT_TRUE(product.ChannelVoices(3).Empty());
    EXPECT_EQ(product.ChannelVoices(7).Size(), 2u);
    product.FreeVoiceExpression(5);
    EXPECT_EQ(product.ChannelVoices(7).Size(), 1u);
    EXPECT_FALSE(product.IsExpressionVoice(5));
}

TEST(AftertouchAndMPEManagerTest, WithoutMpeTheChannelControlsAndTheirVoicesStayAtRest)
{
    FakeProduct product;
    product.channelBend = 7.0f;
    product.Play(0, 60, 3);
    product.SetChannelBend(3, 12.0f);
    product.SetGlobalBrightness(0.5f);
    product.Step(kRampBlocks * 2);
    EXPECT_EQ(product.bends[0], 0.0f);
    EXPECT_EQ(product.voiceBrightness[0], -1.0f);
    EXPECT_EQ(product.mGlobalBrightness, 0.0f);
}

TEST(AftertouchAndMPEManagerTest, ResetReturnsEverythingToRest)
{
    FakeProduct product;
    product.mMpeEnabled = true;
    product.channelBend = 3.0f;
    product.channelPressure = 0.4f;
    product.Play(2, 60, 5);
    product.SetChannelAftertouch(0.7f);
    product.SetChannelBrightness(5, 0.8f);
    product.SetGlobalBrightness(0.3f);
    product.Step(5);
    // Left bent while MPE was off, a smoother would bend the first notes once MPE is back.
    product.mMpeEnabled = false;
    product.ResetExpression();
    EXPECT_EQ(product.mAftertouch.mCurrent, 0.0f);
    EXPECT_EQ(product.mAftertouch.mTarget, 0.0f);
    EXPECT_EQ(product.mGlobalBrightness, 0.0f);
    for (uint32_t c = 0; c < 16; ++c)
    {
        EXPECT_EQ(product.mChannelBend[c].mCurrent, 0.0f) << c;
        EXPECT_EQ(product.mChannelBend[c].mTarget, 0.0f) << c;
        EXPECT_EQ(product.mPressure[c].mCurrent, 0.0f) << c;
        EXPECT_EQ(product.mBrightness[c].mTarget, 0.0f) << c;
        EXPECT_TRUE(product.ChannelVoices(c).Empty()) << c;
    }
    EXPECT_FALSE(product.IsExpressionVoice(2));
}

TEST(AftertouchAndMPEManagerTest, TheBlockPathAllocatesNothing)
{
    FakeProduct product;
    product.pressureLog.reserve(4096);
    product.globalPressure.reserve(4096);
    product.sharedCalls.reserve(64);
    EXPECT_NO_ALLOCATION(product.Play(1, 60, 0), product.HandleKeyPressure(60, 0, 0.5f), product.Step(3),
        product.SetChannelAftertouch(0.5f), product.Step(3));
    product.mMpeEnabled = true;
    EXPECT_NO_ALLOCATION(product.Play(2, 62, 4), product.SetChannelBend(4, 1.0f), product.SetChannelPressure(4, 0.5f),
        product.SetChannelBrightness(4, 0.5f), product.SetGlobalBrightness(0.1f), product.Step(3),
        product.FreeVoiceExpression(2), product.ResetExpression());
}

} // namespace
