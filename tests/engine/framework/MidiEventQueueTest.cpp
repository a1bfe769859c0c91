#include "engine/framework/MidiEventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using Orvessa::MidiEventQueue;

TEST(MidiEventQueue, NewQueueHoldsNothing)
{
    const MidiEventQueue queue;
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(queue.begin(), queue.end());
    EXPECT_EQ(queue.GetEntry(0).kind, MidiEventQueue::kKindEmpty);
    EXPECT_EQ(queue.GetDroppedCount(), 0u);
}

TEST(MidiEventQueue, AppendsShortMessagesInOrder)
{
    MidiEventQueue queue;
    EXPECT_TRUE(queue.Push(0x90, 60, 100));
    EXPECT_TRUE(queue.PushPacked(0x40b1, 127));
    ASSERT_EQ(queue.GetCount(), 2u);

    const MidiEventQueue::Entry& first = queue.GetEntry(0);
    EXPECT_EQ(first.kind, MidiEventQueue::kKindShortMessage);
    EXPECT_EQ(first.reserved, 0);
    EXPECT_EQ(first.statusAndData1, 0x3c90);
    EXPECT_EQ(first.Status(), 0x90);
    EXPECT_EQ(first.Data1(), 60);
    EXPECT_EQ(first.data2, 100);

    const MidiEventQueue::Entry& second = queue.GetEntry(1);
    EXPECT_EQ(second.Status(), 0xb1);
    EXPECT_EQ(second.Data1(), 0x40);
    EXPECT_EQ(second.data2, 127);

    int seen = 0;
    for (const MidiEventQueue::Entry& entry : queue)
    {
        EXPECT_EQ(entry.kind, MidiEventQueue::kKindShortMessage);
        ++seen;
    }
    EXPECT_EQ(seen, 2);
}

TEST(MidiEventQueue, FullQueueDropsAndCountsWhatItDrops)
{
    MidiEventQueue queue;
    for (uint32_t i = 0; i < MidiEventQueue::kCapacity; ++i)
        ASSERT_TRUE(queue.Push(0x90, static_cast<uint8_t>(i & 0x7f), static_cast<uint8_t>(i >> 7)));
    EXPECT_FALSE(queue.Push(0x80, 1, 2));
    EXPECT_EQ(queue.GetCount(), 256u);
    EXPECT_EQ(queue.GetDroppedCount(), 1u);
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(queue.PushPacked(0x0180, 2));
    EXPECT_EQ(queue.GetCount(), 256u);
    EXPECT_EQ(queue.GetDroppedCount(), 11u);

    // The last kept message is still the 256th, not one of the dropped ones.
    EXPECT_EQ(queue.GetEntry(255).Status(), 0x90);
    EXPECT_EQ(queue.GetEntry(255).Data1(), 255 & 0x7f);
    EXPECT_EQ(queue.GetEntry(256).kind, MidiEventQueue::kKindEmpty);
    EXPECT_EQ(queue.GetEntry(0xffffffffu).kind, MidiEventQueue::kKindEmpty);
    EXPECT_EQ(queue.end() - queue.begin(), 256);
}

TEST(MidiEventQueue, EmptyingForgetsMessagesAndTheNextOneTakesEntryZero)
{
    MidiEventQueue queue;
    queue.Push(0x90, 60, 100);
    queue.Push(0x90, 62, 100);
    queue.Clear();
    EXPECT_EQ(queue.GetCount(), 0u);
    EXPECT_EQ(queue.begin(), queue.end());
    EXPECT_EQ(queue.GetEntry(0).kind, MidiEventQueue::kKindEmpty);
    EXPECT_EQ(queue.begin()[1].Data1(), 62) << "old entries stay in place";

    queue.Push(0x80, 61, 0);
    ASSERT_EQ(queue.GetCount(), 1u);
    EXPECT_EQ(queue.GetEntry(0).Status(), 0x80);
    EXPECT_EQ(queue.GetEntry(0).Data1(), 61);
}

TEST(MidiEventQueue, EmptyingAFullQueueKeepsTheDropCount)
{
    MidiEventQueue queue;
    for (uint32_t i = 0; i <= MidiEventQueue::kCapacity; ++i)
        queue.Push(0x90, 1, 1);
    queue.Clear();
    EXPECT_TRUE(queue.Push(0x90, 1, 1));
    EXPECT_EQ(queue.GetDroppedCount(), 1u);
}

TEST(MidiEventQueue, DropCountIsReadableFromAnotherThread)
{
    MidiEventQueue queue;
    std::atomic<bool> done { false };
    uint32_t lastSeen = 0;
    std::thread reader([&] {
        while (!done.load())
        {
            const uint32_t seen = queue.GetDroppedCount();
            EXPECT_GE(seen, lastSeen);
            lastSeen = seen;
        }
        lastSeen = queue.GetDroppedCount();
    });
    for (int block = 0; block < 50; ++block)
    {
        for (uint32_t i = 0; i < MidiEventQueue::kCapacity + 3; ++i)
            queue.Push(0x90, 1, 1);
        queue.Clear();
    }
    done.store(true);
    reader.join();
    EXPECT_EQ(lastSeen, 150u);
}

TEST(MidiEventQueue, CopyKeepsMessagesAndDropCount)
{
    MidiEventQueue queue;
    for (uint32_t i = 0; i < MidiEventQueue::kCapacity + 2; ++i)
        queue.Push(0x90, 5, 6);
    const MidiEventQueue copy(queue);
    EXPECT_EQ(copy.GetCount(), 256u);
    EXPECT_EQ(copy.GetDroppedCount(), 2u);
    EXPECT_EQ(copy.GetEntry(17).Data1(), 5);
}
