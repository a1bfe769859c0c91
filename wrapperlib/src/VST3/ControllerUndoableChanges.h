#pragma once
// The controller's own undoable changes: one parameter's move, and a whole preset load taken
// back or applied again through the preset manager.

#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include <cstdint>
#include <string>

namespace Orvessa::DuzeZeroduzOze {
class PresetManager;
}

namespace Orvessa::WrapperLib {

class BaseController;

class ParameterUndoableChange : public UndoableChange
{
public:
    ParameterUndoableChange(BaseController& controller, uint32_t id, ParamValue before, ParamValue after);
    // Pushed back through an edit gesture of the controller's own, then the preset is modified.
    bool Redo() override { return Apply(mAfter); }
    bool Undo() override { return Apply(mBefore); }
    // Another move of the same parameter: this one ends where that one ends.
    bool MergeWith(const UndoableChange* other) override;
    bool IsNoOp() const override { return mBefore == mAfter; }
    uint32_t GetParamId() const { return mId; }

private:
    bool Apply(const ParamValue& value);
    void Rename();
    std::string ValueText(const ParamValue& value) const;

    BaseController& mController;
    uint32_t mId;
    ParamValue mBefore;
    ParamValue mAfter;
};

class PresetUndoableChange : public UndoableChange
{
public:
    // Without `name`, named after the loaded preset (or its part).
    PresetUndoableChange(DuzeZeroduzOze::PresetManager& manager, bool markOnUndo, DuzeZeroduzOze::PresetData before,
                         DuzeZeroduzOze::PresetData after, int32_t part, const std::string& name, bool markOnRedo);
    // Throw std::runtime_error while the manager has no browser controller.
    bool Redo() override { return Apply(mAfter, mMarkOnRedo); }
    bool Undo() override { return Apply(mBefore, mMarkOnUndo); }
    bool RestoresWholeState() const override { return true; }

private:
    bool Apply(const DuzeZeroduzOze::PresetData& preset, bool mark);

    DuzeZeroduzOze::PresetManager& mManager;
    DuzeZeroduzOze::PresetData mBefore;
    DuzeZeroduzOze::PresetData mAfter;
    bool mMarkOnUndo;
    bool mMarkOnRedo;
    int32_t mPart;
};

} // namespace Orvessa::WrapperLib
