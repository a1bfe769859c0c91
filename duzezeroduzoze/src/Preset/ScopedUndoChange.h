#pragma once
// One named undo transaction for the life of a scope, opened only when none is open already, so
// that an operation called from inside a larger one joins the larger transaction.

#include "wrapperlib/src/VST3/IUndoSystem.h"

#include <string>

namespace Orvessa::DuzeZeroduzOze {

class ScopedUndoChange
{
public:
    ScopedUndoChange(WrapperLib::IUndoSystem* undo, const std::string& name)
        : mUndo(undo != nullptr && !undo->IsTransactionOpen() ? undo : nullptr)
    {
        if (mUndo != nullptr)
            mUndo->BeginTransaction(name, true);
    }
    ~ScopedUndoChange()
    {
        if (mUndo != nullptr)
            mUndo->EndTransaction(false);
    }
    ScopedUndoChange(const ScopedUndoChange&) = delete;
    ScopedUndoChange& operator=(const ScopedUndoChange&) = delete;

private:
    WrapperLib::IUndoSystem* mUndo;
};

} // namespace Orvessa::DuzeZeroduzOze
