#pragma once
// The small host object that stands where the plug-in controller will: it reads the product's
// contents description, owns the engine hosting (plug-ins manager, process-data manager, mixer),
// keeps the parameter values of the instrument slot, and answers the controller's services that
// the hosting calls. MIDI learn, macro mappings and MIDI output answer "none".

#include "wrapperlib/src/OrvessaProcessor/EngineTransition.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Steinberg::Vst {
struct ProcessData;
}

namespace Orvessa::WrapperLib {

class ContentLoader;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;
class ParameterDescriptors;

class EngineHostController : public IEngineHostController
{
public:
    EngineHostController();
    ~EngineHostController() override;
    EngineHostController(const EngineHostController&) = delete;
    EngineHostController& operator=(const EngineHostController&) = delete;

    // Reads the contents description at `documentPath`, loads its engine library (or the file
    // `engineOverride` names) and binds the parameters. False, logged, when any step fails.
    bool Initialize(const std::string& documentPath, const std::string& hostName,
                    const std::optional<std::string>& engineOverride = std::nullopt);
    // The host's sample rate and, when it guarantees one, its block size (1 to 4,095).
    void SetupProcessing(float sampleRate, std::optional<int32_t> maxBlockSize);
    void SetActive(bool active);
    // One host block, as the controller's audio callback runs it.
    bool Process(Steinberg::Vst::ProcessData& data);
    // Message-thread work: the 20 ms drain and the end of finished engine swaps.
    void Idle();

    // Parameter values of the instrument slot, by id; a change outside a block is sent at once.
    bool SetParameterValue(uint32_t id, float normalised);
    // Sends every value to the engine again, as a preset load does.
    bool Rebind();
    // Replaces the processor of a slot with a new one of the same kind, the old one fading out
    // as `kind` says.
    bool SwapEngine(uint32_t slot, int32_t kind);
    ParameterDescriptors& Descriptors();
    PlugInsManager& Manager() { return *mManager; }
    ProcessDataManager& DataManager() { return *mDataManager; }
    PlugInsMixer& Mixer() { return *mMixer; }
    SEngineTransition& Transition() { return mTransition; }
    // Values the engine reported back, in arrival order (id, value).
    std::vector<std::pair<uint32_t, ParamValue>> TakeReportedValues();

    // --- IEngineHostController -------------------------------------------------------------------
    const ParamDescriptor& GetDescriptor(uint32_t id) override;
    std::optional<float> GetParameterValue(uint32_t id) override;
    bool GetParameterData(uint32_t id, std::vector<unsigned char>& bytes) override;
    void PushParamValue(int32_t source, uint32_t id, const ParamValue& value) override;
    void UpdateParametersFromProcessor() override {}
    uint32_t GetSlotCount() const override;
    uint32_t GetSlotInstrumentId(uint32_t slot) const override;
    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) override;
    bool IsAudioProcessingActive() override { return mAudioActive.load(); }
    bool IsPresetLoading() override { return false; }

private:
    ParamValue* ValueOf(uint32_t id);
    std::optional<uint32_t> FindNamedParamId(std::string_view name, uint32_t slot);

    std::unique_ptr<ContentLoader> mLoader;
    std::unique_ptr<PlugInsManager> mManager;
    std::unique_ptr<ProcessDataManager> mDataManager;
    std::unique_ptr<PlugInsMixer> mMixer;
    SEngineTransition mTransition;
    std::vector<ParamValue> mVstValues;
    std::vector<ParamValue> mInternalValues;
    std::atomic<bool> mAudioActive { false };
    std::atomic<uint32_t> mFinishedTransitions { 0 };
    bool mLoaded = false;
    std::mutex mReportedMutex;
    std::vector<std::pair<uint32_t, ParamValue>> mReported;
};

} // namespace Orvessa::WrapperLib
