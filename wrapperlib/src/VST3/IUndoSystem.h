#pragma once
// The controller's undo history as its other users see it: undoable changes opened under a name
// and closed, and changes registered as a pair of actions.

#include <functional>
#include <string>

namespace Orvessa::WrapperLib {

class IUndoSystem
{
public:
    virtual ~IUndoSystem() = default;

    // True while an undoable change is open.
    virtual bool IsRecording() const = 0;
    virtual void BeginChange(const std::string& name) = 0;
    virtual void EndChange() = 0;
    // A change made of a redo and an undo action, each answering whether it worked.
    virtual void RegisterChange(const std::string& name, std::function<bool()> redo, std::function<bool()> undo) = 0;
    // True while the history undoes or redoes a change.
    virtual bool IsBusy() const = 0;
};

} // namespace Orvessa::WrapperLib
