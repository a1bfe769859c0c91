#pragma once
// The one object per plug-in instance that the host talks to: component, audio processor and
// edit controller at once, owner of the instrument slots' records, parameters and managers.

#include "duzezeroduzoze/src/Preset/IPresetController.h"
#include "duzezeroduzoze/src/Preset/PresetData.h"
#include "wrapperlib/src/OrvessaProcessor/EngineTransition.h"
#include "wrapperlib/src/OrvessaProcessor/IEngineHostController.h"
#include "duzezeroduzoze/src/Standalone/StandaloneHostNotifier.h"
#include "wrapperlib/src/VST3/BaseControllerInitFirst.h"
#include "wrapperlib/src/VST3/ControllerMessageQueue.h"
#include "wrapperlib/src/VST3/ControllerPresetHooks.h"
#include "wrapperlib/src/VST3/ControllerSlots.h"
#include "wrapperlib/src/VST3/IParametersModifier.h"
#include "wrapperlib/src/VST3/MidiConfigManager.h"
#include "wrapperlib/src/VST3/MidiRPN.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"
#include "wrapperlib/src/VST3/NksParamTree.h"
#include "wrapperlib/src/VST3/UndoSystem.h"

#include "platform/nks/NKSMetadata.h"
#include "platform/nks/NKSPlugin.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"

#include <array>
#include <deque>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace Steinberg {
class IPlugView;
}

namespace rapidxml {
template <class Ch>
class xml_node;
}

namespace juce {
class Component;
class PopupMenu;
}

namespace Orvessa::DuzeZeroduzOze {
class PresetManager;
}

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {
class SmartComponent;
}

namespace Orvessa::WrapperLib {

class BaseControllerMessageListener;
class JucedBaseView;
class JucedUIBuilder;
class JucedViewComp;
class ContentLoader;
class PlugInsManager;
class PlugInsMixer;
class ProcessDataManager;
class AudioPreviewPlayer;
class OutputMidiManager;
class OutputHWManager;
class RemoteController;
class SamplesManager;
struct SampleExportHelper;
class IParamListener;
class ParamListenerRegistry;
struct ParamDescriptor;
class ParameterDescriptors;
class IPerformanceManager;

class BaseController : public BaseControllerInitFirst,
                       public Steinberg::Vst::SingleComponentEffect,
                       public Steinberg::Vst::IMidiMapping,
                       public nks::INKS1Plugin,
                       public nks::INKSMetadataPlugin,
                       public DuzeZeroduzOze::IPresetController,
                       public IParametersModifier,
                       public IEngineHostController,
                       public DuzeZeroduzOze::StandaloneHostNotifier
{
public:
    // The product name comes from the file that holds this code.
    BaseController();
    // The same for a module file named `modulePath`, as a host would load it.
    explicit BaseController(const std::string& modulePath);
    ~BaseController() override;

    // Finds the product's description files from its name; called again by description reloads.
    virtual void InitResources(const std::string& productName);
    bool IsAAXWrapper() const;
    // Wrappers may initialise a controller again; hosts do not.
    bool IsWrapperHost() const;
    // Any failure is logged and answered kResultFalse; nothing thrown reaches the host.
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    bool IsInitialised() const { return mInitialised; }

    // IMidiMapping.
    Steinberg::tresult PLUGIN_API getMidiControllerAssignment(Steinberg::int32 busIndex, Steinberg::int16 channel,
                                                              Steinberg::Vst::CtrlNumber midiControllerNumber,
                                                              Steinberg::Vst::ParamID& id) override;
    // NKS plug-in interfaces.
    bool PLUGIN_API AnswerNKSHostQuery(Steinberg::int32 query, Steinberg::int32 value, Steinberg::int32& answer) override;
    Steinberg::int32 PLUGIN_API GetNKSMetadata(Steinberg::IBStream* stream) override;

    // Resolved description files; empty when not found.
    const std::string& GetParamXmlPath() const { return mParamXML; }
    const std::string& GetActionsXmlPath() const { return mActionsXML; }
    const std::string& GetControllersMidiPath() const { return mControllersMidiFile; }
    const std::string& GetGuiXmlPath() const { return mGUIXML; }
    const std::string& GetAccessibilityStatePath() const { return mAccessibilityStatePath; }
    const std::string& GetHostName() const { return mHostName; }

    SlotRecord& GetSlotRecord(ERecordSet set, uint32_t slot) { return mSlots[set][slot]; }
    ReservedParamIds& GetReservedIds(ERecordSet set, uint32_t slot) { return mReservedIds[set][slot]; }
    ParamListenerRegistry& GetListenerRegistry() { return *mListenerRegistry; }
    // Slot 0's host-visible parameters: the live ones are those the host sees.
    Steinberg::Vst::ParameterContainer& GetHostParameters(ERecordSet set)
    {
        return set == kLiveRecords ? parameters : mLoadingHostParameters;
    }

    // Parameter lookups. The preset loader's worker sees the loading copy while a background
    // load runs; every other thread sees the live records.
    int32_t GetLoaderMode() const;
    // `slot` 0 to 2.
    SlotData GetSlotData(uint32_t slot);
    // Null, logged, when the slot has no such parameter.
    BaseParameter* GetParamInterfaceFromId(uint32_t id, const SlotData& slotData);
    // Null for kNoParamId and for an id of no slot (logged).
    BaseParameter* GetParamObject(uint32_t id);
    // Throws std::out_of_range "ParamInterface <id> not found".
    ParamInterface* GetParamInterface(uint32_t id);
    const ParamInterface* GetParamInterfaceConst(uint32_t id);
    // Registers `listener` for the id (once); the parameter and whether this call registered.
    std::pair<ParamInterface*, bool> AddParamListener(uint32_t id, IParamListener* listener);

    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetReservedVstParamId(uint32_t index, uint32_t slot) const;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) const;
    bool HasReservedInternalParam(uint32_t index, uint32_t slot) const;
    bool HasReservedVstParam(uint32_t index, uint32_t slot) const;
    // Null when the instrument has no such parameter.
    ParamInterface* GetMandatoryParamInterface(uint32_t index, uint32_t slot);
    // Throw std::out_of_range naming the parameter when the instrument has none.
    ParamInterface* GetReservedInternalParamInterface(uint32_t index, uint32_t slot);
    ParamInterface* GetReservedVstParamInterface(uint32_t index, uint32_t slot);
    void AddMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void RemoveMandatoryParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void AddReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    void RemoveReservedInternalParamListener(uint32_t index, uint32_t slot, IParamListener* listener);
    // A host-visible parameter's discrete flag, item count and name; false when there is none.
    bool GetParamInfo(uint32_t id, bool& flag, uint32_t& itemCount, std::string& name);

    // Slot parameters. Creates the parameters of `instrumentId` (0: none) in a slot and fills the
    // slot's row of `tables` from the instrument's names; the same instrument again does nothing.
    bool CreateSlotParameters(SlotData& slotData, std::array<ReservedParamIds, kSlotCount>& tables, uint32_t instrumentId);
    // Slot queries, on the records the calling thread uses; `slot` 0 to 2.
    bool IsSlotLoaded(uint32_t slot) const override;
    uint32_t GetSlotInstrumentId(uint32_t slot) const override;
    // The descriptor of a parameter id; the default descriptor for slots beyond 3.
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const;
    // Whether a MIDI controller of the id's slot is assigned to the id.
    bool IsMidiControllerParam(uint32_t id) const;
    // Unit of a MIDI channel of the event input: channel + 1.
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;

    // Values: -1 for no parameter or a data value.
    float GetParamValue(uint32_t id) override;
    // The bytes of an internal data parameter; false, with size 0 and no data, for anything else.
    bool GetParamData(uint32_t id, size_t& size, const void*& data) override;
    // Renames a parameter; an empty name restores its description's. The host hears of a new
    // title of a host-visible parameter once the controller runs.
    void SetParamName(uint32_t id, const std::string& name);
    // Refreshes the cached MPE settings from slot 0's mandatory MPE parameters; true when the
    // one `id` stands for changed.
    bool UpdateMpeSettings(uint32_t id);
    struct SMpeSettings
    {
        bool mEnabled = false;
        int32_t mGlobalChannel = 0;
        int32_t mSlideCC = 74;
        int32_t mNoteChannels = 15;
    };
    const SMpeSettings& GetMpeSettings() const { return mMpe; }

    // The editor view the host holds; terminate resets it.
    void SetPlugView(Steinberg::IPlugView* view) { mPlugView = view; }

    // Message thread and timers. Start-up creates the listener, replacing any earlier one.
    void CreateMessageListener();
    BaseControllerMessageListener* GetMessageListener() { return mMessageListener.get(); }
    // Whether the caller may touch parameters now: on the message thread, or with no framework.
    static bool IsMessageThread();
    // On the message thread the message runs at once; elsewhere it is queued.
    void PostControllerMessage(int32_t kind, int32_t argument, float value);
    // Runs what other threads queued; the listener's timer calls it.
    void DrainMessageQueue();
    // One timer's chore; false stops that timer.
    bool RunTimerChore(int timerId);

    // Sets a parameter from any thread (elsewhere than the message thread: queued, true). False
    // for an unknown id or a value of the other kind; true when equal or applied.
    bool SetParamValueFromAnyThread(int32_t editKind, uint32_t id, ParamValue& value);
    // Every change that does not come from the host's parameter queue: from the message thread
    // applied at once, from any other queued (the value moved out). Non-zero when taken.
    int32_t PushParamValue(int32_t source, uint32_t id, ParamValue& value);
    // The engine side of a change.
    virtual void SendParamToProcessor(uint32_t id, const ParamValue& value);
    // Whether a change of the slot may go to an engine: no engine hosting at all (the send then
    // logs why it failed), or an engine in the slot's current position.
    bool SlotHasEngine(uint32_t slot);
    // Runs `work` while holding slot 0's mixer lock (without an engine manager, just runs it).
    void WithMainEngineLocked(const std::function<void()>& work);
    // Host edit gestures of slot 0's host-visible parameters.
    void BeginEdit(int32_t source, uint32_t id);
    void EndEdit(int32_t source, uint32_t id);
    uint32_t GetParamUnderEdition() const { return mParamUnderEdition; }
    // Shown when processing is set up at a rate outside 44.1 to 384 kHz.
    void NotifySamplerateUnsupported();
    void SetSampleRateSupported(bool supported) { mSampleRateSupported = supported; }
    // The editor's root component, which the focus timer keeps focused.
    void SetEditorComponent(juce::Component* component) { mEditorComponent = component; }

    // Host state. getState writes one preset record; setState reads one and leaves applying it
    // to the message thread.
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* stream) override;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* stream) override;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* stream) override;
    enum EReadState
    {
        kStateRead = 0,
        kStateFailed = 1,
        kStateEmpty = 2,
    };
    // Reads one record into `target`, which changes only when a whole record was read.
    int32_t readState(Steinberg::IBStream* stream, DuzeZeroduzOze::PresetData& target);
    const DuzeZeroduzOze::PresetData& GetHostState() const { return mHostState; }
    bool IsHostStateValid() const { return mHostStateValid; }

    // NKS pages. The section tree of slot 0's host parameters and the performance list, built
    // fresh on each call; the export writes both to "<instrument>_NKS2.txt" on the desktop and
    // shows them as a menu.
    std::vector<ParamSection> BuildParamSectionTree();
    std::vector<NksPerformanceEntry> BuildNksPerformanceList();
    void ExportNKSInfo() override;
    // Controller number to parameter id of a named MIDI configuration; null when there is none.
    virtual const std::map<int32_t, uint32_t>* FindMidiConfiguration(const std::string& name);
    // Shows the export's menu and forgets what is chosen.
    virtual void ShowNksMenu(juce::PopupMenu menu);
    // What GetNKSMetadata hands over: the performance page, the tree as groups of sections, and
    // the kind of control of bipolar knobs, on/off switches and waveform selectors.
    nks::NKSMetadata BuildNKSMetadata();
    // The metadata's bytes; non-zero when they could not be made.
    virtual Steinberg::int32 EncodeNKSMetadata(const nks::NKSMetadata& metadata, std::string& bytes);
    // ---- preset manager and host-state restore (BaseControllerPresets.cpp) -----------------------
    // Null until initialize has made it.
    DuzeZeroduzOze::PresetManager* GetPresetManager() { return mPresetManager.get(); }
    // Applies a record through the preset manager, its reserved entries first; with
    // `restoreModified`, a stored modified mark comes back. kResultOk without a manager.
    virtual Steinberg::tresult setStateFromPresetData(DuzeZeroduzOze::PresetData& data, bool restoreModified);
    // Message kind 2: the host state read by the last setState becomes live.
    void RestoreHostState();
    // Set by the preset manager while the current preset failed its signature check: getState
    // then writes only the last host state.
    void SetUnverifiedPresetLoaded(bool unverified) { mUnverifiedPresetLoaded = unverified; }
    static constexpr const char* kModifiedEntry = "__STATE__RESERVED__MODIFIED";
    static constexpr const char* kLikedEntry = "__STATE__RESERVED__LIKED";
    static constexpr const char* kPlaylistEntry = "__STATE__RESERVED__PL";
    static constexpr const char* kPlaylistEntryId = "__STATE__RESERVED__PL__UUID";
    static constexpr const char* kStageViewEntry = "__STATE__RESERVED__STAGE_VIEW";
    static constexpr const char* kMidiConfigEntry = "__STATE__RESERVED__MIDICONFIG";

    // What the preset manager asks of its controller. Loads write the live records on the
    // message thread.
    int32_t GetSlotInstrumentId(int slot, int layout) const override;
    BaseParameter* FindParameter(uint32_t id) override;
    void PushParamValue(uint32_t id, ParamValue&& value) override;
    void PrepareSlotInstrument(int, int32_t) override {}
    bool SendSlotParametersToEngine(uint32_t slot) override;
    void NotifySlotParameters(uint32_t slot, uint32_t origin) override;
    std::optional<uint32_t> GetMandatoryParamId(uint32_t index, uint32_t slot) override;
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t index, uint32_t slot) override;
    Preferences* GetSlotPreferences(int slot) override;
    bool SetStateFromPresetData(DuzeZeroduzOze::PresetData& preset) override;
    bool CanReadInstrumentDescription(int32_t instrumentId) override;
    bool RestartComponent(int32_t flags) override;

    // ---- loaded slot commit (BaseControllerLoadCommit.cpp) -----------------------------------------
    // A load on the preset loader's worker in mode 1 writes the slot's loading copy; the live
    // records keep serving everyone else until the message thread commits it.
    void BeginLoadStep(uint32_t slot, int32_t mode) override;
    void EndLoadStep() override;
    // Message thread, before the commit: where the loading copy holds the live slot's
    // instrument, every parameter the load did not write takes its live value.
    void AlignLoadedSlot(uint32_t slot);
    // Message thread: the slot's loaded values become live. With `withTables` the reserved rows
    // follow, and a slot whose instrument changed takes the loading copy's parameters whole.
    // Nothing happens unless a background load wrote the slot's loading copy.
    void CommitLoadedSlot(uint32_t slot, bool withTables);
    void PrepareAsyncHandOver(uint32_t slot) override { AlignLoadedSlot(slot); }
    void SwapSlotParameterSets(uint32_t slot, int32_t mode) override { CommitLoadedSlot(slot, mode != 0); }

    // ---- termination (BaseControllerTerminate.cpp) ------------------------------------------------
    // Stops the preset loader, forgets the view, drops the preset manager, every slot's
    // parameters and the units; initialize may run again. A failing step is logged, the rest of
    // the SDK's state released, and kResultFalse answered.
    Steinberg::tresult PLUGIN_API terminate() override;
    bool IsTerminating() const { return mTerminating; }

    OBJ_METHODS(BaseController, Steinberg::Vst::SingleComponentEffect)
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::Vst::SingleComponentEffect)

protected:
    Steinberg::tresult Initialize(Steinberg::FUnknown* context);
    // Throws CException for an instrument of the editor description's "database" element that
    // the registry does not know; a missing editor description is only logged.
    void CheckDatabaseInstruments();
    // The root unit and, when the instrument has program changes, a unit and a list of 128
    // programs per MIDI channel.
    void CreateUnitsAndProgramLists();
    void RemoveUnitsAndProgramLists();
    int32_t ApplyParamChange(int32_t source, uint32_t id, ParamValue& value, BaseParameter* param, uint32_t slot);
    void HandleControllerMessage(SControllerMessage& message);
    // Any thread; never allocates, locks or logs.
    bool QueueParamMessage(int32_t kind, int32_t argument, uint32_t id, ParamValue& value);
    const ParamDescriptor* FindDescriptor(uint32_t id, uint32_t slot) const;
    ERecordSet ChosenRecordSet() const;
    enum EReservedTable
    {
        kMandatoryTable,
        kReservedVstTable,
        kReservedInternalTable,
    };
    std::optional<uint32_t> ReservedId(EReservedTable table, uint32_t index, uint32_t slot) const;
    ParamInterface* ReservedInterface(EReservedTable table, uint32_t index, uint32_t slot);

    std::unique_ptr<BaseControllerMessageListener> mMessageListener;
    std::unique_ptr<ContentLoader> mContentLoader;
    ControllerMessageQueue mMessageQueue { 4096 };
    std::unique_ptr<ParamListenerRegistry> mListenerRegistry;
    std::string mParamXML;
    std::string mActionsXML;
    std::string mControllersMidiFile;
    std::string mGUIXML;
    std::string mAccessibilityStatePath;

    Steinberg::IPlugView* mPlugView = nullptr;
    std::array<std::array<SlotRecord, kSlotCount>, kRecordSetCount> mSlots;
    // Slot 0's host-visible parameters of the loading copy (the live ones are the SDK's own).
    Steinberg::Vst::ParameterContainer mLoadingHostParameters;

    std::string mHostName;
    // The kind of mHostName, worked out once: the audio thread copies it into every block.
    int32_t mHostKind = 0;
    int32_t mHostFamily = 0;
    uint32_t mInstrumentId = 0;
    uint32_t mPanicParamId = 0xFFFFFFFFu;

    SMpeSettings mMpe;
    // Raised while a slot's editor is rebuilt and while a preset state is applied: renames then
    // are not the host's business.
    bool mRebuildingSlotGui = false;
    // Read by the audio thread, which renders nothing meanwhile.
    std::atomic<bool> mApplyingPresetState { false };

    DuzeZeroduzOze::PresetData mHostState;
    bool mHostStateValid = false;
    int32_t mStateDumpCounter = 0;

    uint32_t mParamUnderEdition = 0xFFFFFFFFu;
    uint32_t mParamUnderAutomation = 0xFFFFFFFFu;
    uint32_t mParamBeingPerformed = 0xFFFFFFFFu;
    bool mInitialising = false;
    bool mInitialised = false;
    bool mTerminating = false;
    juce::Component* mEditorComponent = nullptr;

    bool mProcessingMayStart = true;
    // Raised while an engine swap is handled in the current block.
    std::atomic<bool> mEngineBusy { false };
    bool mSampleRateSupported = true;
    float mLowestSampleRate = 44100.0f;
    float mHighestSampleRate = 384000.0f;

    // ---- MIDI input: host values, MIDI controllers, MIDI learn and the reserved parameters' reactions ----
public:
    // The host's reads and writes of host-visible parameters; the MIDI CC helper parameters are
    // the road of MIDI controllers. Nothing thrown reaches the host.
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    // True when `id` is a program-change parameter and the change was taken.
    bool HandleProgramChange(uint32_t id, int32_t channelFilter, float value);
    // The parameter and normalised value a completed RPN/NRPN message sets.
    virtual bool MapRpnToParameter(uint32_t& outId, ParamValue& outValue, const SMidiRpnMessage& message);
    // Null for kNoParamId, internal ids and indexes out of range.
    VstParam* FindHostParameter(uint32_t id);
    // Slot 0's first MIDI CC helper id; kNoParamId when its instrument has none.
    uint32_t GetFirstMidiHelperId() const;
    static constexpr uint32_t kMidiHelperCount = 16 * 130;
    // 0: all channels; n: MIDI channel n only.
    int32_t GetMidiChannelFilter() const { return mCurrentMidiChannel > 0 ? mCurrentMidiChannel : 0; }
    MidiConfigManager& GetMidiConfigs() { return mMidiConfigs; }
    // The preset manager's and browser's side of MIDI input; null while there is none.
    void SetPresetHooks(IControllerPresetHooks* hooks) { mPresetHooks = hooks; }
    // The current output MIDI controller's name and RPN value mode (0 signed, 1 absolute).
    void SetOutputMidiController(const std::string& name, int32_t rpnValueMode)
    {
        mOutputControllerName = name;
        mRpnValueMode = rpnValueMode;
    }

    // MIDI learn.
    static bool IsAfterTouchController(int32_t number) { return number == 128; }
    static bool IsPitchBendController(int32_t number) { return number == 129; }
    static bool CheckAssignmentSpace(int32_t channels, int32_t controllersPerChannel)
    {
        return channels == 16 && controllersPerChannel == 130;
    }
    bool IsMidiLearnActive() const { return mMidiLearn.load(); }
    void SetMidiLearnActive(bool active);
    int32_t GetSelectedParamForAssignment() { return MIDICCAssignmentParamChanged(); }
    void SelectParamForAssignment(int32_t id, bool flag);
    void DeselectParamForAssignment() { SelectParamForAssignment(-1, false); }
    // -1 when the instrument has no "MIDI Assign".
    int32_t GetMidiAssignParamId() const;
    // Throws std::out_of_range when the instrument has no such parameter.
    uint32_t GetAssignmentChangedParamId();
    std::string GetParamName(uint32_t id) const;
    // Assigns (controller −1: unassigns) a parameter in configuration `config`, tells the editor
    // and, when asked, the host. False when nothing changed.
    bool SetMIDICCAssigned(uint32_t id, int32_t controller, int32_t channel, uint32_t config, bool notifyHost);
    void SetAssignmentBounds(uint32_t controller, uint32_t channel, uint32_t config, float min, float max);
    void SetLastSelectedParameterId(uint32_t id, bool unselect, bool toggleLearn);
    // The parameter selected for learning; -1 for none.
    int32_t MIDICCAssignmentParamChanged();
    int32_t GetAssignedParamId(uint32_t controller, uint32_t channel, uint32_t config) const;
    // Every incoming controller passes here first: learning assigns it to the selected parameter.
    void CaptureLearnedController(uint32_t controller, int32_t channel);
    virtual bool RefusesControllerForLearning(uint32_t /*controller*/, int32_t /*channel*/) const { return false; }

    // Hardware encoders.
    int32_t GetEncoderSteps(uint32_t id, float value);
    virtual int32_t ScaleEncoderSteps(int32_t steps);
    void NudgeParameter(uint32_t id, int32_t steps, float fraction);
    float GetLatchedButtonValue(uint32_t id, float value);

    // The controller's own reserved parameters turned into actions.
    void onParamChanged(uint32_t id, const ParamValue& value, int32_t source);
    // The item a value stands for among `count` items.
    static uint32_t ItemIndex(float value, uint32_t count);
    // Start-up: the controller listens to slot 0's reserved parameters.
    void ListenToReservedParams();
    int32_t GetTakeOverMode() const { return mTakeOverMode; }
    bool IsMultiCore() const { return mMultiCore.load(); }

protected:
    bool HandleMidiHelper(uint32_t id, uint32_t helperBase, double value);
    bool ApplyLearnedController(uint32_t controller, int32_t channel, double value, VstParam& helper);
    void PushAssignmentRecord(int32_t target, int32_t controller, int32_t channel, float min, float max,
                              bool modeFlag, uint32_t config);
    void RestartMidiMapping();
    const ParameterDescriptors* SlotZeroDescriptors() const;
    // Throws std::runtime_error when the preset manager has no browser controller yet.
    IControllerPresetHooks& PresetBrowser();

    MidiConfigManager mMidiConfigs;
    MidiRPN mRpnParser;
    IControllerPresetHooks* mPresetHooks = nullptr;
    std::string mOutputControllerName;
    int32_t mRpnValueMode = 1;
    std::atomic<bool> mMidiLearn { false };
    // The "MIDI Channel" item; -1 until its first change.
    int32_t mCurrentMidiChannel = -1;
    int32_t mTakeOverMode = 0;
    std::atomic<bool> mMultiCore { false };
    bool mLatencyReported = false;
    // Per controller: the last value of each absolute knob, the detents of a slow encoder, the
    // state of each latched button.
    std::map<uint32_t, float> mEncoderLastValues;
    float mEncoderAccumulator = 0.0f;
    std::map<uint32_t, bool> mLatchedButtons;
    std::unique_ptr<IParamListener> mReservedListener;
    // ---- preset manager and host-state restore -----------------------------------------------------
    // Makes the preset manager and its browser controller for slot 0's parameters.
    void CreatePresetManager();
    // Every parameter of the slot's live records, slot 0's host-visible ones included.
    template <typename Visit>
    void ForEachSlotParameter(uint32_t slot, Visit&& visit);
    std::unique_ptr<DuzeZeroduzOze::PresetManager> mPresetManager;
    // Installed as the MIDI input's hooks while the manager lives.
    std::unique_ptr<IControllerPresetHooks> mOwnPresetHooks;
    bool mUnverifiedPresetLoaded = false;

    // ---- loaded slot commit -------------------------------------------------------------------------
    // The loading copy of slot 0 made from the live records, values included.
    void CreateLoadingCopy();
    // The mode of the load step running; 0 outside one. The values a step writes into the
    // loading copy are marked as pending changes.
    std::atomic<int32_t> mLoadStepMode { 0 };

    // ---- termination --------------------------------------------------------------------------------
    // Waits, within a limit, while a slot's engine swap is in its first state.
    void WaitForEngineSwaps();
    // Both record sets' slots without parameters, instrument or name; reserved rows cleared.
    void EmptySlots();

    // ---- NKS host notifier (NKSHostNotifier.cpp) -------------------------------------------------------
public:
    // The NKS vendor-specific exchange with the host; the VST2 adapter links itself to it.
    NKSHostNotifier& GetNKSHostNotifier() { return mNksHostNotifier; }

protected:
    // The host context's NKS extension, unless a wrapper hosts the controller: a wrapper's host
    // reaches NKS through the wrapper's own channel.
    void TakeNKSHostExtension(Steinberg::FUnknown* context);
    void DropNKSHostExtension();

    NKSHostNotifier mNksHostNotifier;
    // Held from initialize to terminate; the notifier only points at it.
    Steinberg::IPtr<nks::INKSHostExtension> mNksHostExtension;

    // ---- deferred tasks, the start-up milestone and the key-colour timer (BaseControllerDeferred.cpp) ----
public:
    // A parameter name of the slot's current instrument, read at each call, to its id;
    // kNoParamId for a name the instrument lacks or an instrument without descriptors.
    std::function<uint32_t(std::string)> GetFunParamNameToId(uint32_t slot);
    // The performance tools' recorder, not owned; null while none is attached.
    void SetPerformanceManager(IPerformanceManager* manager) { mPerformanceManager = manager; }
    IPerformanceManager* GetPerformanceManager() const { return mPerformanceManager; }
    class NKSColorUpdaterTimer;
    // Null before the first editor.
    NKSColorUpdaterTimer* GetNksColorTimer() const { return mNksColorTimer.get(); }

protected:
    // The constructor of the process's only controller: "Boot first message", from the message
    // thread, unless the controller or every logging user is gone by then.
    void PostStartupMilestone();
    // Each new editor: one key-colour update for the NKS host, 500 ms later.
    void StartNksColorTimer();
    // The process's first editor made while a performance manager listens: "First CreateView
    // finished".
    void RecordFirstCreateView();

    IPerformanceManager* mPerformanceManager = nullptr;
    std::unique_ptr<NKSColorUpdaterTimer> mNksColorTimer;

    // ---- notices and the hardware controller's state (BaseControllerNotices.cpp) ---------------------
public:
    // The preset browser's missing-files popup, once an editor exists.
    void DisplayMissingFilePopup();
    // 2 connected, 0 or 1 not; any other state reaches the browser only. Both throw
    // std::runtime_error while a preset manager has no browser controller.
    void SetMidiControllerConnection(int32_t state);
    // The output MIDI manager's current hardware controller changed.
    void OnMidiControllerChanged(const std::string& name);
    // Empty for a setting never stored.
    std::string GetStringSetting(const std::string& name) const;

protected:
    std::map<std::string, std::string> mStringSettings;

    // ---- slot queries and parameter access for the rest of the program (BaseControllerSlotQueries.cpp) ----
public:
    // Empty for a slot beyond 2.
    std::optional<ParamSlotInfo> GetParamSlotInfo(uint32_t slot);
    bool IsSlotGuiVisible(uint32_t index) const override;
    // Set by whoever builds or drops a slot's editor part (index 0 to 2) and by the audio
    // thread for slot 0's monitor switch (index 3).
    void SetSlotGuiFlag(uint32_t index, bool set);
    int32_t GetPresetLoadMode() const override { return GetLoaderMode(); }
    // Slot 0's parameter of that name; empty for an unknown name or a data value.
    std::optional<float> GetParamValueByName(const std::string& name) override;
    // A controller-made change (kind 2) of a float parameter.
    void SetParamValue(uint32_t id, float value) override;
    bool GetParamData(uint32_t id, size_t& size, const void*& data, bool& touched) override;
    DuzeZeroduzOze::VersionnedPresetConverter& GetPresetConverter() override
    {
        return IParametersModifier::GetPresetConverter();
    }

    PolyLimiter* GetSlotObject(uint32_t slot) const override;

    // ---- slot operations (BaseControllerSlotActions.cpp) -------------------------------------------
    // Reads the slot's actions file (slot 0: the product's; others: "<instrument>_actions.xml"
    // among the resources) and builds its actions. No file is not an error; a malformed one is
    // logged and thrown.
    void CreateAndAddAllParamActions(SlotData& slotData, const std::string& instrumentName);
    // What the actions of one slot are built with.
    struct SActionsContext
    {
        uint32_t mSlot = 0;
        std::string mResourcesFolder;
        // The actions file's folder, where its includes are found.
        std::string mFolder;
        int32_t mSyntaxVersion = 0;
        // A parameter name of the slot's instrument to its id in the slot.
        std::function<std::optional<uint32_t>(const std::string&)> mResolveName;
    };
    // Binds the slot's parameters to their engines (slot 0: every loaded slot) and updates the
    // polyphony limiters. True without an engine manager.
    bool BindSlotParameters(SlotData& slotData, int32_t bindFlags);
    // The slot's stored preference values (float, then data) become its parameters' values.
    void ApplySlotValueLists(uint32_t slot);
    // Switches instrument slot `slotNumber` (1 to 3) on or off through its "SlotActive" switch.
    void SetSlotActive(uint32_t slotNumber, bool active);

protected:
    // The action factory's entry; the product's actions are not built yet.
    virtual void BuildActionsNode(const rapidxml::xml_node<char>& root, SlotData& slotData, const SActionsContext& context);
    // The engine manager's bind of one loaded slot.
    virtual bool BindSlotEngine(uint32_t slot, bool engineAllowed, SlotData& slotData, int32_t bindFlags);
    // After a slot's bind: the audio path re-reads the slot's parameters.
    virtual void OnSlotParametersBound(uint32_t slot);

    static constexpr std::size_t kSlotGuiFlagCount = 4;
    std::array<std::atomic<uint8_t>, kSlotGuiFlagCount> mSlotGuiFlags {};

    // ---- undo (BaseControllerUndo.cpp) ---------------------------------------------------------------
public:
    // Switching undo off with `clear` not 0 empties the history; switching it on never does.
    void SetUndoEnabled(bool enabled, int clear);
    bool IsUndoEnabled() const { return mUndoEnabled; }
    void AddUndoListener(IUndoSystem::Listener* listener) { mUndoSystem.AddListener(listener); }
    void RemoveUndoListener(IUndoSystem::Listener* listener) { mUndoSystem.RemoveListener(listener); }
    IUndoSystem* GetUndoSystem() override { return &mUndoSystem; }
    UndoSystem& GetUndoHistory() { return mUndoSystem; }
    // A preset load as one undoable step: the values it sets are not recorded one by one.
    // Message thread; both throw std::runtime_error while the manager has no browser controller.
    void BeginPresetUndoStep(int part);
    void EndPresetUndoStep();
    // The preset manager's notices; from another thread they run later on the message thread.
    void BeginPresetUndo(int part) override;
    void EndPresetUndo() override;
    void CancelPresetUndo() override;
    // A load ends as soon as its slot is live: its values went to the engine before.
    void OnSlotPresetLoaded(uint32_t slot) override;

protected:
    // Before a change of `param` to `value` is made.
    void RecordParamUndo(int32_t source, uint32_t id, const BaseParameter& param, const ParamValue& value,
                         const ParamDescriptor* descriptor);
    // Whether an edit gesture of the source opens (or closes) an undo gesture of the parameter.
    bool OpensUndoGesture(int32_t source, uint32_t id, bool closing) const;
    // Runs `work` on the message thread, now when called there; dropped once the controller is gone.
    void RunOnMessageThread(std::function<void()> work);

    UndoSystem mUndoSystem;
    bool mUndoEnabled = true;
    bool mPresetUndoPending = false;
    bool mPresetUndoModified = false;
    bool mSavedUndoRecording = true;
    int mPresetUndoPart = 0;
    DuzeZeroduzOze::PresetData mPresetUndoBefore;
    // Deferred work holds it weakly, to find out whether the controller still lives.
    std::shared_ptr<BaseController*> mAlive = std::make_shared<BaseController*>(this);

    // ---- default preset (BaseControllerDefaultPreset.cpp) ----------------------------------------------
public:
    // Message kind 5: 1 mono, 0.5 mono to stereo, 0 stereo, each falling back to "Factory".
    void LoadMonoStereoDefaultPreset(float value);

    // ---- processing set-up and the engine hosting (BaseControllerProcessing.cpp) -----------------
public:
    // Declares the buses and makes the engine hosting: plug-ins manager, process-data manager and
    // mixer, with the engines loaded. False, logged, when the manager or an engine failed; the
    // rest is still made. Called by initialize; a second call replaces everything.
    virtual bool InitProcessing();
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();
    // Whether the product plays previews of samples; none in this product.
    virtual bool HasAudioPreviewPlayer() const { return false; }
    // Returns 1 for a sample size other than 32-bit float, yet still sets the engines up; a rate
    // outside the engine's range is clamped into it and the block is silenced later.
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    // Accepts only a stereo first input and first output; the buses stay as declared.
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    // Null before InitProcessing and after terminate.
    PlugInsManager* GetPlugInsManager() { return mPlugInsManager.get(); }
    ProcessDataManager* GetProcessDataManager() { return mProcessDataManager.get(); }
    PlugInsMixer* GetPlugInsMixer() { return mPlugInsMixer.get(); }
    bool IsSampleRateSupported() const { return mSampleRateSupported; }
    float GetLowestSampleRate() const { return mLowestSampleRate; }
    float GetHighestSampleRate() const { return mHighestSampleRate; }
    const SEngineTransition& GetEngineTransition() const { return mEngineTransition; }
    const std::array<std::vector<float>, 2>& GetInputSideBuffers() const { return mInputSideBuffers; }

    // What the engine hosting asks of its controller.
    const ParamDescriptor& GetDescriptor(uint32_t id) override;
    std::optional<float> GetParameterValue(uint32_t id) override;
    bool GetParameterData(uint32_t id, std::vector<unsigned char>& bytes) override;
    // The engine's reports, on the message thread.
    void PushParamValue(int32_t source, uint32_t id, const ParamValue& value) override;
    void UpdateParametersFromProcessor() override {}
    uint32_t GetSlotCount() const override { return kSlotCount; }
    bool IsAudioProcessingActive() override { return mEngineActive.load(); }
    bool IsPresetLoading() override { return mPresetLoading.load(); }

protected:
    // The mixer stops its thread before the engines go, the engines before their libraries.
    void ReleaseProcessing();

    std::unique_ptr<PlugInsManager> mPlugInsManager;
    std::unique_ptr<ProcessDataManager> mProcessDataManager;
    std::unique_ptr<PlugInsMixer> mPlugInsMixer;
    SEngineTransition mEngineTransition;
    // Copies of input channels 0 and 1 for hosts that process in place.
    std::array<std::vector<float>, 2> mInputSideBuffers;
    std::atomic<bool> mEngineActive { false };

    // ---- audio preview player (BaseControllerPreview.cpp) ------------------------------------------
public:
    // Null unless the product plays previews (`HasAudioPreviewPlayer`) and processing is set up.
    AudioPreviewPlayer* GetAudioPreviewPlayer() { return mAudioPreviewPlayer.get(); }

protected:
    // Made by InitProcessing, replacing an earlier one.
    void CreateAudioPreviewPlayer();
    // "UrlAudioStreamerPlay" above 0.5 starts the preview and its 50 ms chores; at or below, fades it out.
    void OnPreviewPlayChanged(float value);

    std::unique_ptr<AudioPreviewPlayer> mAudioPreviewPlayer;

    // ---- engine swap and slot fades (BaseControllerTransitions.cpp) -----------------------------
public:
    // The engine hosting as the preset manager sees it: a manager whose slot 0 holds an engine.
    bool HasEngineManager() const override;
    bool HasMixer() const override;
    int32_t GetPresetTransitionKind() const override;
    uint32_t GetEngineSlotCount() const override;
    // Per slot, the engines a swap moves and whether the slot's next load needs a new engine,
    // in the single-preset table (0) and the multi-preset one (1).
    struct SSlotEngines
    {
        std::array<bool, 2> mNeedsEngineSwap {};
        int32_t mPreviousEngineId = 0;
        int32_t mEngineId = 0;
        int32_t mPendingEngineId = 0;
    };
    SSlotEngines& GetSlotEngines(uint32_t slot) { return mSlotEngines[slot]; }
    // Message side: swaps the engine of every slot flagged in the chosen table for the engine
    // waiting in its standby position, and waits (at most 500 ms) for the audio thread to do it.
    // Before the first block the swap is done at once.
    void RequestEngineSwap(const std::array<int32_t, kSlotCount>& ids, bool useMultiTable);
    void RequestSlotEngineSwap(uint32_t slot, int32_t id, bool useMultiTable);
    // Every engine left in a standby position is disposed of, off the audio thread.
    void RetireStandbyEngines();
    // Takes (true) or releases (false) the mixer's lock of the slot, of every slot for slot 0.
    void LockSlotProcessing(bool lock, uint32_t slot);
    // Disposes of the outgoing engines of finished swaps; true while a swap is still pending.
    bool FinishEngineSwaps();
    bool HasAudioThreadRun() const { return mAudioThreadRan.load(); }

    // What the preset manager's load calls for fades, slot locks, swaps and sends.
    void WaitForSlotLock(uint32_t slot) override;
    void StopSwapTimer() override;
    void SwapEngines(int32_t instrument0, int32_t instrument1, int32_t instrument2, int32_t mode) override;
    void SwapSlotEngine(uint32_t slot, int32_t instrumentId, int32_t mode) override;
    void SetSlotsLocked(bool lock, uint32_t slot) override { LockSlotProcessing(lock, slot); }

protected:
    // Audio thread, before the mixer: swap requests (skipped when the manager's swap mode is 0),
    // then fade requests.
    void RunPreMixerTransitions();
    // Audio thread, after the mixer: the slots' fades advance by the block's frames.
    void RunPostMixerFades(int32_t sampleCount);
    // Called per slot before a swap is requested and after its engine moved to the outgoing
    // position; nothing to do in this product.
    virtual void OnBeforeEngineSwap(uint32_t /*slot*/) {}
    virtual void OnEngineMovedOut(uint32_t /*slot*/) {}
    // A fresh engine of the slot's kind in its standby position, bound to the slot's values.
    virtual bool PrepareStandbyEngine(uint32_t slot);

    std::array<SSlotEngines, kSlotCount> mSlotEngines {};
    std::atomic<bool> mAudioThreadRan { false };

private:
    void RunSwapRequests();
    void RunFadeRequests();
    // Waits for the audio thread to swap the requested slots (with `everySlot`, until no slot
    // is still requested); the timer finishes what is left.
    void AwaitEngineSwaps(const std::array<bool, kSlotCount>& requested, const std::array<int32_t, kSlotCount>& ids,
                          bool everySlot);

    // ---- the audio block (BaseControllerProcess.cpp) --------------------------------------------
public:
    // The host's audio thread, once per block. Answers kResultFalse when a step threw; the
    // output is then limited as it stands and nothing reaches the host.
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    // Every output sample above +8 dB bends into a ceiling of +12 dB; below, samples pass unchanged.
    static void ApplySafetyLimiter(Steinberg::Vst::ProcessData& data);
    bool IsEngineBusy() const { return mEngineBusy.load(); }

protected:
    // Points input bus 0 at copies of the channels the host also passes as outputs; true when
    // the host's channel array was replaced for this block.
    bool GuardInPlaceInput(Steinberg::Vst::ProcessData& data);
    // The editor side hears that notes are played; at most once per block.
    void PushNotePlayed(Steinberg::Vst::ProcessData& data);

    // Stands for input bus 0's channel array while a block reads copied input.
    std::array<float*, 2> mSubstituteInputs {};

    // ---- keyboard lights and the stand-alone host (BaseControllerKeyLights.cpp, BaseControllerStandalone.cpp) ----
public:
    // Every key colour at once.
    static constexpr uint32_t kAllKeyColours = 0xFFFFFFFFu;
    // A held or released key of slot 0's keyboard, for keyboards with lights and the remote console.
    void OnKeyboardNoteChanged(uint32_t id, const ParamValue& value, int32_t source);
    // Resends the colours of the keys the changed parameter decides.
    void UpdateKeyColours(uint32_t id);

    // The stand-alone host attaching: what waited, then its MIDI settings and sample rates.
    void SetListener(DuzeZeroduzOze::IStandaloneHostListener* listener) override;
    void OnStandaloneHostAttached(DuzeZeroduzOze::IStandaloneHostListener* listener);
    // What the stand-alone host tells the controller; `size` bounds every read of `data`.
    void OnStandaloneHostMessage(int32_t code, const void* data, std::size_t size);
    void UpdateMidiPortStatus(OutputMidiManager& manager);
    // Releases the MIDI output port 50 ms later on the message thread.
    void ReleaseMidiController();
    void SyncControllerPort(const std::string& name);
    void OnSoftConnectAnswer(OutputMidiManager& manager, float value);

    // Null until its owner installs one.
    OutputMidiManager* GetOutputMidiManager() { return mOutputMidiManager.get(); }
    void SetOutputMidiManager(std::unique_ptr<OutputMidiManager> manager);
    // Null until the stand-alone host starts it.
    const RemoteController* GetRemoteConsole() const { return mRemoteConsole.get(); }
    virtual void SetHardwareConnectionState(int32_t state) { mHardwareConnectionState = state; }
    int32_t GetHardwareConnectionState() const { return mHardwareConnectionState; }
    // Work that waits for the editor to exist; run, in order, when it is created.

protected:
    // A key message to the NKS host through its notifier; false when the host offers no vendor channel.
    virtual bool SendNKSHostMessage(int32_t code, const uint8_t* bytes, int32_t count);
    // Whether slot 0's editor builder exists, so that a MIDI port may be opened now.
    virtual bool HasSlotZeroUIBuilder() const { return mSlotUIBuilders[0] != nullptr; }
    virtual void TryOpenMidiPort(const std::string& name);
    void SendKeyColour(uint32_t note, uint8_t colour);
    void SendKeyColours(uint32_t first, uint32_t last, uint8_t colour);

    std::unique_ptr<OutputMidiManager> mOutputMidiManager;
    std::unique_ptr<RemoteController> mRemoteConsole;
    int32_t mHardwareConnectionState = 0;

    // ---- samples, preview and the controller's factories (BaseControllerSamples.cpp) -------------------
public:
    // The preset manager's signature test: a preset that fails it plays in preview mode.
    void SetPreviewMode(bool previewMode) { mPreviewMode = previewMode; }
    bool IsPreviewMode() const { return mPreviewMode; }
    // Closes the editors of slots 1 and 2 when entering preview mode and reports the mode
    // through "Preview Mode"; from another thread the editor work runs on the message thread.
    void PreviewModeChanged() override;
    // Points each slot's samples manager at the sound store's samples of its instrument.
    void UpdateStoreSamplesFolders();
    // The sample description of an instrument: from the slot that holds it, else from its actions
    // document among the resources. False when none is found.
    bool GetSampleExportHelper(uint32_t instrumentId, SampleExportHelper& out);
    // Null when the slot's actions declare no samples.
    SamplesManager* GetSamplesManager(uint32_t slot) const;
    void SetSamplesManager(uint32_t slot, std::unique_ptr<SamplesManager> manager);
    // Replaces the output MIDI manager with a fresh one.
    void CreateOutputMidiManager();
    ParameterDescriptors& GetParameterDescriptors();
    bool IsEffectProduct() const;
    // A preset's sample references rewritten with its instrument's sample description, for an
    // export (the files to take along join `files`), an import (`files` are those it brought)
    // or a hardware keyboard (`out` is what the keyboard gets). Nothing happens without one.
    void MakePresetSamplePathsPortable(DuzeZeroduzOze::PresetData& preset,
                                       std::vector<DuzeZeroduzOze::FileToExport>& files, bool flag);
    void MakePresetSamplePathsLocal(DuzeZeroduzOze::PresetData& preset, std::vector<DuzeZeroduzOze::FileToImport>& files,
                                    bool flag);
    // With `needsConversion`, the preset is first brought to the instrument's current parameters.
    void PrepareToSendToHardware(DuzeZeroduzOze::PresetData& preset, DuzeZeroduzOze::PresetData& out,
                                 bool needsConversion);
    // The preset manager's export and import hooks. The export's preset stays as it is: only the
    // files to take along are collected.
    void CollectPresetFiles(const DuzeZeroduzOze::PresetData& preset, std::vector<DuzeZeroduzOze::FileToExport>& files,
                            int flag) override;
    void InstallPresetFiles(DuzeZeroduzOze::PresetData& preset, std::vector<DuzeZeroduzOze::FileToImport>& files,
                            bool flag) override;
    // Replaces the hardware output manager, which then follows the undo history.
    void CreateOutputHWManager();
    DuzeZeroduzOze::OutputHWManager* GetOutputHWManager() override;
    // Null until CreateOutputHWManager.
    OutputHWManager* GetHardwareOutputManager() const { return mOutputHWManager.get(); }
    // A reader of an instrument's engine contents description, owned by the caller.
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(uint32_t instrumentId, bool fullMode,
                                                               std::vector<std::string> controllerNames);
    // The preset manager's notice; throws std::runtime_error while there is no browser controller.
    void OnPacksChanged();

protected:
    // The sound store's content folder while the preset browser is the store's; none otherwise.
    virtual std::optional<std::string> GetStoreContentFolder() const { return std::nullopt; }
    // Slot 1 and 2 editors, which the editor lifecycle builds and unloads.
    virtual bool HasSlotUIBuilder(uint32_t slot) const { return slot < kSlotCount && mSlotUIBuilders[slot] != nullptr; }

    // The instrument's sample description, from slot 0 for the product's own; none without one.
    std::optional<SampleExportHelper> FindSampleDescription(uint32_t instrumentId);

    bool mPreviewMode = false;
    std::array<std::unique_ptr<SamplesManager>, kSlotCount> mSamplesManagers;
    std::unique_ptr<OutputHWManager> mOutputHWManager;
    // ---- hardware browsing and commands (BaseControllerHardware.cpp) -----------------------------
public:
    // Whether hardware input from `source` leaves the preset browser alone.
    virtual bool IgnoreHardwareBrowsing(int32_t source);
    // The browse knob's steps move the browser's selection and announce the entry.
    void BrowsePreset(int32_t step);
    // A press arms the hold timer; a short press's release loads the selection.
    void ValidatePreset(bool pressed);
    // Text for the screen reader, only while accessibility is on.
    void Announce(const std::string& text);
    bool IsHardwareRefreshPending() const { return mHardwareRefresh; }

protected:
    // The command a reserved parameter of the maker's keyboards stands for; true when the
    // change goes no further.
    bool RunHardwareCommand(uint32_t id, const ParamValue& value, int32_t source);
    // The hold timer fired before the validate button was released.
    void OnHardwareBrowserHeld();
    // The framework's screen-reader announcement.
    virtual void PostAnnouncement(const std::string& text);

    bool mHardwareRefresh = false;

    // ---- hardware filters and part buttons (BaseControllerHardwareFilters.cpp) -------------------
public:
    // The filter knob moves through the browser's filter lists.
    void BrowseFilter(int32_t step, bool flag);
    // A press arms the hold timer; the release applies or removes the selected filter item.
    void ValidateFilter(bool pressed);
    // Announces the browser's current entry and shows it.
    void ShowCurrentEntry();

protected:
    // The filter, preset-step and part-button commands; true when the change goes no further.
    bool RunHardwareFilterCommand(uint32_t id, const ParamValue& value, int32_t source);

    bool mFilterPresetActive = false;
    bool mFilterCategoryActive = false;

    // ---- editor lifecycle and GUI signals (BaseControllerEditor.cpp, BaseControllerGuiSignals.cpp) ----
public:
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;
    // The editor view, or null; nothing thrown while it is made reaches the host.
    JucedBaseView* CreateEditorView();
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    void editorDestroyed(Steinberg::Vst::EditorView* view) override;
    // Builds slot 0's editor from the editor description; true when the main editor was built.
    bool LoadGuiXml(bool checkCase);
    // The view's rebuild of the editor; false without a view.
    bool ReloadGUI();
    // The view's own rebuild: a fresh root component and editor under the same view.
    bool RebuildGuiOfView(JucedBaseView& view);
    void SetGuiVisible(bool visible);
    // A new builder for the slot, replacing (and destroying) the slot's previous one.
    virtual void CreateUIBuilder(uint32_t slot, const std::string& name, DuzeZeroduzOze::DeclarativeUI::SmartComponent* root);
    // The same builder, handed to the caller.
    virtual std::unique_ptr<JucedUIBuilder> MakeUIBuilder(uint32_t slot, const std::string& name,
                                                          DuzeZeroduzOze::DeclarativeUI::SmartComponent* root);
    // Throws std::runtime_error for a slot without builder.
    const std::string& GetSlotGuiError(uint32_t slot) const;
    JucedUIBuilder* GetSlotUIBuilder(uint32_t slot) const;
    JucedViewComp* GetRootComponent() const { return mRootComponent.get(); }
    // The view the host holds now; null when it was destroyed or is not this controller's kind.
    JucedBaseView* GetEditorView() const;
    // Work that needs an editor; run in order by the next createView.
    void QueueEditorTask(std::function<void(BaseController&)> task) { mPendingEditorTasks.push_back(std::move(task)); }
    std::size_t GetPendingEditorTaskCount() const { return mPendingEditorTasks.size(); }
    // Runs the queued tasks in order; one that throws stays queued, with those behind it.
    void RunPendingEditorTasks();
    // Raised while the editor or a part's editor is rebuilt.
    bool IsGuiRebuilding() const;

    // Creates the root component with its signals and slots; the previous one is destroyed.
    void CreateViewComp();
    // The current preset as the preset manager holds it; a default record without a manager.
    DuzeZeroduzOze::PresetData GetCurrentPresetData();

protected:
    void SetSlotGuiRebuilding(uint32_t slot, bool raised);
    // The preset manager's part under edit (1 or 2), else 0.
    int EditedSlot() const;

    std::unique_ptr<JucedViewComp> mRootComponent;
    // Declared after the root component, which they point at: they go first.
    std::array<std::unique_ptr<JucedUIBuilder>, kSlotCount> mSlotUIBuilders;
    std::array<bool, kSlotCount> mSlotGuiRebuilding {};
    JucedBaseView* mEditorView = nullptr;
    std::deque<std::function<void(BaseController&)>> mPendingEditorTasks;
    std::string mResourcesVersion;

    // ---- part editors inside the main editor (BaseControllerSlotGui.cpp) ------------------------
public:
    // Builds the editor of instrument `name` under slot 1 or 2's view of the main editor and lends
    // its toolbars and settings panel to the main editor's places; `light` builds the side panel
    // alone. False when it could not be built or placed whole; the caller then unloads the slot.
    virtual bool BuildSlotGUI(uint32_t slot, const std::string& name, bool light, bool caseCheck);
    // Takes the lent pieces back and destroys the slot's editor; with `report`, and unless the
    // controller is terminating, "GUI Visible" of the slot hears of it.
    virtual void UnloadSlotGUI(uint32_t slot, bool report);
    // The instrument whose editor the slot shows; empty when none.
    const std::string& GetSlotGuiInstrumentName(uint32_t slot) const;

protected:
    // The id of an older instrument's newer version, from the preset database; none known here.
    virtual std::optional<int32_t> GetNewerInstrumentId(int32_t /*instrumentId*/) const { return std::nullopt; }
    // False when the top toolbar is missing or a toolbar is wider than its place.
    bool PlaceSlotToolbars(uint32_t slot, JucedUIBuilder& builder);
    void ColourSlotToolbar(JucedUIBuilder& builder, DuzeZeroduzOze::DeclarativeUI::SmartComponent& toolbar);
    void PlaceSlotSettingsPanel(uint32_t slot, JucedUIBuilder& builder);
    // The main editor's connections into the slot's components and actions.
    void DisconnectSlotSignals(JucedUIBuilder& builder);
    // The image and font caches' file-name case check; switched off, they forget what it saw.
    static void SetCacheCaseChecks(bool on);

    std::array<std::string, kSlotCount> mSlotGuiInstrumentNames;

    // ---- description reload (BaseControllerReload.cpp) ------------------------------------------
public:
    struct SParamFileRead
    {
        bool mRead = false;
        // Where the file was found, or the name as the search left it.
        std::string mPath;
    };
    // Reads an instrument's engine contents description, once per process; a part's parameters
    // then take no MIDI controllers from the host.
    SParamFileRead LoadInstrumentParamFile(uint32_t instrumentId);
    // Before a slot takes another instrument: its preferences saved and its editor unloaded.
    void ResetSlotObjects(uint32_t slot);
    // Message thread: part 1 or 2's editor when the user picks it, built only when its instrument
    // changed. Throws std::runtime_error while there is no browser controller.
    void ShowEditedSlotGui(int slot);
    void ShowSlotPanel(int slot) override;
};

} // namespace Orvessa::WrapperLib
