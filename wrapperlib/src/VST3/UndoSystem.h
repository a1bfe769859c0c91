#pragma once
// The undo history of one plug-in instance: transactions of undoable changes, grouped by edit
// gestures, explicit transactions and the time between changes, and moved through by index on
// the message thread.

#include "wrapperlib/src/VST3/IUndoSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

class UndoableChange
{
public:
    virtual ~UndoableChange() = default;
    // False when the change could not finish yet; the move is tried again later.
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // True when `other` was absorbed into this change.
    virtual bool MergeWith(const UndoableChange* /*other*/) { return false; }
    virtual bool IsNoOp() const { return false; }
    // A change that brings back a whole preset: undoing it makes the later changes moot.
    virtual bool RestoresWholeState() const { return false; }
    const std::string& GetName() const { return mName; }

protected:
    std::string mName;
};

class LambdaUndoableChange : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name);
    // An empty action throws std::bad_function_call.
    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

class UndoTransaction
{
public:
    // Offered to the changes from the last back; one that absorbs it and is then a no-op leaves.
    void AddChange(std::unique_ptr<UndoableChange> change);

    std::vector<std::unique_ptr<UndoableChange>> mChanges;
    // How many of the changes are in effect.
    int32_t mApplied = 0;
    std::string mName;
    // Undo runs from the last change back to the first; redo always runs forward.
    bool mReverseUndo = true;
};

class UndoSystem : public IUndoSystem
{
public:
    // Steady-clock nanoseconds.
    using Clock = std::function<int64_t()>;
    // Runs a function later on the message thread; false when it could not be posted.
    using Poster = std::function<bool(std::function<void()>)>;

    UndoSystem();
    // Tests give their own time and message turn.
    UndoSystem(Clock clock, Poster poster);
    ~UndoSystem() override;
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    // IUndoSystem.
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) override;
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    int GetCurrentIndex() const override { return mCurrentIndex; }
    int GetNbChanges() const override { return static_cast<int>(mTransactions.size()); }
    std::string GetChangeName(int index) const override;
    void Undo() override;
    bool CanUndo() const override { return mCurrentIndex > 0; }
    void Redo() override;
    bool CanRedo() const override { return mCurrentIndex < GetNbChanges(); }
    bool IsChangingIndex() const override { return mMoving; }
    void Clear() override;
    void GoToChange(int index) override;
    void BeginTransaction(const std::string& name, bool reverseUndo) override;
    void EndTransaction(bool allowMerge) override;
    void SetNextChangeName(const std::string& name) override;
    void KeepTransactionOpen() override { mTransactionOpen = true; }
    void MarkEdited() override { mLastEditTime = mClock(); }
    bool IsTransactionOpen() const override { return mTransactionOpen; }
    bool HasPendingChangeName() const override;
    bool WillStartNewTransaction() const override;
    void SetReverseUndoOrder(bool reverseUndo) override;

    // Every change enters here; one that is not recorded is destroyed.
    void AddChange(std::unique_ptr<UndoableChange> change);
    // A parameter's edit gesture: its changes form one transaction.
    void BeginParamGesture(uint32_t id);
    void EndParamGesture(uint32_t id);
    bool IsGestureOpen() const { return !mEditedParams.empty(); }
    // Each listener once; a listener not in the set is ignored.
    void AddListener(Listener* listener) { mListeners.insert(listener); }
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }
    const UndoTransaction* GetTransaction(int index) const;
    void SetClock(Clock clock) { mClock = std::move(clock); }

    static constexpr float kJoinNs = 1.2e8f;
    static constexpr float kQuietAfterClearNs = 3e9f;

private:
    bool IgnoresChanges(int64_t now) const;
    // Undoes or redoes changes towards the target; a change that cannot finish posts the rest.
    void UpdateCurrentTransactionNumber();
    void RemoveEmptyTransactions();
    void TellListeners();
    static bool Within(int64_t now, int64_t since, float limitNs)
    {
        return static_cast<float>(now - since) < limitNs;
    }

    Clock mClock;
    Poster mPoster;
    // Continuations posted to the message thread hold it weakly.
    std::shared_ptr<UndoSystem*> mAlive;

    std::set<Listener*> mListeners;
    int mCurrentIndex = 0;
    int mTargetIndex = 0;
    std::vector<std::unique_ptr<UndoTransaction>> mTransactions;
    bool mMoving = false;
    bool mTransactionOpen = false;
    bool mPendingReverseUndo = true;
    bool mNewTransactionRequested = false;
    bool mEnabled = true;
    std::string mPendingTransactionName;
    std::set<uint32_t> mEditedParams;
    bool mGestureStarted = false;
    int64_t mLastEditTime = 0;
    int64_t mLastStepTime = 0;
    std::string mNextChangeName;
    bool mNextNamePending = false;
    int64_t mNextNameTime = 0;
    int64_t mLastClearTime = 0;
};

} // namespace Orvessa::WrapperLib
