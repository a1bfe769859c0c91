// The undo history on its own, with a hand-driven clock and message turn: how changes group into
// transactions, when they are dropped, and how moves undo, redo, skip and resume.

#include "wrapperlib/src/VST3/UndoSystem.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Orvessa::WrapperLib;

namespace {

constexpr int64_t kMs = 1000000;

// One knob's move, as the controller records it: merges with later moves of the same knob.
class KnobChange : public UndoableChange
{
public:
    KnobChange(std::vector<std::string>& journal, int knob, int from, int to)
        : mJournal(journal), mKnob(knob), mFrom(from), mTo(to)
    {
        Rename();
    }
    bool Redo() override { return Note("redo "); }
    bool Undo() override { return Note("undo "); }
    bool MergeWith(const UndoableChange* other) override
    {
        const auto* knob = dynamic_cast<const KnobChange*>(other);
        if (knob == nullptr || knob->mKnob != mKnob)
            return false;
        mTo = knob->mTo;
        Rename();
        return true;
    }
    bool IsNoOp() const override { return mFrom == mTo; }

private:
    void Rename() { mName = "k" + std::to_string(mKnob) + " : " + std::to_string(mFrom) + " > " + std::to_string(mTo); }
    bool Note(const std::string& what)
    {
        mJournal.push_back(what + mName);
        return true;
    }
    std::vector<std::string>& mJournal;
    int mKnob;
    int mFrom;
    int mTo;
};

class PresetChange : public UndoableChange
{
public:
    PresetChange(std::vector<std::string>& journal, const std::string& name) : mJournal(journal) { mName = name; }
    bool Redo() override { return mJournal.push_back("redo " + mName), true; }
    bool Undo() override { return mJournal.push_back("undo " + mName), true; }
    bool RestoresWholeState() const override { return true; }

private:
    std::vector<std::string>& mJournal;
};

class CountingListener : public IUndoSystem::Listener
{
public:
    void onUndoHistoryChanged() override { ++mCalls; }
    int mCalls = 0;
};

class UndoHistory : public ::testing::Test
{
protected:
    void Knob(int knob, int from, int to) { mUndo.AddChange(std::make_unique<KnobChange>(mJournal, knob, from, to)); }
    void Preset(const std::string& name) { mUndo.AddChange(std::make_unique<PresetChange>(mJournal, name)); }
    void Wait(int64_t ms) { mNow += ms * kMs; }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int i = 1; i <= mUndo.GetNbChanges(); ++i)
            names.push_back(mUndo.GetChangeName(i));
        return names;
    }
    // One turn of the message thread.
    void RunPosted()
    {
        std::deque<std::function<void()>> posted;
        posted.swap(mPosted);
        for (auto& work : posted)
            work();
    }

    int64_t mNow = 100000 * kMs;
    std::deque<std::function<void()>> mPosted;
    std::vector<std::string> mJournal;
    UndoSystem mUndo { [this] { return mNow; },
                       [this](std::function<void()> work) {
                           mPosted.push_back(std::move(work));
                           return true;
                       } };
};

} // namespace

TEST_F(UndoHistory, ChangesGroupByTimeGestureAndExplicitTransaction)
{
    // Changes 50 ms apart share a transaction, named after both; 200 ms apart they do not.
    Knob(1, 0, 1);
    Wait(50);
    Knob(2, 0, 5);
    Wait(200);
    Knob(3, 0, 7);
    EXPECT_EQ(Names(), (std::vector<std::string> { "k1 : 0 > 1 | k2 : 0 > 5", "k3 : 0 > 7" }));

    // A two-second gesture is one transaction with one merged change; a change 100 ms after the
    // release still joins it, one 200 ms after does not.
    Wait(500);
    mUndo.BeginParamGesture(4);
    for (int step = 1; step <= 10; ++step)
    {
        Knob(4, step - 1, step);
        Wait(200);
    }
    mUndo.EndParamGesture(4);
    Wait(100);
    Knob(5, 0, 1);
    Wait(200);
    Knob(6, 0, 1);
    // An explicit transaction keeps its own name over a second of changes.
    Wait(500);
    mUndo.BeginTransaction("Copy Part", true);
    Knob(7, 0, 1);
    Wait(1000);
    Knob(8, 0, 1);
    mUndo.EndTransaction(false);
    Wait(50);
    Knob(9, 0, 1);

    EXPECT_EQ(Names(), (std::vector<std::string> { "k1 : 0 > 1 | k2 : 0 > 5", "k3 : 0 > 7",
                                                   "k4 : 0 > 10 | k5 : 0 > 1", "k6 : 0 > 1", "Copy Part",
                                                   "k9 : 0 > 1" }));
    EXPECT_EQ(mUndo.GetChangeName(0), "Initial State");
    EXPECT_EQ(mUndo.GetCurrentIndex(), 6);
}

TEST_F(UndoHistory, AKnobTurnedBackToItsStartLeavesNoStepOnceTheGestureEnds)
{
    Knob(1, 0, 1);
    Wait(500);
    mUndo.BeginParamGesture(2);
    Knob(2, 3, 8);
    Wait(300);
    Knob(2, 8, 3);
    EXPECT_EQ(mUndo.GetNbChanges(), 2) << "the empty transaction stays while the gesture is open";
    EXPECT_EQ(mUndo.GetChangeName(2), "<Empty Transaction>");
    mUndo.EndParamGesture(2);
    EXPECT_EQ(Names(), (std::vector<std::string> { "k1 : 0 > 1" }));
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);
}

TEST_F(UndoHistory, ChangesAreDroppedRightAfterAStepAClearOrWhileDisabled)
{
    struct Case
    {
        const char* what;
        std::function<void(UndoSystem&)> before;
        int64_t waitMs;
        bool recorded;
    };
    const std::vector<Case> cases = {
        { "100 ms after an undo", [](UndoSystem& u) { u.Undo(); }, 100, false },
        { "200 ms after an undo", [](UndoSystem& u) { u.Undo(); }, 200, true },
        { "2.9 s after a clear", [](UndoSystem& u) { u.Clear(); }, 2900, false },
        { "3.1 s after a clear", [](UndoSystem& u) { u.Clear(); }, 3100, true },
        { "while disabled", [](UndoSystem& u) { u.SetEnabled(false); }, 500, false },
        { "enabled again", [](UndoSystem& u) { u.SetEnabled(false), u.SetEnabled(true); }, 500, true },
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> journal;
        int64_t now = 100000 * kMs;
        UndoSystem undo([&now] { return now; }, [](std::function<void()>) { return true; });
        undo.AddChange(std::make_unique<KnobChange>(journal, 1, 0, 1));
        now += 500 * kMs;
        c.before(undo);
        now += c.waitMs * kMs;
        undo.AddChange(std::make_unique<KnobChange>(journal, 2, 0, 1));
        EXPECT_EQ(undo.GetChangeName(undo.GetCurrentIndex()) == "k2 : 0 > 1", c.recorded) << c.what;
    }
}

TEST_F(UndoHistory, UndoRedoAndANewChangeAfterAnUndoDropsTheRedoSteps)
{
    Knob(1, 0, 1);
    Wait(500);
    Knob(2, 0, 2);
    Wait(500);
    mUndo.Undo();
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);
    EXPECT_TRUE(mUndo.CanRedo());
    mUndo.Redo();
    EXPECT_EQ(mJournal, (std::vector<std::string> { "undo k2 : 0 > 2", "redo k2 : 0 > 2" }));
    Wait(500);
    mUndo.Undo();
    Wait(500);
    Knob(3, 0, 3);
    EXPECT_FALSE(mUndo.CanRedo());
    EXPECT_EQ(Names(), (std::vector<std::string> { "k1 : 0 > 1", "k3 : 0 > 3" }));

    // Out-of-range moves do nothing.
    mJournal.clear();
    mUndo.GoToChange(3);
    mUndo.GoToChange(-1);
    EXPECT_TRUE(mJournal.empty());
    EXPECT_EQ(mUndo.GetCurrentIndex(), 2);
}

TEST_F(UndoHistory, AMoveAcrossAPresetLoadUndoesOnlyThePresetAndRedoesFromIt)
{
    Knob(1, 0, 1);
    Wait(500);
    Preset("Preset Load : Dusk");
    for (int knob = 2; knob <= 4; ++knob)
    {
        Wait(500);
        Knob(knob, 0, knob);
    }
    mUndo.GoToChange(1);
    EXPECT_EQ(mJournal, (std::vector<std::string> { "undo Preset Load : Dusk" }));
    EXPECT_EQ(mUndo.GetCurrentIndex(), 1);

    mJournal.clear();
    mUndo.GoToChange(5);
    EXPECT_EQ(mJournal, (std::vector<std::string> { "redo Preset Load : Dusk", "redo k2 : 0 > 2", "redo k3 : 0 > 3",
                                                    "redo k4 : 0 > 4" }));
    EXPECT_EQ(mUndo.GetCurrentIndex(), 5);
}

TEST_F(UndoHistory, AStepThatCannotFinishIsRetriedOnTheNextMessageTurn)
{
    int undoCalls = 0;
    mUndo.AddLambdaChange([] { return true; }, [&undoCalls] { return ++undoCalls >= 3; }, "Slow");
    EXPECT_EQ(mUndo.GetChangeName(1), "Slow");
    Wait(500);
    mUndo.Undo();
    EXPECT_TRUE(mUndo.IsChangingIndex());
    // Further moves and changes wait for it.
    mUndo.Redo();
    Wait(500);
    Knob(1, 0, 1);
    EXPECT_EQ(mUndo.GetNbChanges(), 1);
    RunPosted();
    EXPECT_TRUE(mUndo.IsChangingIndex());
    RunPosted();
    EXPECT_FALSE(mUndo.IsChangingIndex());
    EXPECT_EQ(undoCalls, 3);
    EXPECT_EQ(mUndo.GetCurrentIndex(), 0);
    EXPECT_TRUE(mPosted.empty());

    // A continuation that outlives its history does nothing.
    auto shortLived = std::make_unique<UndoSystem>([this] { return mNow; }, [this](std::function<void()> work) {
        mPosted.push_back(std::move(work));
        return true;
    });
    shortLived->AddLambdaChange([] { return true; }, [] { return false; }, "Never");
    Wait(500);
    shortLived->Undo();
    shortLived.reset();
    RunPosted();
}

TEST_F(UndoHistory, UndoOrderFollowsTheTransactionAndListenersAreToldOnce)
{
    CountingListener listener;
    mUndo.AddListener(&listener);
    mUndo.AddListener(&listener);
    CountingListener stranger;
    mUndo.RemoveListener(&stranger);

    mUndo.BeginTransaction("Forward", false);
    Knob(1, 0, 1);
    Knob(2, 0, 1);
    mUndo.EndTransaction(false);
    EXPECT_EQ(listener.mCalls, 2);
    Wait(500);
    mUndo.BeginTransaction("Backward", true);
    Knob(3, 0, 1);
    Knob(4, 0, 1);
    mUndo.EndTransaction(false);
    Wait(500);
    mUndo.GoToChange(0);
    EXPECT_EQ(mJournal, (std::vector<std::string> { "undo k4 : 0 > 1", "undo k3 : 0 > 1", "undo k1 : 0 > 1",
                                                    "undo k2 : 0 > 1" }));
    EXPECT_EQ(listener.mCalls, 5);
    mUndo.RemoveListener(&listener);
    mUndo.Clear();
    EXPECT_EQ(listener.mCalls, 5);
    EXPECT_EQ(mUndo.GetNbChanges(), 0);
}
