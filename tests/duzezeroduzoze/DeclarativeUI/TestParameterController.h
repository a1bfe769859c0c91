#pragma once
// A parameter controller over the wrapper's real parameter objects and listener registry, with the
// generator that makes and rebinds it, for tests of the editor's parameter binding. Every edit,
// gesture and notification is written to the model's journal.

#include "duzezeroduzoze/src/DeclarativeUI/IParameterController.h"
#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParamDescriptor.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ParameterControllerTest {

namespace DUI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
namespace WL = Orvessa::WrapperLib;

// One parameter of the model: its description and its live object.
struct SParam
{
    WL::ParamDescriptor mDescriptor;
    std::vector<std::string> mItems;
    std::unique_ptr<WL::BaseParameter> mParameter;
};

class ParameterModel
{
public:
    static constexpr uint32_t kOriginElsewhere = 0;

    // A float parameter; discrete with `items` when there are any.
    SParam& AddFloat(uint32_t id, const std::string& name, float value, std::vector<std::string> items = {});
    // A data parameter of `size` zero bytes.
    SParam& AddData(uint32_t id, const std::string& name, std::size_t size);
    SParam* Find(uint32_t id);
    // A change that did not come from the editor (host automation, preset load).
    void SetFromElsewhere(uint32_t id, float value);
    float GetFloat(uint32_t id);

    WL::ParamListenerRegistry& GetRegistry() { return mRegistry; }
    std::vector<std::string>& Journal() { return mJournal; }
    uint32_t NextOrigin() { return ++mLastOrigin; }

private:
    WL::ParamListenerRegistry mRegistry;
    std::map<uint32_t, SParam> mParams;
    std::vector<std::string> mJournal;
    uint32_t mLastOrigin = 100;
};

class TestParameterController final : public Orvessa::DuzeZeroduzOze::IParameterController,
                                      public WL::IParamListener
{
public:
    TestParameterController(ParameterModel& model, uint32_t paramId, DUI::IViewControlled* listener);
    ~TestParameterController() override;

    void Rebind(uint32_t paramId);

    float GetValue() const override;
    Orvessa::DuzeZeroduzOze::SParamDataSpan GetData() const override;
    std::string GetDataAsString() const override;
    bool IsValid() const override { return mParam != nullptr && !mParam->mDescriptor.mName.empty(); }
    bool IsDiscrete() const override { return mParam != nullptr && mParam->mDescriptor.mDiscrete; }
    int GetNbItems() const override { return static_cast<int>(GetTextArray().size()); }
    int GetItemIndex() const override;
    float GetPlainValue() const override;
    bool IsResetable() const override { return mParam != nullptr && mParam->mDescriptor.mResetable; }
    float GetResetValue() const override { return mParam != nullptr ? mParam->mDescriptor.mResetValue : 0.0f; }
    int GetEngineParamId() const override;
    const std::string& GetName() const override;
    std::string GetCurrentName() const override;
    std::string GetMidiPrefixName() const override;
    std::string GetValueText() const override;
    const std::string& GetTextDesc() const override;
    const std::string& GetUnit() const override;
    const std::vector<std::string>& GetTextArray() const override;
    const Orvessa::MappingTools::PotardMappingValue& GetMapping() const override;
    bool IsMidiAssignable() const override { return HasFlag(WL::ParamFlags::kMidiAssignable); }
    bool IsMappable() const override { return HasMapping(WL::MappingFlags::kMappable); }
    bool IsMacroAssignable() const override { return HasMapping(WL::MappingFlags::kMapAssignable); }
    bool IsParamTransferTarget() const override { return HasFlag(WL::ParamFlags::kParamTransferTarget); }
    bool AffectsPreset() const override;
    bool IsBypass() const override;
    bool IsData() const override { return mParam != nullptr && mParam->mDescriptor.IsDataParameter(); }
    std::size_t GetDataSize() const override { return mParam != nullptr ? mParam->mDescriptor.DataSize() : 0; }
    bool IsAudioSamplePath() const override { return HasFlag(WL::ParamFlags::kAudioSamplePath); }
    bool IsAudioSampleObject() const override { return HasFlag(WL::ParamFlags::kAudioSampleObject); }
    bool BeginEdit() override;
    bool EndEdit() override;
    bool SelectForAssignment(bool unselect, bool switchLearnMode) override;
    void SetDataFromGui(Orvessa::DuzeZeroduzOze::SParamDataSpan data, bool notifySelf) override;
    void SetValueFromGui(float normalised, bool notifySelf) override;
    bool IsSelectedForMidiAssignment() const override { return mSelected; }
    void ClearMidiAssignmentSelection() override { mSelected = false; }
    bool IsControllerBusy() const override { return false; }
    bool IsLocalPresetLoading() const override { return false; }

    void OnParamChanged(uint32_t id, const WL::ParamValue& value, uint32_t origin) override;

private:
    bool HasFlag(uint64_t flag) const { return mParam != nullptr && mParam->mDescriptor.Has(flag); }
    bool HasMapping(uint16_t flag) const { return mParam != nullptr && mParam->mDescriptor.HasMapping(flag); }
    void Note(const std::string& what) const;

    ParameterModel& mModel;
    SParam* mParam;
    uint32_t mOrigin;
    bool mSelected = false;
};

class TestControllerGenerator final : public DUI::IParameterControllerGenerator
{
public:
    explicit TestControllerGenerator(ParameterModel& model) : mModel(model) {}

    Orvessa::DuzeZeroduzOze::IParameterController* GetParameterController(uint32_t paramId, DUI::SmartComponent* owner,
                                                                          DUI::IViewControlled* listener) override;
    void ChangeParameterControllerId(Orvessa::DuzeZeroduzOze::IParameterController* controller,
                                     uint32_t newId) override;
    Orvessa::DuzeZeroduzOze::IPresetManager* GetPresetManager() override { return nullptr; }

private:
    ParameterModel& mModel;
};

} // namespace ParameterControllerTest
