#include "EndToEndEngine.h"

#include "support/ParameterRanges.h"
#include "tools/render/ParameterFile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>

#if defined(TARSYN_ENGINE_LIBRARY)

using namespace Orvessa::Processor;

namespace EndToEnd {

// Only tests read it, never the audio thread: the engine logs to the host between blocks.
void EndToEndEngine::Log::LogMessage(const char* text, int32_t)
{
    lines.emplace_back(text != nullptr ? text : "");
}

EndToEndEngine::EndToEndEngine() : mLibrary(dlopen(TARSYN_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL))
{
    if (mLibrary == nullptr)
    {
        ADD_FAILURE() << dlerror();
        return;
    }
    auto getFactory = reinterpret_cast<GetProcessorFactoryFunction>(dlsym(mLibrary, kGetProcessorFactorySymbol));
    mFactory = getFactory != nullptr ? getFactory() : nullptr;
    IProcessor* created = mFactory != nullptr ? mFactory->CreateProcessor() : nullptr;
    if (created != nullptr && created->GetInfo() != nullptr && created->GetInfo()->version == kInterfaceVersion)
        mProcessor = static_cast<IProcessor_V9*>(created);
    else
        delete created;
}

EndToEndEngine::~EndToEndEngine()
{
    delete mProcessor;
    delete mFactory;
    if (mLibrary != nullptr)
        dlclose(mLibrary);
}

bool EndToEndEngine::Prepare(float sampleRate, uint32_t blockSize)
{
    if (mProcessor == nullptr)
        return false;
    Info_V6* info = mProcessor->GetInfoV6();
    mBlockSize = blockSize != 0 ? blockSize : mProcessor->GetBlockSize(sampleRate);
    mSampleRate = sampleRate;
    info->blockSize = static_cast<int32_t>(mBlockSize);
    float rate = sampleRate;
    if (!mProcessor->SetSampleRate(&rate) || !mProcessor->Init(&mLog))
        return false;

    mOutputStore.assign(static_cast<size_t>(info->outputCount), std::vector<float>(mBlockSize));
    mFeedbackStore.assign(static_cast<size_t>(info->feedbackCount), std::vector<float>(mBlockSize));
    mOutputs.clear();
    mFeedback.clear();
    for (auto& channel : mOutputStore)
        mOutputs.push_back(channel.data());
    for (auto& channel : mFeedbackStore)
        mFeedback.push_back(channel.data());

    mNames.clear();
    mIds.clear();
    for (uint32_t index = 0; index < mProcessor->GetParameterCount(); ++index)
    {
        ParameterInfo parameter;
        uint32_t id = kNoParameterId;
        if (!mProcessor->GetParameterInfoByIndex(index, id, &parameter))
            continue;
        mNames.emplace_back(parameter.name);
        mIds.emplace(parameter.name, id);
    }
    return info->outputCount == 2;
}

uint32_t EndToEndEngine::Id(std::string_view name) const
{
    const auto found = mIds.find(std::string(name));
    if (found == mIds.end())
    {
        ADD_FAILURE() << "the engine has no parameter \"" << name << "\"";
        return kNoParameterId;
    }
    return found->second;
}

void EndToEndEngine::SetNormalised(std::string_view name, float value)
{
    const uint32_t id = Id(name);
    if (id != kNoParameterId)
    {
        EXPECT_TRUE(mProcessor->SetParameterValue(id, value)) << name;
    }
}

void EndToEndEngine::SetPlain(std::string_view name, double value)
{
    using Orvessa::Test::ParameterRanges;
    const auto* range = ParameterRanges::Find(name);
    if (range == nullptr)
    {
        ADD_FAILURE() << "no known range for \"" << name << "\"";
        return;
    }
    SetNormalised(name, ParameterRanges::ToNormalised(name, *range, value));
}

float EndToEndEngine::Normalised(std::string_view name)
{
    float value = -2.0f;
    const uint32_t id = Id(name);
    if (id != kNoParameterId)
    {
        EXPECT_TRUE(mProcessor->GetParameterValue(id, value)) << name;
    }
    return value;
}

void EndToEndEngine::ApplyDefaultPatch(bool asPreset)
{
    const auto patch = Orvessa::RenderTool::ParameterFile::Load(TARSYN_RESOURCES_DIR "/patches/default.params");
    if (asPreset)
        SetNormalised("PresetLoading", 1.0f);
    for (const auto& assignment : patch)
        SetPlain(assignment.name, assignment.value);
    if (asPreset)
        SetNormalised("PresetLoading", 0.0f);
    SetNormalised("GUI Visible", 1.0f);
}

void EndToEndEngine::LoadPreset()
{
    SetNormalised("PresetLoading", 1.0f);
    SetNormalised("PresetLoading", 0.0f);
}

void EndToEndEngine::SetTransport(float tempo, bool playing, double positionBeats)
{
    mTempo = tempo;
    mPlaying = playing;
    mPositionBeats = positionBeats;
}

void EndToEndEngine::NoteOn(uint8_t note, uint8_t velocity, uint8_t channel)
{
    Midi(static_cast<uint8_t>(0x90 | (channel & 0x0F)), note, velocity);
}

void EndToEndEngine::NoteOff(uint8_t note, uint8_t channel)
{
    Midi(static_cast<uint8_t>(0x80 | (channel & 0x0F)), note, 64);
}

void EndToEndEngine::Midi(uint8_t status, uint8_t data1, uint8_t data2)
{
    mQueuedMidi.push_back(ProcessEvent::Midi(status, data1, data2));
}

bool EndToEndEngine::ProcessBlock()
{
    if (mProcessor == nullptr || mBlockSize == 0)
        return false;
    mProcessor->ClearInputEvents();
    mProcessor->EndParameterInput();
    for (const ProcessEvent& event : mQueuedMidi)
        mProcessor->PushMidiMessage(&event);
    mQueuedMidi.clear();

    // Stale values in the host's buffers must never come back as output.
    for (auto& channel : mOutputStore)
        std::fill(channel.begin(), channel.end(), 1e30f);
    ProcessContext context {};
    context.outputs = mOutputs.data();
    context.outputCount = static_cast<uint32_t>(mOutputs.size());
    context.feedback = mFeedback.data();
    context.feedbackCount = static_cast<uint32_t>(mFeedback.size());
    context.frameCount = mBlockSize;
    context.transportState = 0; // 1 would mark a block without editor feedback or meter
    context.transportRate = 1.0f;
    context.tempo = mTempo;
    context.playing = mPlaying ? 1 : 0;
    context.positionBeats = static_cast<float>(mPositionBeats);
    if (mPlaying)
        mPositionBeats += mBlockSize * static_cast<double>(mTempo) / (60.0 * mSampleRate);
    return mProcessor->ProcessV9(&context);
}

SRendered EndToEndEngine::Render(uint32_t frames)
{
    SRendered rendered;
    if (mProcessor == nullptr || mBlockSize == 0)
        return rendered;
    const uint32_t blocks = (frames + mBlockSize - 1) / mBlockSize;
    rendered.left.reserve(size_t { blocks } * mBlockSize);
    rendered.right.reserve(size_t { blocks } * mBlockSize);
    for (uint32_t block = 0; block < blocks; ++block)
    {
        EXPECT_TRUE(ProcessBlock());
        rendered.left.insert(rendered.left.end(), mOutputStore[0].begin(), mOutputStore[0].end());
        rendered.right.insert(rendered.right.end(), mOutputStore[1].begin(), mOutputStore[1].end());
        ParameterPacket* packets = nullptr;
        int32_t count = 0;
        if (mProcessor->TakeOutputEvents(packets, count) && packets != nullptr && count > 0)
            rendered.packets.insert(rendered.packets.end(), packets, packets + count);
    }
    return rendered;
}

} // namespace EndToEnd

#endif
