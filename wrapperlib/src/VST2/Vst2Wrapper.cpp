#include "wrapperlib/src/VST2/Vst2Wrapper.h"

#include "basictools/stlutils/utils.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>

namespace Steinberg::Vst {

namespace {

intptr_t DispatchThunk(vst2::SEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect);
    if (wrapper == nullptr)
        return 0;
    if (opcode == vst2::kEffClose)
    {
        delete wrapper;
        return 1;
    }
    return wrapper->Dispatch(opcode, index, value, ptr, opt);
}

void ProcessThunk(vst2::SEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    if (Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect))
        wrapper->ProcessReplacing(inputs, outputs, frames);
}

void SetParameterThunk(vst2::SEffect* effect, int32_t index, float value)
{
    if (Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect))
        wrapper->SetParameter(index, value);
}

float GetParameterThunk(vst2::SEffect* effect, int32_t index)
{
    Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect);
    return wrapper == nullptr ? 0.0f : wrapper->GetParameter(index);
}

// Copies `text` into a host buffer of `capacity` bytes, cut at a character boundary.
void CopyText(const std::string& text, char* buffer, std::size_t capacity)
{
    if (buffer == nullptr || capacity == 0)
        return;
    const std::string cut = Orvessa::CutAtCharacterBoundary(text, capacity - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = 0;
}

std::string Utf8(const TChar* text)
{
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)))
        .toStdString();
}

// "4.3.4.6366" as the number VST2 hosts show: one decimal digit for each of the first three parts.
int32 VersionNumber(const std::string& version)
{
    juce::StringArray parts;
    parts.addTokens(juce::String(version), ".", "");
    int32 number = 0;
    for (int part = 0; part < 3; ++part)
        number = number * 10 + std::clamp(part < parts.size() ? parts[part].getIntValue() : 0, 0, 9);
    return number * 10;
}

} // namespace

Vst2Wrapper* Vst2Wrapper::create(IPtr<FUnknown> plugin, const Vst2ClassInfo& info, int32 uniqueId,
                                 vst2::HostCallback hostCallback)
{
    if (!plugin)
        return nullptr;
    auto* wrapper = new Vst2Wrapper(std::move(plugin), info, uniqueId, hostCallback);
    if (!wrapper->init())
    {
        delete wrapper;
        return nullptr;
    }
    return wrapper;
}

Vst2Wrapper::Vst2Wrapper(IPtr<FUnknown> plugin, const Vst2ClassInfo& info, int32 uniqueId,
                         vst2::HostCallback hostCallback)
    : mHostCallback(hostCallback), mInfo(info), mPlugin(std::move(plugin)), mHostClasses(),
      mChanges(), mEvents()
{
    mEffect.mDispatcher = DispatchThunk;
    mEffect.mProcessAccumulating = ProcessThunk;
    mEffect.mProcessReplacing = ProcessThunk;
    mEffect.mSetParameter = SetParameterThunk;
    mEffect.mGetParameter = GetParameterThunk;
    mEffect.mObject = this;
    mEffect.mUniqueId = uniqueId;
    mEffect.mVersion = VersionNumber(info.mVersion);
    mEffect.mFlags = vst2::kFlagCanReplacing | vst2::kFlagProgramChunks;
}

Vst2Wrapper::~Vst2Wrapper()
{
    EditorClose();
    if (mNksLink != nullptr)
        mNksLink->SetVst2Host(nullptr, nullptr);
    SetActive(false);
    if (mController)
        mController->setComponentHandler(nullptr);
    if (mComponent)
        mComponent->terminate();
    mEffect.mObject = nullptr;
}

Vst2Wrapper* Vst2Wrapper::FromEffect(vst2::SEffect* effect)
{
    return effect == nullptr ? nullptr : static_cast<Vst2Wrapper*>(effect->mObject);
}

intptr_t Vst2Wrapper::CallHost(int32 opcode, int32 index, intptr_t value, void* ptr, float opt)
{
    return mHostCallback == nullptr ? 0 : mHostCallback(&mEffect, opcode, index, value, ptr, opt);
}

bool Vst2Wrapper::init()
{
    if (mInfo.mSubCategories.find("Instrument") != std::string::npos)
        mEffect.mFlags |= vst2::kFlagIsSynth;

    mComponent = FUnknownPtr<IComponent>(mPlugin);
    mProcessor = FUnknownPtr<IAudioProcessor>(mPlugin);
    if (!mComponent || !mProcessor)
        return false;
    if (mComponent->initialize(static_cast<IHostApplication*>(this)) != kResultOk)
        return false;
    mController = FUnknownPtr<IEditController>(mPlugin);

    for (BusDirection direction : { kInput, kOutput })
    {
        int32 channels = 0;
        for (int32 bus = 0; bus < mComponent->getBusCount(kAudio, direction); ++bus)
        {
            BusInfo info {};
            if (mComponent->getBusInfo(kAudio, direction, bus, info) == kResultOk && info.busType == kMain)
            {
                mComponent->activateBus(kAudio, direction, bus, true);
                channels += info.channelCount;
            }
        }
        (direction == kInput ? mEffect.mInputCount : mEffect.mOutputCount) = channels;
    }
    for (BusDirection direction : { kInput, kOutput })
        if (mComponent->getBusCount(kEvent, direction) > 0)
            mComponent->activateBus(kEvent, direction, 0, true);

    if (mController)
    {
        mController->setComponentHandler(this);
        for (int32 index = 0; index < mController->getParameterCount(); ++index)
        {
            ParameterInfo info {};
            if (mController->getParameterInfo(index, info) != kResultOk)
                continue;
            mIndexOfId.emplace(info.id, static_cast<int32>(mParamIds.size()));
            mParamIds.push_back(info.id);
        }
        mEffect.mParameterCount = static_cast<int32>(mParamIds.size());

        if (auto* base = dynamic_cast<Orvessa::WrapperLib::BaseController*>(mController.get()))
        {
            mNksLink = &base->GetNKSHostNotifier();
            mNksLink->SetVst2Host(&mEffect, mHostCallback);
        }
        mEffect.mProgramCount = ProgramCount();

        // Only an NKS host pays for a trial view; every other host is promised an editor.
        mHasEditor = true;
        if (mNksLink != nullptr && mNksLink->Vst2HostTakesVendorCalls())
        {
            IPtr<IPlugView> trial = owned(mController->createView(ViewType::kEditor));
            mHasEditor = trial != nullptr;
        }
        if (mHasEditor)
            mEffect.mFlags |= vst2::kFlagHasEditor;
    }
    else
        mEffect.mProgramCount = ProgramCount();

    char product[vst2::kMaxProductTextLength] = {};
    if (CallHost(vst2::audioMasterGetProductString, 0, 0, product) != 0)
    {
        product[sizeof product - 1] = 0;
        mHostProduct = product;
    }
    return true;
}

int32 Vst2Wrapper::IndexOf(ParamID id) const
{
    const auto found = mIndexOfId.find(id);
    return found == mIndexOfId.end() ? -1 : found->second;
}

int32 Vst2Wrapper::ProgramCount()
{
    FUnknownPtr<IUnitInfo> units(mController);
    ProgramListInfo list {};
    if (units && units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk &&
        list.programCount > 0)
        return list.programCount;
    return 1;
}

void Vst2Wrapper::ProgramName(int32 program, char* text)
{
    FUnknownPtr<IUnitInfo> units(mController);
    ProgramListInfo list {};
    String128 name {};
    if (units && units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk &&
        units->getProgramName(list.id, program, name) == kResultOk)
        CopyText(Utf8(name), text, vst2::kMaxProgramNameLength);
    else
        CopyText(mProgramName, text, vst2::kMaxProgramNameLength);
}

bool Vst2Wrapper::HasEventBus(BusDirection direction)
{
    return mComponent && mComponent->getBusCount(kEvent, direction) > 0;
}

bool Vst2Wrapper::HasBypassParameter()
{
    for (ParamID id : mParamIds)
    {
        ParameterInfo info {};
        if (mController->getParameterInfo(IndexOf(id), info) == kResultOk && (info.flags & ParameterInfo::kIsBypass) != 0)
            return true;
    }
    return false;
}

void Vst2Wrapper::SetActive(bool active)
{
    if (active == mActive)
        return;
    if (active)
    {
        ProcessSetup setup { kRealtime, kSample32, mBlockSize, mSampleRate };
        mProcessor->setupProcessing(setup);
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mProcessing = true;
    }
    else
    {
        if (mProcessing)
            mProcessor->setProcessing(false);
        mProcessing = false;
        mComponent->setActive(false);
    }
    mActive = active;
}

intptr_t Vst2Wrapper::Dispatch(int32 opcode, int32 index, intptr_t value, void* ptr, float opt)
{
    switch (opcode)
    {
    case vst2::kEffOpen: return 0;
    case vst2::kEffSetProgram:
        mProgram = static_cast<int32>(std::clamp<intptr_t>(value, 0, mEffect.mProgramCount - 1));
        return 0;
    case vst2::kEffGetProgram: return mProgram;
    case vst2::kEffSetProgramName:
        if (ptr != nullptr)
            mProgramName = std::string(static_cast<const char*>(ptr), strnlen(static_cast<const char*>(ptr), vst2::kMaxProgramNameLength - 1));
        return 0;
    case vst2::kEffGetProgramName: ProgramName(mProgram, static_cast<char*>(ptr)); return 0;
    case vst2::kEffGetProgramNameIndexed:
        if (index < 0 || index >= mEffect.mProgramCount)
            return 0;
        ProgramName(index, static_cast<char*>(ptr));
        return 1;
    case vst2::kEffGetParamLabel: getParameterLabel(index, static_cast<char*>(ptr)); return 0;
    case vst2::kEffGetParamDisplay:
    case vst2::kEffGetParamName:
    {
        if (ptr == nullptr || index < 0 || index >= mEffect.mParameterCount)
            return 0;
        const ParamID id = mParamIds[static_cast<std::size_t>(index)];
        String128 text {};
        if (opcode == vst2::kEffGetParamName)
        {
            ParameterInfo info {};
            mController->getParameterInfo(index, info);
            std::memcpy(text, info.title, sizeof text);
        }
        else if (mController->getParamStringByValue(id, mController->getParamNormalized(id), text) != kResultOk)
            text[0] = 0;
        CopyText(Utf8(text), static_cast<char*>(ptr), vst2::kMaxParameterTextLength + 1);
        return 0;
    }
    case vst2::kEffSetSampleRate:
        mSampleRate = opt;
        return 0;
    case vst2::kEffSetBlockSize:
        mBlockSize = static_cast<int32>(value);
        return 0;
    case vst2::kEffMainsChanged: SetActive(value != 0); return 0;
    case vst2::kEffEditGetRect: return EditorGetRect(static_cast<vst2::SRect**>(ptr));
    case vst2::kEffEditOpen: return EditorOpen(ptr);
    case vst2::kEffEditClose: EditorClose(); return 0;
    case vst2::kEffGetChunk: return GetChunk(static_cast<void**>(ptr));
    case vst2::kEffSetChunk: return SetChunk(ptr, value);
    case vst2::kEffProcessEvents: QueueEvents(static_cast<const vst2::SEvents*>(ptr)); return 1;
    case vst2::kEffCanBeAutomated:
    {
        ParameterInfo info {};
        return index >= 0 && index < mEffect.mParameterCount && mController->getParameterInfo(index, info) == kResultOk &&
               (info.flags & ParameterInfo::kCanAutomate) != 0;
    }
    case vst2::kEffString2Parameter:
    {
        if (index < 0 || index >= mEffect.mParameterCount)
            return 0;
        if (ptr == nullptr)
            return 1;
        const ParamID id = mParamIds[static_cast<std::size_t>(index)];
        const juce::String text(juce::CharPointer_UTF8(static_cast<const char*>(ptr)));
        ParamValue normalised = 0.0;
        if (mController->getParamValueByString(id, const_cast<TChar*>(reinterpret_cast<const TChar*>(text.toUTF16().getAddress())),
                                               normalised) != kResultOk)
            return 0;
        SetParameter(index, static_cast<float>(normalised));
        return 1;
    }
    case vst2::kEffGetPlugCategory: return (mEffect.mFlags & vst2::kFlagIsSynth) != 0 ? vst2::kCategorySynth : 1;
    case vst2::kEffGetEffectName: CopyText(mInfo.mName, static_cast<char*>(ptr), vst2::kMaxEffectNameLength); return 1;
    case vst2::kEffGetVendorString: CopyText(mInfo.mVendor, static_cast<char*>(ptr), vst2::kMaxVendorTextLength); return 1;
    case vst2::kEffGetProductString: CopyText(mInfo.mName, static_cast<char*>(ptr), vst2::kMaxProductTextLength); return 1;
    case vst2::kEffGetVendorVersion: return mEffect.mVersion;
    case vst2::kEffVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case vst2::kEffCanDo: return ptr == nullptr ? 0 : canDo(static_cast<const char*>(ptr));
    case vst2::kEffGetTailSize: return static_cast<intptr_t>(mProcessor->getTailSamples());
    case vst2::kEffSetBypass:
        for (std::size_t i = 0; i < mParamIds.size(); ++i)
        {
            ParameterInfo info {};
            if (mController->getParameterInfo(static_cast<int32>(i), info) == kResultOk &&
                (info.flags & ParameterInfo::kIsBypass) != 0)
            {
                SetParameter(static_cast<int32>(i), value != 0 ? 1.0f : 0.0f);
                return 1;
            }
        }
        return 0;
    case vst2::kEffGetVstVersion: return vst2::kInterfaceVersion;
    case vst2::kEffStartProcess:
        if (mActive && !mProcessing)
            mProcessing = mProcessor->setProcessing(true) == kResultOk;
        return 0;
    case vst2::kEffStopProcess:
        if (mProcessing)
            mProcessor->setProcessing(false);
        mProcessing = false;
        return 0;
    case vst2::kEffSetProcessPrecision: return value == 0 ? 1 : 0;
    case vst2::kEffGetNumMidiInputChannels: return HasEventBus(kInput) ? 16 : 0;
    case vst2::kEffGetNumMidiOutputChannels: return HasEventBus(kOutput) ? 16 : 0;
    default: return 0;
    }
}

void Vst2Wrapper::getParameterLabel(int32 index, char* label)
{
    if (label == nullptr)
        return;
    label[0] = 0;
    ParameterInfo info {};
    if (!mController || index < 0 || index >= mEffect.mParameterCount || mController->getParameterInfo(index, info) != kResultOk)
        return;
    std::string units = Utf8(info.units);
    if (NksPathActive() && juce::String(units).containsIgnoreCase("semitone"))
        units = "semi";
    CopyText(units, label, vst2::kMaxParameterTextLength + 1);
}

bool Vst2Wrapper::NksPathActive()
{
    if (mNksLink == nullptr)
        return false;
    return mNksLink->HasVst3HostExtension() || mNksLink->Vst2HostTakesVendorCalls();
}

intptr_t Vst2Wrapper::canDo(const char* text)
{
    const juce::String asked(juce::CharPointer_UTF8 { text });
    const auto is = [&asked](const char* name) { return asked.equalsIgnoreCase(name); };
    if (is("sendVstEvents") || is("receiveVstEvents"))
        return -1;
    if (is("sendVstMidiEvent"))
        return HasEventBus(kOutput) ? 1 : -1;
    if (is("receiveVstMidiEvent"))
        return HasEventBus(kInput) ? 1 : -1;
    if (is("receiveVstTimeInfo"))
        return 1;
    if (is("offline"))
    {
        if (mProcessing)
            return 0;
        ProcessSetup offline { kOffline, kSample32, mBlockSize, mSampleRate };
        const bool supported = mProcessor->setupProcessing(offline) == kResultOk;
        ProcessSetup previous { kRealtime, kSample32, mBlockSize, mSampleRate };
        mProcessor->setupProcessing(previous);
        return supported ? 1 : -1;
    }
    if (is("midiProgramNames"))
    {
        FUnknownPtr<IUnitInfo> units(mController);
        UnitID unit = kNoParentUnitId;
        if (!units || !HasEventBus(kInput))
            return -1;
        return units->getUnitByBus(kEvent, kInput, 0, 0, unit) == kResultOk && unit != kNoParentUnitId ? 1 : -1;
    }
    if (is("bypass"))
        return HasBypassParameter() ? 1 : -1;
    if (std::strcmp(text, "NKSCallbacks") == 0 && mNksLink != nullptr)
        return 1;
    if (std::strcmp(text, "hasCockosViewAsConfig") == 0)
        return static_cast<intptr_t>(0xBEEF0000);
    return 0;
}

intptr_t Vst2Wrapper::vendorSpecific(int32 index, intptr_t value, void* ptr, float opt)
{
    constexpr int32 kWheel = vst2::FourCharacters("Whee");
    if ((index == vst2::FourCharacters("stCA") || index == vst2::FourCharacters("stCa")) && value == kWheel)
    {
        if (mView && mView->onWheel(opt) == kResultTrue)
            return 1;
        return 0;
    }
    if (value == vst2::FourCharacters("FUID") && ptr != nullptr)
    {
        static const TUID kNone {};
        if (std::memcmp(mInfo.mClassId, kNone, sizeof kNone) == 0)
            return 0;
        std::memcpy(ptr, mInfo.mClassId, sizeof kNone);
        return 1;
    }
    if (mNksLink != nullptr)
        return mNksLink->HandleVendorSpecific(index, value, ptr);
    return 0;
}

void Vst2Wrapper::updateDisplay()
{
    if (mHostProduct.find("Live") != std::string::npos && mController)
    {
        const ParamID id = 0;
        const ParamValue value = mController->getParamNormalized(id);
        beginEdit(id);
        performEdit(id, 1.0 - value);
        performEdit(id, value);
        endEdit(id);
    }
    CallHost(vst2::audioMasterUpdateDisplay);
}

intptr_t Vst2Wrapper::GetChunk(void** data)
{
    if (data == nullptr)
        return 0;
    IPtr<MemoryStream> stream = owned(new MemoryStream);
    if (mComponent->getState(stream) != kResultOk)
        return 0;
    mChunk.assign(stream->getData(), stream->getData() + stream->getSize());
    *data = mChunk.data();
    return static_cast<intptr_t>(mChunk.size());
}

intptr_t Vst2Wrapper::SetChunk(const void* data, intptr_t size)
{
    if (data == nullptr || size <= 0)
        return 0;
    IPtr<MemoryStream> stream = owned(new MemoryStream(const_cast<void*>(data), static_cast<TSize>(size)));
    if (mComponent->setState(stream) != kResultOk)
        return 0;
    if (mController)
    {
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        // One object serves both sides: a second read would restore the same state twice.
        if (!FUnknownPtr<IComponent>(mController))
            mController->setComponentState(stream);
    }
    return 1;
}

intptr_t Vst2Wrapper::EditorGetRect(vst2::SRect** rect)
{
    if (rect == nullptr || !mHasEditor || !mController)
        return 0;
    ViewRect size {};
    IPtr<IPlugView> view = mView;
    if (!view)
        view = owned(mController->createView(ViewType::kEditor));
    if (!view || view->getSize(&size) != kResultOk)
        return 0;
    mEditorRect = { static_cast<int16_t>(size.top), static_cast<int16_t>(size.left), static_cast<int16_t>(size.bottom),
                    static_cast<int16_t>(size.right) };
    *rect = &mEditorRect;
    return 1;
}

intptr_t Vst2Wrapper::EditorOpen(void* parent)
{
    if (!mHasEditor || !mController || parent == nullptr)
        return 0;
    EditorClose();
    IPtr<IPlugView> view = owned(mController->createView(ViewType::kEditor));
    if (!view || view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue)
        return 0;
    view->setFrame(this);
    if (view->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        view->setFrame(nullptr);
        return 0;
    }
    mView = view;
    return 1;
}

void Vst2Wrapper::EditorClose()
{
    if (!mView)
        return;
    mView->removed();
    mView->setFrame(nullptr);
    mView = nullptr;
}

void Vst2Wrapper::SetParameter(int32 index, float value)
{
    if (!mController || index < 0 || index >= mEffect.mParameterCount)
        return;
    const ParamID id = mParamIds[static_cast<std::size_t>(index)];
    mController->setParamNormalized(id, value);
    const uint32_t slot = mPendingWrite.fetch_add(1, std::memory_order_acq_rel);
    if (slot - mPendingRead.load(std::memory_order_acquire) >= kPendingCapacity)
    {
        // Full: the value is set, only its sample position is lost.
        mPendingWrite.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    PendingChange& change = mPending[slot % kPendingCapacity];
    change.mId = id;
    change.mValue = value;
    mPendingReady[slot % kPendingCapacity].store(true, std::memory_order_release);
}

float Vst2Wrapper::GetParameter(int32 index)
{
    if (!mController || index < 0 || index >= mEffect.mParameterCount)
        return 0.0f;
    return static_cast<float>(mController->getParamNormalized(mParamIds[static_cast<std::size_t>(index)]));
}

void Vst2Wrapper::QueueEvents(const vst2::SEvents* events)
{
    if (events == nullptr)
        return;
    for (int32 i = 0; i < events->mCount; ++i)
    {
        const vst2::SEvent* event = events->mEvents[i];
        if (event == nullptr || event->mType != vst2::kEventMidi)
            continue;
        const auto* midi = reinterpret_cast<const vst2::SMidiEvent*>(event);
        mEvents.AddMidi(static_cast<uint8_t>(midi->mMidiData[0]), static_cast<uint8_t>(midi->mMidiData[1]),
                        static_cast<uint8_t>(midi->mMidiData[2]), std::max(0, midi->mDeltaFrames));
    }
}

void Vst2Wrapper::ReadHostTime(ProcessContext& context)
{
    context = {};
    context.sampleRate = mSampleRate;
    const intptr_t answer = CallHost(vst2::audioMasterGetTime, 0,
                                     vst2::kTimePpqPositionValid | vst2::kTimeTempoValid | vst2::kTimeBarsValid |
                                         vst2::kTimeCyclePositionValid | vst2::kTimeSignatureValid);
    const auto* time = reinterpret_cast<const vst2::STimeInfo*>(answer);
    if (time == nullptr)
        return;
    context.projectTimeSamples = static_cast<TSamples>(time->mSamplePosition);
    if ((time->mFlags & vst2::kTimeTransportPlaying) != 0)
        context.state |= ProcessContext::kPlaying;
    if ((time->mFlags & vst2::kTimeCycleActive) != 0)
        context.state |= ProcessContext::kCycleActive;
    if ((time->mFlags & vst2::kTimeRecording) != 0)
        context.state |= ProcessContext::kRecording;
    if ((time->mFlags & vst2::kTimePpqPositionValid) != 0)
    {
        context.projectTimeMusic = time->mPpqPosition;
        context.state |= ProcessContext::kProjectTimeMusicValid;
    }
    if ((time->mFlags & vst2::kTimeTempoValid) != 0)
    {
        context.tempo = time->mTempo;
        context.state |= ProcessContext::kTempoValid;
    }
    if ((time->mFlags & vst2::kTimeBarsValid) != 0)
    {
        context.barPositionMusic = time->mBarStartPosition;
        context.state |= ProcessContext::kBarPositionValid;
    }
    if ((time->mFlags & vst2::kTimeCyclePositionValid) != 0)
    {
        context.cycleStartMusic = time->mCycleStartPosition;
        context.cycleEndMusic = time->mCycleEndPosition;
        context.state |= ProcessContext::kCycleValid;
    }
    if ((time->mFlags & vst2::kTimeSignatureValid) != 0)
    {
        context.timeSigNumerator = time->mTimeSignatureNumerator;
        context.timeSigDenominator = time->mTimeSignatureDenominator;
        context.state |= ProcessContext::kTimeSigValid;
    }
}

void Vst2Wrapper::ProcessReplacing(float** inputs, float** outputs, int32 frames)
{
    for (int32 channel = 0; channel < mEffect.mOutputCount; ++channel)
        if (outputs != nullptr && outputs[channel] != nullptr)
            std::fill_n(outputs[channel], frames, 0.0f);

    mChanges.Clear();
    uint32_t read = mPendingRead.load(std::memory_order_relaxed);
    while (mPendingReady[read % kPendingCapacity].load(std::memory_order_acquire))
    {
        const PendingChange change = mPending[read % kPendingCapacity];
        mPendingReady[read % kPendingCapacity].store(false, std::memory_order_relaxed);
        mChanges.Add(change.mId, 0, change.mValue);
        mPendingRead.store(++read, std::memory_order_release);
    }

    AudioBusBuffers input {};
    input.numChannels = mEffect.mInputCount;
    input.channelBuffers32 = inputs;
    AudioBusBuffers output {};
    output.numChannels = mEffect.mOutputCount;
    output.channelBuffers32 = outputs;
    ProcessContext context {};
    ReadHostTime(context);

    ProcessData data {};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numInputs = mEffect.mInputCount > 0 ? 1 : 0;
    data.numOutputs = mEffect.mOutputCount > 0 ? 1 : 0;
    data.inputs = mEffect.mInputCount > 0 ? &input : nullptr;
    data.outputs = mEffect.mOutputCount > 0 ? &output : nullptr;
    data.inputParameterChanges = &mChanges;
    data.inputEvents = &mEvents;
    data.processContext = &context;
    mProcessor->process(data);
    mEvents.Clear();
}

tresult PLUGIN_API Vst2Wrapper::queryInterface(const TUID iid, void** object)
{
    QUERY_INTERFACE(iid, object, FUnknown::iid, IComponentHandler)
    QUERY_INTERFACE(iid, object, IComponentHandler::iid, IComponentHandler)
    QUERY_INTERFACE(iid, object, IHostApplication::iid, IHostApplication)
    QUERY_INTERFACE(iid, object, IPlugFrame::iid, IPlugFrame)
    *object = nullptr;
    return kNoInterface;
}

void Vst2Wrapper::ReportEdit(int32 opcode, ParamID id, float value)
{
    // A parameter the host cannot see has no index to report.
    const int32 index = IndexOf(id);
    if (index >= 0)
        CallHost(opcode, index, 0, nullptr, value);
}

tresult PLUGIN_API Vst2Wrapper::beginEdit(ParamID id)
{
    ReportEdit(vst2::audioMasterBeginEdit, id, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::performEdit(ParamID id, ParamValue valueNormalized)
{
    ReportEdit(vst2::audioMasterAutomate, id, static_cast<float>(valueNormalized));
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::endEdit(ParamID id)
{
    ReportEdit(vst2::audioMasterEndEdit, id, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::restartComponent(int32 flags)
{
    if ((flags & (kIoChanged | kLatencyChanged)) != 0)
    {
        mEffect.mInitialDelay = static_cast<int32>(mProcessor->getLatencySamples());
        CallHost(vst2::audioMasterIOChanged);
    }
    if ((flags & (kParamValuesChanged | kParamTitlesChanged)) != 0)
        updateDisplay();
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::getName(String128 name)
{
    UString(name, 128).fromAscii("VST2 Wrapper");
    return kResultOk;
}

tresult PLUGIN_API Vst2Wrapper::createInstance(TUID cid, TUID iid, void** obj)
{
    return mHostClasses.createInstance(cid, iid, obj);
}

tresult PLUGIN_API Vst2Wrapper::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    CallHost(vst2::audioMasterSizeWindow, newSize->getWidth(), newSize->getHeight());
    return view->onSize(newSize);
}

} // namespace Steinberg::Vst
