// Processing set-up and activation: the buses, the engine hosting the controller owns, the host's
// sample rate and block size, and what the engines ask of the controller.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

constexpr const char* kInitProcessingName = "virtual bool Orvessa::WrapperLib::BaseController::InitProcessing()";
constexpr std::string_view kStandaloneHost = "Standalone Orvessa";
constexpr std::string_view kVst2Host = "VST2 Wrapper";

// An arrangement the host offers for the first bus: exactly two speakers.
bool IsStereo(Vst::SpeakerArrangement arrangement)
{
    return std::popcount(static_cast<uint64_t>(arrangement)) == 2;
}

} // namespace

std::unique_ptr<ProcessDataManager> BaseController::CreateProcessDataManager()
{
    return std::make_unique<ProcessDataManager>();
}

void BaseController::ReleaseProcessing()
{
    if (mPlugInsMixer != nullptr)
        mPlugInsMixer->SetActive(false);
    mEngineActive.store(false);
    // Its streaming thread goes with processing, so terminate leaves no thread behind.
    mAudioPreviewPlayer.reset();
    mPlugInsMixer.reset();
    mProcessDataManager.reset();
    mPlugInsManager.reset();
}

bool BaseController::InitProcessing()
{
    removeAudioBusses();
    removeEventBusses();
    addAudioOutput(STR16("Stereo Out"), Vst::SpeakerArr::kStereo);
    addEventInput(STR16("Midi In"), 16);

    // The old mixer still points at the old managers: it goes first.
    ReleaseProcessing();
    mPlugInsManager = std::make_unique<PlugInsManager>();
    mProcessDataManager = CreateProcessDataManager();
    mPlugInsMixer = std::make_unique<PlugInsMixer>(mPlugInsManager.get(), mProcessDataManager.get());
    mPlugInsMixer->SetPerformanceManager(nullptr);

    bool result = true;
    if (!mPlugInsManager->Init(this, nullptr))
    {
        Log("init", CLog::kError, "mPlugInsManager->Init(this) failed: ", ORV_LOCATION(), " [ ", kInitProcessingName, " ] ");
        result = false;
    }
    if (!mPlugInsManager->LoadPlugInsFactories())
    {
        Log("init", CLog::kError, "mPlugInsManager->LoadPlugInsFactories() failed: ", ORV_LOCATION(), " [ ",
            kInitProcessingName, " ] ");
        result = false;
    }

    mProcessDataManager->SetUp(this, mPlugInsManager.get());
    CreateAudioPreviewPlayer();
    if (const std::optional<uint32_t> load = GetReservedInternalParamId(6, 0))
        mPlugInsMixer->SetLoadParamId(*load);

    // No block may render slot 0 while its engine-dependent buses are declared.
    const ScopedSlotLock lock(mPlugInsManager->BusyLock(0));
    PlugInHandler* engine = mPlugInsManager->SlotCount() > 0 ? mPlugInsManager->CurrentSlot(0).mHandler.get() : nullptr;
    if (engine != nullptr)
    {
        const Processor::Info_V6& info = engine->GetInfo();
        // Sized now, given their rate by the host's set-up.
        mProcessDataManager->SetFeedbackStreams(0, static_cast<uint32_t>(std::max(0, info.feedbackCount)), 0.0f);
        mLowestSampleRate = info.minSampleRate;
        mHighestSampleRate = info.maxSampleRate;
        if (info.inputCount != 0)
            addAudioInput(STR16("Stereo In"), Vst::SpeakerArr::kStereo);
        if (info.auxInputCount != 0)
        {
            const bool main = mHostName == kVst2Host || (mHostName == kStandaloneHost && info.inputCount == 0);
            addAudioInput(STR16("Sidechain"), IsAAXWrapper() ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo,
                          main ? Vst::kMain : Vst::kAux);
        }
        if (info.midiOutputBusCount != 0)
            addEventOutput(STR16("Midi Out"), 0);
    }
    return result;
}

tresult PLUGIN_API BaseController::setupProcessing(Vst::ProcessSetup& setup)
{
    Log("init", CLog::kNotice, ORV_LOCATION(), " [", "setupProcessing", "] ");
    tresult result = kResultOk;
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
    {
        Log("init", CLog::kError, ORV_LOCATION(), " [", "setupProcessing", "] ", "AudioEffect::setupProcessing failed ");
        result = kResultFalse;
    }
    else
    {
        processSetup = setup;
    }

    float rate = static_cast<float>(setup.sampleRate);
    if (rate >= mLowestSampleRate && rate <= mHighestSampleRate)
    {
        mSampleRateSupported = true;
    }
    else if (mSampleRateSupported)
    {
        // One notice per run of unsupported rates.
        mSampleRateSupported = false;
        PostControllerMessage(eNotifySamplerateUnsupported, 0, 3.0f);
    }
    rate = std::clamp(rate, mLowestSampleRate, mHighestSampleRate);

    if (mPlugInsMixer != nullptr)
    {
        std::optional<int32_t> blockSize;
        if (mHostName == kStandaloneHost && setup.maxSamplesPerBlock >= 1 && setup.maxSamplesPerBlock <= 4095)
            blockSize = setup.maxSamplesPerBlock;
        mPlugInsMixer->SetSampleRate(blockSize, rate);
    }
    else
    {
        Log("init", CLog::kError, ORV_LOCATION(), " [", "setupProcessing", "] ", "No plugin mixer at this stage ");
    }

    if (mProcessDataManager != nullptr && mPlugInsManager != nullptr)
    {
        for (uint32_t slot = 0; slot < mPlugInsManager->SlotCount() && slot < kSlotCount; ++slot)
        {
            PlugInHandler* engine = mPlugInsManager->CurrentSlot(slot).mHandler.get();
            if (engine == nullptr || (slot != 0 && mSlots[kLiveRecords][slot].mInstrumentId == 0))
                continue;
            mProcessDataManager->SetFeedbackStreams(slot, static_cast<uint32_t>(std::max(0, engine->GetInfo().feedbackCount)),
                                                    rate);
        }
    }

    const std::size_t frames = static_cast<std::size_t>(std::max(0, setup.maxSamplesPerBlock));
    for (std::vector<float>& buffer : mInputSideBuffers)
        buffer.resize(frames, 0.0f);
    mEngineTransition.SetSampleRate(rate);
    if (mAudioPreviewPlayer != nullptr)
        mAudioPreviewPlayer->Prepare(setup.maxSamplesPerBlock);
    return result;
}

tresult PLUGIN_API BaseController::setActive(TBool state)
{
    if (mPlugInsMixer != nullptr)
    {
        mPlugInsMixer->SetActive(state != 0);
        if (state == 0)
        {
            for (std::atomic<int32_t>& fade : mTransitionState)
                fade.store(0);
            // No block will finish a swap now: its outgoing engine may go.
            for (std::atomic<int32_t>& swap : mEngineSwapState)
                swap.store(3);
        }
    }
    if (state == 0)
        mAudioRunning.store(false);
    mEngineActive.store(state != 0 && mPlugInsMixer != nullptr);
    if (state != 0 && IsAAXWrapper() && mPanicParamId != kNoParamId)
        for (const float pulse : { 1.0f, 0.0f })
        {
            ParamValue value(pulse);
            PushParamValue(2, mPanicParamId, value);
        }
    return kResultOk;
}

tresult PLUGIN_API BaseController::setProcessing(TBool /*state*/)
{
    return kResultOk;
}

tresult PLUGIN_API BaseController::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                      Vst::SpeakerArrangement* outputs, int32 numOuts)
{
    if (numIns > 0 && (inputs == nullptr || !IsStereo(inputs[0])))
        return kResultFalse;
    if (numOuts > 0 && (outputs == nullptr || !IsStereo(outputs[0])))
        return kResultFalse;
    return kResultOk;
}

uint32 PLUGIN_API BaseController::getLatencySamples()
{
    if (mPlugInsManager == nullptr || mPlugInsManager->SlotCount() == 0)
        return 0;
    const PlugInHandler* engine = mPlugInsManager->CurrentSlot(0).mHandler.get();
    if (engine == nullptr)
        return 0;
    // Engines of the fourth interface and later answer for themselves; the record has no field.
    if (engine->GetInfo().version >= 4 && engine->GetProcessor() != nullptr)
        return engine->GetProcessor()->GetLatency();
    return 0;
}

const ParamDescriptor& BaseController::GetDescriptor(uint32_t id)
{
    return GetParamDescriptor(id);
}

std::optional<float> BaseController::GetParameterValue(uint32_t id)
{
    const BaseParameter* param = GetParamObject(id);
    if (param == nullptr || !param->GetValue().IsFloat())
        return std::nullopt;
    return param->GetValue().GetFloat();
}

bool BaseController::GetParameterData(uint32_t id, std::vector<unsigned char>& bytes)
{
    const BaseParameter* param = GetParamObject(id);
    if (param == nullptr)
        return false;
    const ParamValue& value = param->GetValue();
    if (value.IsFloat())
    {
        const float f = value.GetFloat();
        bytes.resize(sizeof(f));
        std::memcpy(bytes.data(), &f, sizeof(f));
        return true;
    }
    const auto* data = static_cast<const unsigned char*>(value.GetData());
    bytes.assign(data, data + value.GetSize());
    return true;
}

void BaseController::PushParamValue(int32_t source, uint32_t id, const ParamValue& value)
{
    // While a load writes its values, what the engine still reports is the old sound.
    if (mControllerFlag.load())
        return;
    ParamValue copy(value);
    PushParamValue(source, id, copy);
}

} // namespace Orvessa::WrapperLib
