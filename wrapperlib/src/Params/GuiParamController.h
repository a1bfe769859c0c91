#pragma once
// The listener base of the editor's per-parameter bindings: told of the changes of its one
// parameter except its own, and unregistered from the parameter manager when it goes.

#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <cstdint>

namespace Orvessa::WrapperLib {

// What a parameter binding needs of the controller.
class IParamManager
{
public:
    virtual ~IParamManager() = default;
    virtual void UnregisterController(uint32_t id, IParamListener* controller) = 0;
};

// The origin code that announces changed MIDI-assignment data.
inline constexpr uint32_t kOriginMidiAssignment = 6;

class GuiParamController : public IParamListener
{
public:
    GuiParamController(IParamManager& manager, uint32_t paramId, uint32_t ownOrigin);
    ~GuiParamController() override;

    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override;
    virtual void OnValueChanged(const ParamValue& value) = 0;
    virtual void OnMidiAssignmentChanged(const ParamValue& value) {}

    uint32_t GetParamId() const { return mParamId; }

private:
    IParamManager& mManager;
    uint32_t mParamId;
    uint32_t mOwnOrigin;
};

} // namespace Orvessa::WrapperLib
