#include "wrapperlib/src/Params/GuiParamController.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace Orvessa::WrapperLib;

namespace {

using VstParamPtr = std::unique_ptr<VstParam, VstParam::Release>;

const std::vector<std::string> kOffOn = { "Off", "On" };

VstParamPtr MakeVst(const std::vector<std::string>* items, float low = 0.0f, float high = 1.0f,
                    const std::string& units = "", ParamListenerRegistry* registry = nullptr)
{
    Orvessa::MappingTools::PotardMappingValue mapping;
    mapping.mMin = low;
    mapping.mMax = high;
    return VstParamPtr(new VstParam(7, items != nullptr && !items->empty(), "Param", units, 1, 0.0f, items, 0, mapping,
                                    registry));
}

std::u16string Text(const VstParam& param, double normalized)
{
    Steinberg::Vst::String128 text;
    param.toString(normalized, text);
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

std::optional<double> FromText(const VstParam& param, const std::u16string& text)
{
    Steinberg::Vst::ParamValue normalized = -1.0;
    if (!param.fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(text.c_str()), normalized))
        return std::nullopt;
    return normalized;
}

// A listener that runs an action when told, and counts.
class Listener : public IParamListener
{
public:
    void OnParamChanged(uint32_t, const ParamValue&, uint32_t origin) override
    {
        ++mCalls;
        mLastOrigin = origin;
        if (mAction)
            mAction();
    }
    int mCalls = 0;
    uint32_t mLastOrigin = 0;
    std::function<void()> mAction;
};

class Manager : public IParamManager
{
public:
    void UnregisterController(uint32_t id, IParamListener*) override { mUnregistered.push_back(id); }
    std::vector<uint32_t> mUnregistered;
};

class Binding : public GuiParamController
{
public:
    using GuiParamController::GuiParamController;
    void OnValueChanged(const ParamValue& value) override { mValues.push_back(value.GetFloat()); }
    void OnMidiAssignmentChanged(const ParamValue&) override { ++mAssignments; }
    std::vector<float> mValues;
    int mAssignments = 0;
};

} // namespace

TEST(Parameters, UpdatesNotifyByModeAndRememberSilentChanges)
{
    ParamListenerRegistry registry;
    InternalParam param(0x80000005u, "P", false, nullptr, "", 0.0f, &registry);
    Listener listener;
    registry.AddListener(param.GetId(), &listener, false);

    param.UpdateValue(ParamValue(0.0f), 9, kNotifyWhenChanged);
    EXPECT_EQ(listener.mCalls, 0);
    param.UpdateValue(ParamValue(0.5f), 9, kNotifyNobody);
    EXPECT_TRUE(param.IsChangePending());
    EXPECT_EQ(listener.mCalls, 0);
    param.UpdateValue(ParamValue(0.5f), 9, kNotifyWhenChanged);
    EXPECT_EQ(listener.mCalls, 1);
    EXPECT_FALSE(param.IsChangePending());
    param.UpdateValue(ParamValue(0.5f), 9, kNotifyWhenChanged);
    EXPECT_EQ(listener.mCalls, 1);
    ParamValue data;
    data.SetData("ab", 2);
    ParamValue same = data;
    param.UpdateValue(std::move(data), 9, kNotifyWhenChanged);
    param.UpdateValue(std::move(same), 9, kNotifyWhenChanged);
    EXPECT_EQ(listener.mCalls, 3);
    param.UpdateValue(ParamValue(0.25f), 4, kNotifyAlways);
    EXPECT_EQ(listener.mLastOrigin, 4u);
}

TEST(Parameters, TheHostValueIsClampedAndChangesOnce)
{
    VstParamPtr param = MakeVst(nullptr);
    EXPECT_TRUE(param->setNormalized(1.5));
    EXPECT_EQ(param->getNormalized(), 1.0);
    EXPECT_FALSE(param->setNormalized(1.5));
    EXPECT_TRUE(param->setNormalized(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_EQ(param->getNormalized(), 0.0);
    param->SetNormalizedFromHost(0.75);
    EXPECT_EQ(param->GetValue().GetFloat(), 0.75f);
    // Origins 0 and 1 take the value over unclamped; later ones clamp.
    param->SetValue(ParamValue(1.25f), 1);
    EXPECT_EQ(param->getNormalized(), 1.25);
    param->SetValue(ParamValue(1.25f), 2);
    EXPECT_EQ(param->getNormalized(), 1.0);
}

TEST(Parameters, ItemsAreShownAndReadBack)
{
    VstParamPtr param = MakeVst(&kOffOn);
    EXPECT_EQ(param->getInfo().stepCount, 1);
    EXPECT_EQ(param->toPlain(0.5), 1.0);
    EXPECT_EQ(param->toPlain(0.49), 0.0);
    EXPECT_EQ(param->toNormalized(1.0), 1.0);
    EXPECT_EQ(Text(*param, 0.8), u"On");
    EXPECT_EQ(FromText(*param, u"On"), 1.0);
    EXPECT_EQ(FromText(*param, u"1"), 1.0);
    EXPECT_EQ(FromText(*param, u"2"), std::nullopt);
    EXPECT_EQ(FromText(*param, u"On "), 0.0);
    EXPECT_EQ(FromText(*param, u""), std::nullopt);
}

TEST(Parameters, PlainValuesPrintWithDecimalsByMagnitude)
{
    VstParamPtr param = MakeVst(nullptr, 0.0f, 1000.0f);
    const std::pair<double, std::u16string> cases[] = {
        { 0.123456, u"123" }, { 0.0123456, u"12.3" }, { 0.00123456, u"1.23" }, { 0.000123456, u"0.123" } };
    for (const auto& [normalized, expected] : cases)
        EXPECT_EQ(Text(*param, normalized), expected);
    EXPECT_NEAR(*FromText(*param, u"250"), 0.25, 1e-6);
    EXPECT_NEAR(param->toNormalized(2000.0), 1.0, 1e-9);
}

TEST(Parameters, UnitsAndNamesAsTheHostSeesThem)
{
    EXPECT_EQ(HostUnits("s-ms"), "s");
    EXPECT_EQ(HostUnits("ms-s"), "ms");
    EXPECT_EQ(HostUnits("ms"), "ms");
    EXPECT_EQ(HostUnits("s-m"), "s-m");
    VstParamPtr param = MakeVst(nullptr, 0.0f, 1.0f, "s-ms");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(param->getInfo().units)), u"s");
    param->SetName("");
    EXPECT_EQ(param->GetName(), "Undefined");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(param->getInfo().title)), u"Undefined");
}

TEST(Parameters, ListenersRemovedOrAddedDuringANotificationAreHandledCleanly)
{
    ParamListenerRegistry registry;
    InternalParam param(3, "P", false, nullptr, "", 0.0f, &registry);
    Listener selfRemoving;
    Listener added;
    auto victim = std::make_unique<Listener>();
    Listener killer;
    registry.AddListener(3, &selfRemoving, false);
    registry.AddListener(3, &killer, false);
    registry.AddListener(3, victim.get(), false);
    selfRemoving.mAction = [&] {
        registry.RemoveListener(3, &selfRemoving);
        registry.AddListener(3, &added, false);
    };
    int victimCalls = 0;
    victim->mAction = [&] { ++victimCalls; };
    killer.mAction = [&] { victim.reset(); };

    param.UpdateValue(ParamValue(0.5f), 9, kNotifyAlways);
    EXPECT_EQ(selfRemoving.mCalls, 1);
    EXPECT_EQ(added.mCalls, 0);
    EXPECT_EQ(killer.mCalls, 1);
    // The destroyed listener was called only if it came before its killer in this pass.
    EXPECT_LE(victimCalls, 1);
    const int victimBefore = victimCalls;
    param.UpdateValue(ParamValue(0.75f), 9, kNotifyAlways);
    EXPECT_EQ(selfRemoving.mCalls, 1);
    EXPECT_EQ(added.mCalls, 1);
    EXPECT_EQ(victimCalls, victimBefore);
}

TEST(Parameters, BindingsIgnoreTheirOwnChangesAndUnregister)
{
    ParamListenerRegistry registry;
    Manager manager;
    {
        Binding binding(manager, 11, 20);
        registry.AddListener(11, &binding, false);
        registry.NotifyParamListeners(11, ParamValue(0.5f), 20);
        registry.NotifyParamListeners(11, ParamValue(0.25f), 3);
        registry.NotifyParamListeners(11, ParamValue(0.0f), kOriginMidiAssignment);
        EXPECT_EQ(binding.mValues, std::vector<float> { 0.25f });
        EXPECT_EQ(binding.mAssignments, 1);
    }
    EXPECT_EQ(manager.mUnregistered, std::vector<uint32_t> { 11 });
    EXPECT_FALSE(registry.IsRegistered(11, nullptr));
}

TEST(Parameters, PendingTablesAreToldOnlyOnceCommitted)
{
    ParamListenerRegistry registry;
    Listener listener;
    EXPECT_FALSE(registry.AddListener(3000001, &listener, false));
    ASSERT_TRUE(registry.AddListener(1000002, &listener, true));
    registry.NotifyParamListeners(1000002, ParamValue(1.0f), 9);
    EXPECT_EQ(listener.mCalls, 0);
    registry.CommitPending(1);
    registry.NotifyParamListeners(1000002, ParamValue(1.0f), 9);
    EXPECT_EQ(listener.mCalls, 1);
}

TEST(Parameters, EmptyingOneSlotKeepsTheOthersAndClearingLetsListenersGoQuietly)
{
    TestSupport::LogCapture log;
    auto registry = std::make_unique<ParamListenerRegistry>();
    auto listener = std::make_unique<Listener>();
    registry->AddListener(1, listener.get(), false);
    registry->AddListener(1000001, listener.get(), false);
    registry->EmptyTable(1, false);
    registry->NotifyParamListeners(1, ParamValue(1.0f), 9);
    EXPECT_EQ(listener->mCalls, 1);
    registry->RemoveListener(77, listener.get());
    ASSERT_EQ(log.Texts("warning").size(), 1u);
    EXPECT_EQ(log.Texts("warning")[0], "Param 77:could not find listener to remove ");

    registry->ClearAll();
    listener.reset();
    registry.reset();
    // A listener outliving its registry after a clear has nothing left to remove.
    auto second = std::make_unique<ParamListenerRegistry>();
    auto outliving = std::make_unique<Listener>();
    second->AddListener(5, outliving.get(), false);
    second.reset();
    outliving.reset();
    EXPECT_EQ(log.Texts("warning").size(), 1u);
}
