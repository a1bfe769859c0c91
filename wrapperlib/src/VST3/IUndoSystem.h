#pragma once
// The controller's undo history as the editor, the hardware controls and the preset manager see
// it: a list of transactions, each undone or redone as one step, moved through by index.

#include <functional>
#include <string>

namespace Orvessa::WrapperLib {

class IUndoSystem
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // After every change of the history: a new change, a move, a clear.
        virtual void onUndoHistoryChanged() {}
    };

    virtual ~IUndoSystem() = default;

    // A change made of a redo and an undo action; each answers false when it could not finish
    // yet and is tried again later on the message thread.
    virtual void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& name) = 0;
    // Changes are recorded only while enabled.
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // The number of transactions in effect; 0 is the initial state.
    virtual int GetCurrentIndex() const = 0;
    virtual int GetNbChanges() const = 0;
    // 0 names the initial state; n the n-th transaction.
    virtual std::string GetChangeName(int index) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    // True while a move through the history runs, continuations included.
    virtual bool IsChangingIndex() const = 0;
    virtual void Clear() = 0;
    virtual void GoToChange(int index) = 0;
    // Every change until the end joins one transaction of that name.
    virtual void BeginTransaction(const std::string& name, bool reverseUndo) = 0;
    // With `allowMerge`, the next change may still join the transaction just closed.
    virtual void EndTransaction(bool allowMerge) = 0;
    // A name for a new transaction made by a change within the next 120 ms.
    virtual void SetNextChangeName(const std::string& name) = 0;
    virtual void KeepTransactionOpen() = 0;
    virtual void MarkEdited() = 0;
    virtual bool IsTransactionOpen() const = 0;
    virtual bool HasPendingChangeName() const = 0;
    virtual bool WillStartNewTransaction() const = 0;
    virtual void SetReverseUndoOrder(bool reverseUndo) = 0;
};

} // namespace Orvessa::WrapperLib
