#include "tests/duzezeroduzoze/DeclarativeUI/TestParameterController.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ParameterControllerTest {

SParam& ParameterModel::AddFloat(uint32_t id, const std::string& name, float value, std::vector<std::string> items)
{
    SParam& param = mParams[id];
    param.mDescriptor.mName = name;
    param.mDescriptor.mDiscrete = !items.empty();
    param.mItems = std::move(items);
    param.mParameter = std::make_unique<WL::InternalParam>(id, name, param.mDescriptor.mDiscrete, &param.mItems, "",
                                                           value, &mRegistry);
    param.mParameter->MutableValue() = WL::ParamValue(value);
    return param;
}

SParam& ParameterModel::AddData(uint32_t id, const std::string& name, std::size_t size)
{
    SParam& param = mParams[id];
    param.mDescriptor.mName = name;
    param.mDescriptor.mDefaultValue.SetData(nullptr, size);
    param.mParameter = std::make_unique<WL::InternalParam>(id, name, false, &param.mItems, "", 0.0f, &mRegistry);
    param.mParameter->MutableValue() = param.mDescriptor.mDefaultValue;
    return param;
}

SParam* ParameterModel::Find(uint32_t id)
{
    const auto it = mParams.find(id);
    return it == mParams.end() ? nullptr : &it->second;
}

void ParameterModel::SetFromElsewhere(uint32_t id, float value)
{
    Find(id)->mParameter->UpdateValue(WL::ParamValue(value), kOriginElsewhere, WL::kNotifyWhenChanged);
}

float ParameterModel::GetFloat(uint32_t id) { return Find(id)->mParameter->GetValue().GetFloat(); }

TestParameterController::TestParameterController(ParameterModel& model, uint32_t paramId,
                                                 DUI::IViewControlled* listener)
    : IParameterController(kNoParamId, listener), mModel(model), mParam(nullptr), mOrigin(model.NextOrigin())
{
    Rebind(paramId);
}

TestParameterController::~TestParameterController()
{
    if (mParam != nullptr)
        mModel.GetRegistry().RemoveListener(GetParamId(), this);
}

void TestParameterController::Rebind(uint32_t paramId)
{
    if (mParam != nullptr)
        mModel.GetRegistry().RemoveListener(GetParamId(), this);
    SetParamId(paramId);
    mParam = paramId == kNoParamId ? nullptr : mModel.Find(paramId);
    if (mParam != nullptr)
        mModel.GetRegistry().AddListener(paramId, this, false);
}

float TestParameterController::GetValue() const
{
    if (mParam == nullptr || !mParam->mParameter->GetValue().IsFloat())
        return 0.0f;
    return mParam->mParameter->GetValue().GetFloat();
}

Orvessa::DuzeZeroduzOze::SParamDataSpan TestParameterController::GetData() const
{
    if (mParam == nullptr)
        return {};
    const WL::ParamValue& value = mParam->mParameter->GetValue();
    return { value.GetData(), static_cast<uint32_t>(value.GetSize()) };
}

std::string TestParameterController::GetDataAsString() const
{
    const auto data = GetData();
    if (data.mData == nullptr)
        return {};
    const char* bytes = static_cast<const char*>(data.mData);
    return std::string(bytes, std::find(bytes, bytes + data.mSize, '\0'));
}

int TestParameterController::GetItemIndex() const
{
    const int count = GetNbItems();
    if (count <= 1)
        return 0;
    return std::clamp(static_cast<int>(std::lround(GetValue() * static_cast<float>(count - 1))), 0, count - 1);
}

float TestParameterController::GetPlainValue() const
{
    if (IsDiscrete())
        return static_cast<float>(GetItemIndex());
    return GetMapping().mActiveMapping->Map(GetValue());
}

int TestParameterController::GetEngineParamId() const
{
    if (mParam == nullptr || !mParam->mDescriptor.IsBound())
        return -1;
    return static_cast<int>(mParam->mDescriptor.mProcessorParamId);
}

namespace {
const std::string& NoText()
{
    static const std::string empty;
    return empty;
}
} // namespace

const std::string& TestParameterController::GetName() const
{
    return mParam != nullptr ? mParam->mDescriptor.mName : NoText();
}

std::string TestParameterController::GetCurrentName() const
{
    return mParam != nullptr ? mParam->mParameter->GetName() : std::string();
}

std::string TestParameterController::GetMidiPrefixName() const
{
    return mParam != nullptr ? mParam->mDescriptor.mMidiPrefixName : std::string();
}

std::string TestParameterController::GetValueText() const
{
    if (GetListener() != nullptr)
        return GetListener()->GetCustomValueText(GetParamId());
    return IsDiscrete() && GetNbItems() > 0 ? GetTextArray()[static_cast<std::size_t>(GetItemIndex())]
                                            : std::to_string(GetValue());
}

const std::string& TestParameterController::GetTextDesc() const
{
    return mParam != nullptr ? mParam->mDescriptor.mTextDescription : NoText();
}

const std::string& TestParameterController::GetUnit() const
{
    return mParam != nullptr ? mParam->mDescriptor.mUnit : NoText();
}

const std::vector<std::string>& TestParameterController::GetTextArray() const
{
    return mParam != nullptr ? mParam->mItems : WL::NoItems();
}

const Orvessa::MappingTools::PotardMappingValue& TestParameterController::GetMapping() const
{
    static const Orvessa::MappingTools::PotardMappingValue linear;
    return mParam != nullptr ? mParam->mDescriptor.mMapping : linear;
}

bool TestParameterController::AffectsPreset() const
{
    return !(HasFlag(WL::ParamFlags::kNotSetModified) && !HasFlag(WL::ParamFlags::kSavedInState)
             && !HasFlag(WL::ParamFlags::kSavedInPreset));
}

bool TestParameterController::IsBypass() const
{
    return mParam != nullptr && (mParam->mDescriptor.mVst3Flags & WL::HostFlags::kIsBypass) != 0;
}

bool TestParameterController::BeginEdit()
{
    Note("begin");
    return true;
}

bool TestParameterController::EndEdit()
{
    Note("end");
    return true;
}

bool TestParameterController::SelectForAssignment(bool unselect, bool switchLearnMode)
{
    static_cast<void>(switchLearnMode);
    mSelected = !unselect && IsMidiAssignable();
    return mSelected;
}

void TestParameterController::SetDataFromGui(Orvessa::DuzeZeroduzOze::SParamDataSpan data, bool notifySelf)
{
    if (mParam == nullptr || data.mData == nullptr)
        return;
    WL::ParamValue value;
    value.SetData(data.mData, data.mSize);
    const char* const bytes = static_cast<const char*>(data.mData);
    Note("data " + std::string(bytes, std::find(bytes, bytes + data.mSize, '\0')));
    mParam->mParameter->UpdateValue(std::move(value), mOrigin, WL::kNotifyWhenChanged);
    if (notifySelf && GetListener() != nullptr)
        GetListener()->UpdateViewFromModel(GetParamId());
}

void TestParameterController::SetValueFromGui(float normalised, bool notifySelf)
{
    if (mParam == nullptr)
        return;
    Note("set " + std::to_string(normalised));
    mParam->mParameter->UpdateValue(WL::ParamValue(normalised), mOrigin, WL::kNotifyWhenChanged);
    if (notifySelf && GetListener() != nullptr)
        GetListener()->UpdateViewFromModel(GetParamId());
}

void TestParameterController::OnParamChanged(uint32_t id, const WL::ParamValue& value, uint32_t origin)
{
    static_cast<void>(value);
    // The controller that made the change has already shown it.
    if (origin != mOrigin && GetListener() != nullptr)
        GetListener()->UpdateViewFromModel(id);
}

void TestParameterController::Note(const std::string& what) const
{
    mModel.Journal().push_back(what + " " + std::to_string(GetParamId()));
}

Orvessa::DuzeZeroduzOze::IParameterController*
TestControllerGenerator::GetParameterController(uint32_t paramId, DUI::SmartComponent* owner,
                                                DUI::IViewControlled* listener)
{
    static_cast<void>(owner);
    return new TestParameterController(mModel, paramId, listener);
}

void TestControllerGenerator::ChangeParameterControllerId(Orvessa::DuzeZeroduzOze::IParameterController* controller,
                                                          uint32_t newId)
{
    static_cast<TestParameterController*>(controller)->Rebind(newId);
}

} // namespace ParameterControllerTest
