#include "wrapperlib/src/Params/ParamIds.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Orvessa::WrapperLib;

namespace {

std::vector<unsigned char> Bytes(std::size_t count, unsigned char first = 1)
{
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

} // namespace

TEST(ParamValue, DefaultIsTheFloatZero)
{
    const ParamValue value;
    EXPECT_TRUE(value.IsFloat());
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(value.GetSize(), 4u);
    EXPECT_EQ(value.GetData(), nullptr);
}

TEST(ParamValue, SixteenBytesStayInlineAndMoreGoToTheHeap)
{
    ParamValue value;
    const auto sixteen = Bytes(16);
    value.SetData(sixteen.data(), 16);
    EXPECT_EQ(value.GetKind(), ParamValue::kInlineData);
    EXPECT_EQ(std::memcmp(value.GetData(), sixteen.data(), 16), 0);

    const auto seventeen = Bytes(17);
    value.SetData(seventeen.data(), 17);
    EXPECT_EQ(value.GetKind(), ParamValue::kHeapData);
    EXPECT_EQ(value.GetCapacity(), 17u);
    EXPECT_EQ(std::memcmp(value.GetData(), seventeen.data(), 17), 0);

    value.SetData(nullptr, 5);
    EXPECT_EQ(value.GetKind(), ParamValue::kInlineData);
    EXPECT_EQ(value.GetSize(), 5u);
    EXPECT_EQ(std::memcmp(value.GetData(), std::vector<unsigned char>(5).data(), 5), 0);
}

TEST(ParamValue, HeapBlockIsKeptWithinHalfItsCapacity)
{
    struct Case
    {
        std::size_t size;
        std::size_t capacity;
    };
    for (const Case c : { Case { 60, 100 }, Case { 40, 40 }, Case { 120, 120 }, Case { 50, 100 } })
    {
        ParamValue value;
        value.SetData(Bytes(100).data(), 100);
        const auto bytes = Bytes(c.size, 7);
        value.SetData(bytes.data(), c.size);
        EXPECT_EQ(value.GetCapacity(), c.capacity) << c.size;
        EXPECT_EQ(value.GetSize(), c.size);
        EXPECT_EQ(std::memcmp(value.GetData(), bytes.data(), c.size), 0) << c.size;
    }
}

TEST(ParamValue, CopiesAndMovesOwnTheirBytes)
{
    ParamValue heap;
    heap.SetData(Bytes(40).data(), 40);
    ParamValue copy = heap;
    EXPECT_NE(copy.GetData(), heap.GetData());
    EXPECT_TRUE(copy == heap);

    const void* block = heap.GetData();
    ParamValue moved = std::move(heap);
    EXPECT_EQ(moved.GetData(), block);
    EXPECT_TRUE(heap.IsFloat()); // NOLINT: the moved-from state is specified
    EXPECT_EQ(heap.GetSize(), 4u);

    moved.SetFloat(0.25f);
    EXPECT_TRUE(moved == 0.25f);
    EXPECT_EQ(moved.GetCapacity(), 0u);
}

TEST(ParamValue, ComparesKindsSizesAndBytes)
{
    const float half = 0.5f;
    ParamValue floatHalf(0.5f);
    ParamValue dataHalf;
    dataHalf.SetData(&half, sizeof(half));
    EXPECT_FALSE(floatHalf == dataHalf);
    EXPECT_FALSE(dataHalf == 0.5f);

    ParamValue three;
    ParamValue four;
    three.SetData(Bytes(3).data(), 3);
    four.SetData(Bytes(4).data(), 4);
    EXPECT_FALSE(three == four);
    four.SetData(Bytes(3).data(), 3);
    EXPECT_TRUE(three == four);
}

TEST(ParamValue, ReadingDataAsAFloatLogsAndGivesZero)
{
    TestSupport::LogCapture log;
    ParamValue value;
    value.SetData(Bytes(8).data(), 8);
    EXPECT_EQ(value.GetFloat(), 0.0f);
    EXPECT_EQ(log.Texts("error"), std::vector<std::string> { "GetFloat called on a ParamValue containing data." });
}

TEST(ParamIds, SlotIndexAndInternalFlag)
{
    using namespace InternalParamIds;
    const uint32_t internalFive = 0x80000005u;
    EXPECT_TRUE(IsInternalParam(internalFive));
    EXPECT_EQ(SlotOf(internalFive), 0u);
    EXPECT_EQ(IndexInSlot(internalFive), 5u);
    EXPECT_FALSE(IsInternalParam(2000017u));
    EXPECT_EQ(SlotOf(2000017u), 2u);
    EXPECT_EQ(IndexInSlot(2000017u), 17u);
    EXPECT_EQ(MakeParamId(2, 17, true), 0x80000000u + 2000017u);
}
