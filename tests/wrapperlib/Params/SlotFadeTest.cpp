#include "wrapperlib/src/OrvessaProcessor/SlotLock.h"
#include "wrapperlib/src/Params/SlotFade.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Orvessa::WrapperLib;

namespace {

// An audio thread that renders a block every 0.5 ms: it skips a slot whose lock it cannot take
// and moves a requested fade to fading and, after `fadeBlocks` blocks, to silence.
class SimulatedAudio
{
public:
    SimulatedAudio(std::atomic<int32_t>& state, SlotLock& lock, int fadeBlocks, bool answersFades = true)
        : mThread([this, &state, &lock, fadeBlocks, answersFades] {
              int fading = 0;
              while (!mStop.load())
              {
                  if (lock.TryAcquireAudio())
                  {
                      ++mRendered;
                      int32_t requested = SlotTransition::kFadeRequested;
                      if (answersFades && state.compare_exchange_strong(requested, SlotTransition::kFading))
                          fading = 0;
                      if (state.load() == SlotTransition::kFading && ++fading >= fadeBlocks)
                          state.store(SlotTransition::kSilent);
                      lock.ReleaseAudio();
                  }
                  else
                  {
                      ++mSkipped;
                  }
                  std::this_thread::sleep_for(std::chrono::microseconds(500));
              }
          })
    {
    }
    ~SimulatedAudio()
    {
        mStop.store(true);
        mThread.join();
    }
    std::atomic<int> mRendered { 0 };
    std::atomic<int> mSkipped { 0 };

private:
    std::atomic<bool> mStop { false };
    std::thread mThread;
};

} // namespace

TEST(SlotFade, AFadeEndsWhenTheAudioThreadReachesSilenceAndTheLockStopsItsBlocks)
{
    std::atomic<int32_t> state { SlotTransition::kIdle };
    SlotLock lock;
    SimulatedAudio audio(state, lock, 8);
    // Generous for a loaded machine: the fade itself takes a few milliseconds.
    EXPECT_TRUE(FadeOutSlot(state, std::chrono::seconds(2)));
    EXPECT_EQ(state.load(), SlotTransition::kSilent);

    lock.AcquireOther();
    const int rendered = audio.mRendered.load();
    while (audio.mSkipped.load() < 3)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(audio.mRendered.load(), rendered);
    lock.ReleaseOther();
    state.store(SlotTransition::kIdle);
}

TEST(SlotFade, AFadeThatNeverEndsCostsAboutATenthOfASecond)
{
    std::atomic<int32_t> state { SlotTransition::kIdle };
    SlotLock lock;
    SimulatedAudio deaf(state, lock, 8, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(FadeOutSlot(state));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::microseconds(99999));
    EXPECT_LT(waited, std::chrono::seconds(2));
    EXPECT_EQ(state.load(), SlotTransition::kFadeRequested);
}

TEST(SlotFade, ASlotThatIsNotIdleIsNotAskedAgain)
{
    std::atomic<int32_t> state { SlotTransition::kSilent };
    EXPECT_TRUE(FadeOutSlot(state));
    EXPECT_EQ(state.load(), SlotTransition::kSilent);
}
