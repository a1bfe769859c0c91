#pragma once
// What the engine hosting needs of the plug-in controller: parameter values and descriptors of
// the slots, the reserved parameter ids, the processing state, and the hooks of the subsystems
// around it (MIDI learn, macro mappings, editor) that answer "none" while those do not exist.

#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Orvessa::WrapperLib {

// A MIDI learn assignment of a controller on a channel, as the engine hosting reads it
// (bounds on the normalised scale).
struct SHostMidiAssignment
{
    uint32_t mParamId = kNoParamId;
    bool mEnabled = false;
    float mMin = 0.0f;
    float mMax = 1.0f;
    bool mRelative = false;
    int32_t mTakeoverMode = 0;
};

// Where a parameter value comes from when it is pushed to the controller.
enum EValueSource : int32_t
{
    kFromProcessor = 3,
};

class IEngineHostController
{
public:
    virtual ~IEngineHostController() = default;

    // --- parameters ----------------------------------------------------------------------------
    // The descriptor of a parameter id, by its slot's instrument; the not-found descriptor else.
    virtual const ParamDescriptor& GetDescriptor(uint32_t id) = 0;
    // The current float value of a parameter; none when there is no such parameter or it holds data.
    virtual std::optional<float> GetParameterValue(uint32_t id) = 0;
    // The current bytes of a data parameter (a float gives its four bytes).
    virtual bool GetParameterData(uint32_t id, std::vector<unsigned char>& bytes) = 0;
    // A value for the parameter; values from the processor arrive on the message thread.
    virtual void PushParamValue(int32_t source, uint32_t id, const ParamValue& value) = 0;
    // Called at the end of every drain of the engine's reports.
    virtual void UpdateParametersFromProcessor() = 0;

    // --- slots and reserved parameters --------------------------------------------------------
    virtual uint32_t GetSlotCount() const = 0;
    // The instrument in a slot; 0 for none.
    virtual uint32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    virtual std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) = 0;
    virtual std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) = 0;

    // --- processing state ------------------------------------------------------------------------
    // True while the host processes audio: values then travel through the rings.
    virtual bool IsAudioProcessingActive() = 0;
    virtual bool IsPresetLoading() = 0;
    // 1 while a multi-slot preset loads.
    virtual int32_t GetPresetLoadMode() const { return 0; }

    // --- hooks of the neighbouring subsystems -----------------------------------------------------
    virtual std::optional<SHostMidiAssignment> FindMidiAssignment(uint32_t controller, uint32_t channel)
    {
        (void)controller;
        (void)channel;
        return std::nullopt;
    }
    virtual bool IsMapped(uint32_t id)
    {
        (void)id;
        return false;
    }
    virtual bool HasMacroMappings() { return false; }
    virtual std::optional<std::pair<uint32_t, float>> TranslateSlotParameter(uint32_t id, float value)
    {
        (void)id;
        (void)value;
        return std::nullopt;
    }
    virtual bool IsSlotEditorBuilt(uint32_t slot)
    {
        (void)slot;
        return false;
    }
    virtual bool WantsSecondReadBack(uint32_t slot)
    {
        (void)slot;
        return false;
    }
    // {parameter id, value} pairs of the slot's polyphony limiter, sent at binding.
    virtual std::vector<std::pair<uint32_t, float>> GetPolyLimiterValues(uint32_t slot)
    {
        (void)slot;
        return {};
    }
};

} // namespace Orvessa::WrapperLib
