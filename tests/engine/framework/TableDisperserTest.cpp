#include "engine/framework/TableDisperser.h"

#include <gtest/gtest.h>

using Orvessa::engine::TableDisperser;

TEST(TableDisperser, ReadsByVoiceAndZeroBeyondTheTable)
{
    TableDisperser disperser({ 0.1f, -0.2f, 0.3f });
    EXPECT_EQ(disperser.Size(), 3u);
    EXPECT_EQ(disperser.Value(0), 0.1f);
    EXPECT_EQ(disperser.Value(2), 0.3f);
    EXPECT_EQ(disperser.Value(3), 0.0f);
    EXPECT_EQ(disperser.Value(0xFFFFFFFFu), 0.0f);

    disperser.Update(42); // a table ignores the seed
    EXPECT_EQ(disperser.Value(1), -0.2f);
}

TEST(TableDisperser, EmptyTableGivesZeroUntilFilled)
{
    TableDisperser disperser;
    EXPECT_TRUE(disperser.IsEmpty());
    for (uint32_t voice = 0; voice < 8; ++voice)
        EXPECT_EQ(disperser.Value(voice), 0.0f);
    disperser.Resize(8);
    EXPECT_EQ(disperser.Size(), 8u);
    EXPECT_EQ(disperser.Value(7), 0.0f);
}
