// The audio path's index contracts stop a debug build at the first broken one, naming it.

#include "engine/modulation/ModulationsManager.h"
#include "engine/product/TarsynVChannelRecords.h"

#include <gtest/gtest.h>

using namespace Orvessa::Processor;

#ifndef NDEBUG

TEST(ContractDeathTest, IndicesPastTheirTablesStopADebugBuild)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ModulationsManager matrix;
    EXPECT_DEATH(matrix.GetVoiceSource(0, 0), "contract broken: mBufferLength != 0");
    matrix.PrepareToPlay(64, 48000.0f);
    EXPECT_DEATH(matrix.GetVoiceSource(8, 0), "contract broken");
    EXPECT_DEATH(matrix.GetVoiceDestination(0, 87), "contract broken");
    EXPECT_DEATH(matrix.GetMonoSource(22), "contract broken");
    EXPECT_DEATH(matrix.GetMonoDestination(87), "contract broken");

    ChannelRecord<8, 4> record;
    EXPECT_DEATH(record.Input(0, 2, 2), "contract broken: index < perGroup");
    EXPECT_DEATH(record.Input(4, 2, 0), "contract broken");
    EXPECT_DEATH(record.Output(2, 2, 0), "contract broken");
}

TEST(ContractDeathTest, IndicesInsideTheirTablesPass)
{
    ModulationsManager matrix;
    matrix.PrepareToPlay(64, 48000.0f);
    EXPECT_NE(matrix.GetVoiceSource(7, 21), nullptr);
    EXPECT_NE(matrix.GetVoiceDestination(7, 86), nullptr);
    ChannelRecord<8, 4> record;
    EXPECT_EQ(&record.Input(3, 2, 1), &record.inputs[7]);
    EXPECT_EQ(&record.Output(1, 2, 1), &record.outputs[3]);
}

#endif
