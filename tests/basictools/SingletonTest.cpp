#include "basictools/Singleton.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Counted : CSingleton<Counted>
{
    static inline std::atomic<int> constructions { 0 };
    Counted() { ++constructions; }
};

struct Shared : CRefCountedSingleton<Shared>
{
    static inline int live = 0;
    Shared() { ++live; }
    ~Shared() override { --live; }
};

struct Throwing : CSingleton<Throwing>
{
    static inline int attempts = 0;
    Throwing()
    {
        if (++attempts == 1)
            throw std::runtime_error("first");
    }
};

} // namespace

TEST(CSingleton, ConcurrentCallersShareOneInstance)
{
    std::vector<std::thread> threads;
    std::vector<Counted*> seen(8);
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = Counted::GetInstance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(Counted::constructions.load(), 1);
    for (Counted* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(CSingleton, FailedConstructionIsRetried)
{
    EXPECT_THROW(Throwing::GetInstance(), std::runtime_error);
    EXPECT_FALSE(Throwing::IsCreated());
    EXPECT_NE(Throwing::GetInstance(), nullptr);
    EXPECT_EQ(Throwing::attempts, 2);
}

TEST(CRefCountedSingleton, LastReleaseDestroysAndNextAcquireRebuilds)
{
    {
        Shared::Ref a;
        Shared::Ref b;
        EXPECT_EQ(Shared::live, 1);
        EXPECT_EQ(Shared::GetRefCount(), 2);
    }
    EXPECT_EQ(Shared::live, 0);
    EXPECT_FALSE(Shared::IsCreated());
    Shared::Ref again;
    EXPECT_EQ(Shared::live, 1);
}
