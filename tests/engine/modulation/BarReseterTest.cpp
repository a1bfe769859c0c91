// The bar resetter against a scripted host transport: the blocks that report a new bar, and the
// bar reset after the transport starts, with and without hard follow.

#include "engine/modulation/BarReseter.h"

#include "engine/framework/BlockSpec.h"

#include "support/ScriptedTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using Orvessa::BlockSpec;
using Orvessa::dsp::BarReseter;
using Orvessa::dsp::IGenerator;

namespace {

constexpr float kBarRate = 44100.0f;
constexpr uint32_t kBarFrames = 64;
const std::vector<float> kBarLengths { 0.0625f, 0.125f, 0.1875f, 0.25f, 0.375f, 0.5f, 0.75f, 0.875f, 1.0f, 1.5f,
    2.0f, 3.0f, 4.0f, 8.0f, 16.0f };

// Runs the resetter the way its owner does, with a host transport that moves on by itself.
struct BarTransport : Orvessa::Test::ScriptedTransport
{
    explicit BarTransport(BarReseter& reseter) : mReseter(reseter)
    {
        mReseter.SetSampleRate(kBarFrames, kBarRate);
        mReseter.PrepareToPlay(kBarFrames, kBarRate);
        mReseter.ResetState(true);
    }

    struct Report
    {
        bool cycleStart;
        bool barReset;
    };

    Report Step()
    {
        BlockSpec block;
        block.frameCount = kBarFrames;
        Stamp(block);
        if (mReseter.PrepareBlock(block))
            mReseter.ProcessBlock(block);
        mReseter.SetDirty(false);
        Advance(kBarFrames, kBarRate);
        return { mReseter.CycleStarted(), mReseter.BarReset() };
    }

    BarReseter& mReseter;
};

} // namespace

TEST(BarReseter, ReportsEachBarLineOfTheRunningTransport)
{
    const struct
    {
        float selection;
        double barBeats;
        float tempo;
    } cases[] = {
        { 8.0f, 4.0, 120.0f },  // one bar: every 2 s
        { 3.0f, 1.0, 120.0f },  // a quarter
        { 10.0f, 8.0, 93.0f },  // two bars at another tempo
        { 4.0f, 1.5, 140.0f },  // a dotted quarter
    };
    for (const auto& c : cases)
    {
        BarReseter reseter(true, kBarLengths);
        reseter.SetParameterPlainValue(IGenerator::kRateSynced, c.selection);
        BarTransport transport(reseter);
        transport.tempo = c.tempo;
        transport.playing = true;
        const double beatsPerBlock = kBarFrames * c.tempo / 60.0 / kBarRate;
        const uint32_t blocks = static_cast<uint32_t>(std::ceil(5.5 * c.barBeats / beatsPerBlock));
        std::vector<uint32_t> reported;
        for (uint32_t b = 0; b < blocks; ++b)
            if (transport.Step().cycleStart)
                reported.push_back(b);
        // Bar lines 1 to 5: each reported in the block that holds it or, when the line falls
        // inside a block, at the latest in the next one.
        ASSERT_GE(reported.size(), 5u) << c.selection;
        std::vector<uint32_t> later(reported.begin(), reported.end());
        if (!later.empty() && later.front() == 0)
            later.erase(later.begin());
        ASSERT_EQ(later.size(), 5u) << c.selection;
        for (uint32_t line = 1; line <= 5; ++line)
        {
            const double block = line * c.barBeats / beatsPerBlock;
            EXPECT_GE(later[line - 1] + 1e-9, std::floor(block)) << c.selection << " line " << line;
            EXPECT_LE(later[line - 1], std::floor(block) + 1) << c.selection << " line " << line;
        }
    }
}

TEST(BarReseter, BarResetFollowsTheTransportStartOnlyWithHardFollow)
{
    for (const bool hardFollow : { true, false })
    {
        BarReseter reseter(hardFollow, kBarLengths);
        reseter.SetParameterPlainValue(IGenerator::kRateSynced, 8.0f);
        BarTransport transport(reseter);
        for (int i = 0; i < 10; ++i)
            transport.Step();
        transport.playing = true;
        EXPECT_EQ(transport.Step().barReset, hardFollow);
        for (int i = 0; i < 100; ++i)
            EXPECT_FALSE(transport.Step().barReset);
    }
}

TEST(BarReseter, CountInBeforeTheSongNeverReportsABarReset)
{
    BarReseter reseter(true, kBarLengths);
    BarTransport transport(reseter);
    transport.Step();
    transport.songPosition = -4.0;
    transport.playing = true;
    for (int i = 0; i < 100 && transport.songPosition < -0.1; ++i)
        EXPECT_FALSE(transport.Step().barReset);
}
