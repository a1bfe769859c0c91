#pragma once
// Serves a VST3 plug-in object (component, processor and controller in one) to a VST2 host:
// owns the effect record the host holds, answers its dispatcher, and stands in for the host
// towards the VST3 side (host context, edit reports, editor frame).

#include "platform/vst2/Vst2Abi.h"
#include "wrapperlib/src/VST3/HostProcessData.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Orvessa {
class NKSHostNotifier;
}

namespace Steinberg::Vst {

// What a VST2 host learns of the class: the factory's texts for it.
struct Vst2ClassInfo
{
    std::string mName;
    std::string mVendor;
    std::string mVersion;
    // "|"-separated, as a VST3 factory gives them.
    std::string mSubCategories;
    TUID mClassId {};
};

class Vst2Wrapper final : public IComponentHandler, public IHostApplication, public IPlugFrame
{
public:
    // Null when `plugin` is no component with an audio processor, or fails to initialise.
    static Vst2Wrapper* create(IPtr<FUnknown> plugin, const Vst2ClassInfo& info, int32 uniqueId,
                               vst2::HostCallback hostCallback);
    ~Vst2Wrapper();

    vst2::SEffect* GetEffect() { return &mEffect; }
    static Vst2Wrapper* FromEffect(vst2::SEffect* effect);

    // The host's callback; null when the host gave none.
    vst2::HostCallback GetHostCallback() const { return mHostCallback; }
    intptr_t CallHost(int32 opcode, int32 index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    const std::string& GetHostProductText() const { return mHostProduct; }

    intptr_t Dispatch(int32 opcode, int32 index, intptr_t value, void* ptr, float opt);
    void SetParameter(int32 index, float value);
    float GetParameter(int32 index);
    void ProcessReplacing(float** inputs, float** outputs, int32 frames);

    intptr_t canDo(const char* text);
    intptr_t vendorSpecific(int32 index, intptr_t value, void* ptr, float opt);
    void getParameterLabel(int32 index, char* label);
    // Asks the host to redraw its view of the effect (programs, parameter texts).
    void updateDisplay();

    // FUnknown: the adapter is owned by its effect record, not by references.
    tresult PLUGIN_API queryInterface(const TUID iid, void** object) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    // IComponentHandler: the controller's edits become the host's automation.
    tresult PLUGIN_API beginEdit(ParamID id) override;
    tresult PLUGIN_API performEdit(ParamID id, ParamValue valueNormalized) override;
    tresult PLUGIN_API endEdit(ParamID id) override;
    tresult PLUGIN_API restartComponent(int32 flags) override;
    // IHostApplication: the controller sees the wrapper's name as its host.
    tresult PLUGIN_API getName(String128 name) override;
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override;
    // IPlugFrame.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

private:
    Vst2Wrapper(IPtr<FUnknown> plugin, const Vst2ClassInfo& info, int32 uniqueId, vst2::HostCallback hostCallback);
    bool init();
    // The VST2 index of a parameter; -1 for none.
    int32 IndexOf(ParamID id) const;
    void ReportEdit(int32 opcode, ParamID id, float value);
    bool HasEventBus(BusDirection direction);
    bool HasBypassParameter();
    bool NksPathActive();
    void SetActive(bool active);
    intptr_t GetChunk(void** data);
    intptr_t SetChunk(const void* data, intptr_t size);
    intptr_t EditorGetRect(vst2::SRect** rect);
    intptr_t EditorOpen(void* parent);
    void EditorClose();
    int32 ProgramCount();
    void ProgramName(int32 program, char* text);
    void QueueEvents(const vst2::SEvents* events);
    void ReadHostTime(ProcessContext& context);

    vst2::SEffect mEffect;
    vst2::HostCallback mHostCallback = nullptr;
    Vst2ClassInfo mInfo;
    IPtr<FUnknown> mPlugin;
    IPtr<IComponent> mComponent;
    IPtr<IAudioProcessor> mProcessor;
    IPtr<IEditController> mController;
    HostApplication mHostClasses;

    // The NKS notifier inside the controller; null when the controller is not a BaseController.
    Orvessa::NKSHostNotifier* mNksLink = nullptr;
    std::string mHostProduct;
    bool mHasEditor = false;

    std::vector<ParamID> mParamIds;
    std::unordered_map<ParamID, int32> mIndexOfId;

    double mSampleRate = 44100.0;
    int32 mBlockSize = 1024;
    bool mActive = false;
    bool mProcessing = false;
    int32 mProgram = 0;
    std::string mProgramName = "Default";

    std::vector<char> mChunk;
    IPtr<IPlugView> mView;
    vst2::SRect mEditorRect;

    // Host parameter changes wait here, from any thread, for the next block.
    struct PendingChange
    {
        ParamID mId;
        float mValue;
    };
    static constexpr uint32_t kPendingCapacity = 1024;
    std::array<PendingChange, kPendingCapacity> mPending {};
    std::array<std::atomic<bool>, kPendingCapacity> mPendingReady {};
    std::atomic<uint32_t> mPendingWrite { 0 };
    std::atomic<uint32_t> mPendingRead { 0 };
    Orvessa::WrapperLib::HostParameterChanges mChanges;
    Orvessa::WrapperLib::HostEventList mEvents;
};

} // namespace Steinberg::Vst
