#include "wrapperlib/src/VST3/UndoSystem.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <utility>

namespace Orvessa::WrapperLib {

namespace {

int64_t SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool PostToMessageThread(std::function<void()> work)
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr
           && juce::MessageManager::callAsync(std::move(work));
}

} // namespace

LambdaUndoableChange::LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string name)
    : mRedo(std::move(redo))
    , mUndo(std::move(undo))
{
    mName = std::move(name);
}

void UndoTransaction::AddChange(std::unique_ptr<UndoableChange> change)
{
    bool absorbed = false;
    for (auto it = mChanges.rbegin(); it != mChanges.rend(); ++it)
    {
        if (!(*it)->MergeWith(change.get()))
            continue;
        absorbed = true;
        if ((*it)->IsNoOp())
            mChanges.erase(std::next(it).base());
        break;
    }
    if (!absorbed)
        mChanges.push_back(std::move(change));
    mApplied = static_cast<int32_t>(mChanges.size());
}

UndoSystem::UndoSystem() : UndoSystem(SteadyNow, PostToMessageThread) {}

UndoSystem::UndoSystem(Clock clock, Poster poster)
    : mClock(std::move(clock))
    , mPoster(std::move(poster))
    , mAlive(std::make_shared<UndoSystem*>(this))
{
}

UndoSystem::~UndoSystem() = default;

void UndoSystem::AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), name));
}

bool UndoSystem::IgnoresChanges(int64_t now) const
{
    return mMoving || Within(now, mLastStepTime, kJoinNs) || !mEnabled || Within(now, mLastClearTime, kQuietAfterClearNs);
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    const int64_t now = mClock();
    if (IgnoresChanges(now))
        return;
    const int64_t previousEdit = mLastEditTime;
    mLastEditTime = now;
    if (mNextNamePending && Within(now, mNextNameTime, kJoinNs))
    {
        mNewTransactionRequested = true;
        mPendingTransactionName = mNextChangeName;
    }
    mNextNamePending = false;

    const bool joins = CanUndo() && !CanRedo() && !mNewTransactionRequested
                       && (mTransactionOpen || Within(now, previousEdit, kJoinNs)
                           || (!mEditedParams.empty() && !mGestureStarted));
    if (joins)
    {
        mTransactions[static_cast<size_t>(mCurrentIndex - 1)]->AddChange(std::move(change));
    }
    else
    {
        mTransactions.erase(mTransactions.begin() + mCurrentIndex, mTransactions.end());
        auto transaction = std::make_unique<UndoTransaction>();
        transaction->mName = std::move(mPendingTransactionName);
        transaction->mReverseUndo = mTransactionOpen ? mPendingReverseUndo : true;
        transaction->AddChange(std::move(change));
        mTransactions.push_back(std::move(transaction));
        mCurrentIndex = GetNbChanges();
        mNewTransactionRequested = false;
        mPendingTransactionName.clear();
    }
    mGestureStarted = false;
    RemoveEmptyTransactions();
    TellListeners();
}

void UndoSystem::BeginParamGesture(uint32_t id)
{
    if (mEditedParams.empty())
        mGestureStarted = true;
    mEditedParams.insert(id);
}

void UndoSystem::EndParamGesture(uint32_t id)
{
    mEditedParams.erase(id);
    // A change recorded during the gesture: the next 120 ms still join its transaction.
    if (!mGestureStarted)
        mLastEditTime = mClock();
    RemoveEmptyTransactions();
}

void UndoSystem::RemoveEmptyTransactions()
{
    if (!mEditedParams.empty())
        return;
    bool removed = false;
    for (int i = GetNbChanges() - 1; i >= 0; --i)
    {
        if (!mTransactions[static_cast<size_t>(i)]->mChanges.empty())
            continue;
        mTransactions.erase(mTransactions.begin() + i);
        if (i < mCurrentIndex)
            --mCurrentIndex;
        removed = true;
    }
    if (removed)
        TellListeners();
}

void UndoSystem::TellListeners()
{
    // A listener may leave while it is told.
    const std::set<Listener*> listeners = mListeners;
    for (Listener* listener : listeners)
    {
        if (mListeners.count(listener) != 0)
            listener->onUndoHistoryChanged();
    }
}

std::string UndoSystem::GetChangeName(int index) const
{
    if (index == 0)
        return "Initial State";
    const UndoTransaction* transaction = GetTransaction(index - 1);
    if (transaction == nullptr)
        return {};
    if (!transaction->mName.empty())
        return transaction->mName;
    if (transaction->mChanges.empty())
        return "<Empty Transaction>";
    std::string name;
    for (const auto& change : transaction->mChanges)
        name += (name.empty() ? "" : " | ") + change->GetName();
    return name;
}

const UndoTransaction* UndoSystem::GetTransaction(int index) const
{
    return index >= 0 && index < GetNbChanges() ? mTransactions[static_cast<size_t>(index)].get() : nullptr;
}

void UndoSystem::Undo()
{
    if (CanUndo())
        GoToChange(mCurrentIndex - 1);
}

void UndoSystem::Redo()
{
    if (CanRedo())
        GoToChange(mCurrentIndex + 1);
}

void UndoSystem::Clear()
{
    mMoving = true;
    mTransactions.clear();
    mCurrentIndex = 0;
    mLastClearTime = mClock();
    mMoving = false;
    TellListeners();
}

void UndoSystem::GoToChange(int index)
{
    if (index < 0 || index > GetNbChanges() || mMoving)
        return;
    mTargetIndex = index;
    mMoving = true;
    UpdateCurrentTransactionNumber();
}

void UndoSystem::UpdateCurrentTransactionNumber()
{
    const auto postRest = [this] {
        mLastStepTime = mClock();
        const bool posted = mPoster([alive = std::weak_ptr<UndoSystem*>(mAlive)] {
            if (const auto system = alive.lock())
                (*system)->UpdateCurrentTransactionNumber();
        });
        if (!posted)
        {
            // Nothing would ever finish the move: end it where it stands.
            LogText::Log("internal", CLog::kError, "The undo history could not continue its move to step ",
                         mTargetIndex, "; it stops at step ", mCurrentIndex);
            mMoving = false;
            TellListeners();
        }
    };
    const int target = mTargetIndex;
    int& current = mCurrentIndex;

    if (target < current)
    {
        // Undoing a preset load brings the whole earlier state back: the later changes need not
        // be undone one by one.
        for (int i = target; i < current; ++i)
        {
            UndoTransaction& transaction = *mTransactions[static_cast<size_t>(i)];
            const auto& changes = transaction.mChanges;
            int position = -1;
            for (int p = 0; p < static_cast<int>(changes.size()); ++p)
            {
                if (!changes[static_cast<size_t>(p)]->RestoresWholeState())
                    continue;
                if (position < 0 || !transaction.mReverseUndo)
                    position = p;
                if (transaction.mReverseUndo)
                    break;
            }
            if (position < 0)
                continue;
            transaction.mApplied = transaction.mReverseUndo ? position + 1
                                                            : static_cast<int32_t>(changes.size()) - position;
            for (int later = i + 1; later < current; ++later)
                mTransactions[static_cast<size_t>(later)]->mApplied = 0;
            current = i + 1;
            break;
        }
        while (current > target)
        {
            UndoTransaction& transaction = *mTransactions[static_cast<size_t>(current - 1)];
            const int size = static_cast<int>(transaction.mChanges.size());
            while (transaction.mApplied != 0)
            {
                const int next = transaction.mReverseUndo ? transaction.mApplied - 1 : size - transaction.mApplied;
                if (!transaction.mChanges[static_cast<size_t>(next)]->Undo())
                {
                    postRest();
                    return;
                }
                --transaction.mApplied;
            }
            mLastStepTime = mClock();
            --current;
        }
    }
    else if (target > current)
    {
        for (int i = target - 1; i >= current; --i)
        {
            UndoTransaction& transaction = *mTransactions[static_cast<size_t>(i)];
            const auto& changes = transaction.mChanges;
            int position = -1;
            for (int p = static_cast<int>(changes.size()) - 1; p >= 0 && position < 0; --p)
            {
                if (changes[static_cast<size_t>(p)]->RestoresWholeState())
                    position = p;
            }
            if (position < 0)
                continue;
            transaction.mApplied = position;
            for (int earlier = current; earlier < i; ++earlier)
            {
                UndoTransaction& skipped = *mTransactions[static_cast<size_t>(earlier)];
                skipped.mApplied = static_cast<int32_t>(skipped.mChanges.size());
            }
            current = i;
            break;
        }
        while (current < target)
        {
            UndoTransaction& transaction = *mTransactions[static_cast<size_t>(current)];
            while (transaction.mApplied < static_cast<int32_t>(transaction.mChanges.size()))
            {
                if (!transaction.mChanges[static_cast<size_t>(transaction.mApplied)]->Redo())
                {
                    postRest();
                    return;
                }
                ++transaction.mApplied;
            }
            mLastStepTime = mClock();
            ++current;
        }
    }
    mMoving = false;
    TellListeners();
}

void UndoSystem::BeginTransaction(const std::string& name, bool reverseUndo)
{
    mTransactionOpen = true;
    mNewTransactionRequested = true;
    mPendingReverseUndo = reverseUndo;
    mPendingTransactionName = name;
    mNextNamePending = false;
}

void UndoSystem::EndTransaction(bool allowMerge)
{
    mTransactionOpen = false;
    mNewTransactionRequested = !allowMerge;
    mPendingTransactionName.clear();
}

void UndoSystem::SetNextChangeName(const std::string& name)
{
    if (mTransactionOpen)
        return;
    mNextChangeName = name;
    mNextNameTime = mClock();
    mNextNamePending = true;
}

bool UndoSystem::HasPendingChangeName() const
{
    return mNextNamePending && Within(mClock(), mNextNameTime, kJoinNs);
}

bool UndoSystem::WillStartNewTransaction() const
{
    const int64_t now = mClock();
    if (IgnoresChanges(now))
        return false;
    if (!CanUndo() || CanRedo() || mNewTransactionRequested)
        return true;
    if (mTransactionOpen || Within(now, mLastEditTime, kJoinNs))
        return false;
    return mEditedParams.empty() || mGestureStarted;
}

void UndoSystem::SetReverseUndoOrder(bool reverseUndo)
{
    if (IgnoresChanges(mClock()))
        return;
    if (mNewTransactionRequested)
        mPendingReverseUndo = reverseUndo;
    else if (!mTransactions.empty())
        mTransactions.back()->mReverseUndo = reverseUndo;
}

} // namespace Orvessa::WrapperLib
