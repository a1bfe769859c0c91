#pragma once
// The whole hosting over the test engine library: a contents description written for it, the
// small host object that stands for the controller, and host blocks as a VST3 host builds them.

#include "TestEngineLibrary.h"

#include "basictools/logging/DeferredLog.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/VST3/EngineHostController.h"
#include "wrapperlib/src/VST3/HostProcessData.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace WrapperTest {

// One host block with a stereo output, events and parameter changes.
class HostBlock
{
public:
    explicit HostBlock(uint32_t frames = 64) : mLeft(4096), mRight(4096)
    {
        mChannels[0] = mLeft.data();
        mChannels[1] = mRight.data();
        mOutput.numChannels = 2;
        mOutput.channelBuffers32 = mChannels;
        mData.numOutputs = 1;
        mData.outputs = &mOutput;
        mData.inputEvents = &mEvents;
        mData.inputParameterChanges = &mChanges;
        mData.processContext = &mContext;
        mData.processMode = Steinberg::Vst::kRealtime;
        mContext.sampleRate = 44100.0;
        mContext.tempo = 120.0;
        mContext.state = Steinberg::Vst::ProcessContext::kTempoValid;
        SetFrames(frames);
    }
    void SetFrames(uint32_t frames) { mData.numSamples = static_cast<Steinberg::int32>(frames); }
    void Clear()
    {
        mEvents.Clear();
        mChanges.Clear();
    }
    Steinberg::Vst::ProcessData& Data() { return mData; }
    Orvessa::WrapperLib::HostEventList& Events() { return mEvents; }
    Orvessa::WrapperLib::HostParameterChanges& Changes() { return mChanges; }
    const float* Left() const { return mLeft.data(); }
    std::vector<float> LeftFrames() const { return std::vector<float>(mLeft.begin(), mLeft.begin() + mData.numSamples); }

private:
    std::vector<float> mLeft;
    std::vector<float> mRight;
    float* mChannels[2];
    Steinberg::Vst::AudioBusBuffers mOutput {};
    Steinberg::Vst::ProcessContext mContext {};
    Orvessa::WrapperLib::HostEventList mEvents;
    Orvessa::WrapperLib::HostParameterChanges mChanges;
    Steinberg::Vst::ProcessData mData {};
};

class Hosting : public ::testing::Test
{
protected:
    Hosting()
    {
        Orvessa::DeferredLog::Flush();
        Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
        Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(Orvessa::WrapperLib::kTarsynInstrumentId);
    }
    ~Hosting() override
    {
        mController.reset();
        Orvessa::DeferredLog::Flush();
        Orvessa::WrapperLib::ProcessorDescriptors::GetInstance()->Clear();
        Orvessa::WrapperLib::InstrumentParamDescArray::GetInstance()->RemoveInstrument(Orvessa::WrapperLib::kTarsynInstrumentId);
    }
    TestEngine::State& State() { return mEngine.State(); }

    // The test engine as the instrument, with a second processor for the parts when asked.
    std::string Document(bool parts)
    {
        const std::string folder = std::filesystem::path(mEngine.Path()).parent_path().string();
        std::string text = "<rootnode version=\"1.0.0\">\n<processor instance=\"Main\" libname=\"test_engine_fixture\" libpath=\""
            + folder + "\" is_main=\"1\"/>\n";
        if (parts)
            text += "<processor instance=\"Part\" libname=\"test_engine_fixture\" libpath=\"" + folder + "\"/>\n";
        text += "<vst>\n";
        for (int i = 0; i < 6; ++i)
            text += "<param name=\"Param" + std::to_string(i) + "\" processor_paramname=\"P" + std::to_string(i) + "\" defaultvalnorm=\"0.25\"/>\n";
        text += "<param name=\"VST3_CtrlAllNotesOff\" processor_paramname=\"P6\" defaultvalnorm=\"0\"/>\n"
                "<param name=\"VST3_CtrlAllSoundsOff\" processor_paramname=\"P7\" defaultvalnorm=\"0\"/>\n"
                "</vst>\n<internal/>\n</rootnode>\n";
        // Every read gets a path of its own: a path is read once per process.
        return mFolder.Write((parts ? "parts" : "instrument") + std::to_string(mDocuments++) + ".xml", text);
    }

    Orvessa::WrapperLib::EngineHostController& Start(bool parts = false, float rate = 44100.0f,
                                                     std::optional<int32_t> fixedBlock = std::nullopt)
    {
        mController = std::make_unique<Orvessa::WrapperLib::EngineHostController>();
        EXPECT_TRUE(mController->Initialize(Document(parts), "Test Host"));
        if (parts)
        {
            Orvessa::WrapperLib::PlugInsManager& manager = mController->Manager();
            for (uint32_t slot = 1; slot < 3; ++slot)
            {
                EXPECT_TRUE(manager.PutProcessorInstanceInSlot(manager.CurrentSlot(slot), 1, Orvessa::WrapperLib::kTarsynInstrumentId));
                manager.BindParameters(slot, true);
            }
        }
        mController->SetupProcessing(rate, fixedBlock);
        mController->SetActive(true);
        return *mController;
    }
    // The values the engine was given for an id since `from`.
    std::vector<float> EngineValues(uint32_t id, uint32_t from = 0)
    {
        std::vector<float> values;
        for (uint32_t i = from; i < State().setCount.load(); ++i)
            if (State().sets[i].id == id)
                values.push_back(State().sets[i].value);
        return values;
    }
    std::vector<std::string> Logged(const std::string& level)
    {
        Orvessa::DeferredLog::Flush();
        return mLog.Texts(level);
    }

    TestSupport::LogCapture mLog;
    TestSupport::TempFolder mFolder;
    TestEngineLibrary mEngine;
    std::unique_ptr<Orvessa::WrapperLib::EngineHostController> mController;
    int mDocuments = 0;
};

} // namespace WrapperTest
