#pragma once
// A product controller whose slots hold a few hand-made parameters, for the tests of lookups,
// the message queue and the edit path: slot 0 has two host-visible parameters (0 "Cutoff",
// 1 "Wave") and two internal ones ("MIDI Assign" at 0.5, "MidiControllerName" holding bytes),
// slot 1 one of each; mandatory 9 is "Cutoff" and reserved internal 2 is "MIDI Assign".

#include "../OrvessaProcessor/ContentDocumentSupport.h"
#include "basictools/resources/Resources.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/VST3/TarsynController.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ControllerTest {

using namespace Orvessa;
using namespace Orvessa::WrapperLib;

constexpr uint32_t kInternalBit = kInternalParamFlag;

// What start-up would set, for tests that drive a controller without it.
class StartedController : public Tarsyn::TarsynController
{
public:
    using TarsynController::TarsynController;
    void MarkInitialised(bool initialised) { mInitialised = initialised; }
    void SetHostFamily(int32_t family) { mHostFamily = family; }
    // Where initialize reads the description, as if the file search had found it there.
    void SetParamXmlPath(const std::string& path) { mParamXML = path; }
    // Puts an instrument (0: none) into a slot of the live records, as a preset would.
    void LoadSlot(uint32_t slot, uint32_t instrumentId)
    {
        SlotData data = GetSlotData(slot);
        CreateSlotParameters(data, mReservedIds[kLiveRecords], instrumentId);
    }
};

class RecordingListener : public IParamListener
{
public:
    struct Change
    {
        uint32_t id;
        float value;
        uint32_t origin;
    };
    void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) override
    {
        mChanges.push_back({ id, value.IsFloat() ? value.GetFloat() : -1.0f, origin });
    }
    std::vector<Change> mChanges;
};

class HandMadeParameters : public ::testing::Test
{
protected:
    HandMadeParameters()
        : mController(new StartedController("libCtrlHandMade.so"), false)
    {
        ParamListenerRegistry* registry = &mController->GetListenerRegistry();
        MappingTools::PotardMappingValue mapping;
        Steinberg::Vst::ParameterContainer& host = mController->GetHostParameters(kLiveRecords);
        host.addParameter(new VstParam(0, false, "Cutoff", "", 1, 0.25f, &NoItems(), 0, mapping, registry));
        host.addParameter(new VstParam(1, true, "Wave", "", 1, 0.0f, &mWaves, 0, mapping, registry));

        SlotRecord& slot0 = mController->GetSlotRecord(kLiveRecords, 0);
        slot0.mInternalParameters.push_back(
            std::make_unique<InternalParam>(kInternalBit | 0, "MIDI Assign", false, &NoItems(), "", 0.5f, registry));
        slot0.mInternalParameters.push_back(std::make_unique<InternalParam>(
            kInternalBit | 1, "MidiControllerName", false, &NoItems(), "", 0.0f, registry));
        slot0.mInternalParameters[0]->MutableValue().SetFloat(0.5f);
        const char bytes[] = "Corvel";
        slot0.mInternalParameters[1]->MutableValue().SetData(bytes, sizeof(bytes));

        SlotRecord& slot1 = mController->GetSlotRecord(kLiveRecords, 1);
        slot1.mVstParameters.emplace_back(
            new VstParam(1000000, false, "Part Volume", "", 1, 0.75f, &NoItems(), 0, mapping, registry));
        slot1.mVstParameters[0]->MutableValue().SetFloat(0.75f);
        slot1.mInternalParameters.push_back(std::make_unique<InternalParam>(
            kInternalBit | 1000000, "Part CPU", false, &NoItems(), "", 0.0f, registry));

        ReservedParamIds& ids = mController->GetReservedIds(kLiveRecords, 0);
        ids.mMandatory[9] = 0;
        ids.mInternal[2] = kInternalBit | 0;
    }

    const std::vector<std::string> mWaves = { "Saw", "Square", "Sine" };
    Steinberg::IPtr<StartedController> mController;
};

// Controllers of the shipped description, read once per suite by its first controller, with
// empty actions and editor descriptions of their product found through the resources.
class ShippedDescriptionSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ForgetDescription(); }
    static void TearDownTestSuite() { ForgetDescription(); }
    static void ForgetDescription()
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
    }
    explicit ShippedDescriptionSuite(const std::string& product)
    {
        mRoot.Write("data/" + product + "_actions.xml", "<rootnode/>");
        mRoot.Write("data/" + product + "_gui.xml", "<rootnode/>");
        Resources::GetInstance()->AddNewResourcesPath(mRoot / "data");
    }

    TestSupport::TempFolder mRoot;
};

// A product of the test's own, whose controllers initialise from a folder of the test: "Cutoff"
// among its host-visible parameters, "Hidden" and "MIDI Controller Lock" internal, empty actions
// and editor descriptions.
class OwnProduct
{
public:
    explicit OwnProduct(const std::string& product)
        : mProduct(product)
    {
        Forget();
        const std::string vst = WrapperTest::kMandatoryVst + "<param name=\"Cutoff\"/>";
        mRoot.Write("data/" + product + ".xml", WrapperTest::Document(
            vst, "<param name=\"Hidden\"/><param name=\"MIDI Controller Lock\" defaultvalnorm=\"0.5\"/>"));
        mRoot.Write("data/" + product + "_actions.xml", "<rootnode/>");
        mRoot.Write("data/" + product + "_gui.xml", "<rootnode/>");
        Resources::GetInstance()->AddNewResourcesPath(mRoot / "data");
    }
    ~OwnProduct() { Forget(); }
    OwnProduct(const OwnProduct&) = delete;
    OwnProduct& operator=(const OwnProduct&) = delete;

    // The description is read again by the next controller's initialize.
    static void Forget()
    {
        ProcessorDescriptors::GetInstance()->Clear();
        InstrumentParamDescArray::GetInstance()->RemoveInstrument(kTarsynInstrumentId);
    }
    Steinberg::IPtr<StartedController> Make() const
    {
        return Steinberg::IPtr<StartedController>(new StartedController("/opt/plugins/lib" + mProduct + ".so"), false);
    }

private:
    std::string mProduct;
    TestSupport::TempFolder mRoot;
};

} // namespace ControllerTest
