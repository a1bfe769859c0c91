#include "duzezeroduzoze/src/DeclarativeUI/SignalStore.h"

#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
namespace Names = UI::ComponentNames;
using TestSupport::LogCapture;
using TestSupport::WiredObject;
using ::testing::ElementsAre;

namespace {

// Offers the component signal names, each made on the first lookup.
class Emitter : public UI::Signals
{
public:
    UI::SignalStore store;
    int made = 0;

protected:
    bool RegisterSignalImpl(const std::string& name) override
    {
        const bool created = store.CreateFromTable(*this, Names::kSignals, name);
        made += created ? 1 : 0;
        return created;
    }
};

} // namespace

TEST(SignalStore, MakesATableSignalOnceInItsSignatureAndNothingElse)
{
    Emitter emitter;
    EXPECT_EQ(emitter.store.Find<void(int)>("MouseClick"), nullptr) << "nothing exists before a lookup";

    UI::SignalInfo info;
    ASSERT_TRUE(emitter.GetSignal("MouseClick", info));
    EXPECT_EQ(info.kind, UI::e_void_int);
    UI::Signal<void(int)>* signal = emitter.store.Find<void(int)>("MouseClick");
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(boost::any_cast<UI::Signal<void(int)>*>(info.value), signal);
    EXPECT_EQ(emitter.store.Find<void()>("MouseClick"), nullptr) << "another signature finds nothing";

    ASSERT_TRUE(emitter.GetSignal("MouseClick", info));
    EXPECT_EQ(emitter.made, 1);
    EXPECT_EQ(emitter.store.Find<void(int)>("MouseClick"), signal);

    ASSERT_TRUE(emitter.GetSignal("ComponentChanged", info));
    EXPECT_EQ(info.kind, UI::e_void_string);
    EXPECT_NE(emitter.store.Find<void(const std::string&)>("ComponentChanged"), nullptr);

    LogCapture log;
    EXPECT_FALSE(emitter.GetSignal("mouseclick", info)) << "names are case-sensitive";
    EXPECT_FALSE(emitter.GetSignal("SetText", info)) << "a slot name is no signal";
    EXPECT_EQ(emitter.made, 2);
}

TEST(SignalStore, RefusesKindsOutsideTheSignaturesAndKeepsAnEarlierSignal)
{
    LogCapture log;
    Emitter emitter;
    for (const int32_t kind : { int32_t { UI::e_void_bytes }, int32_t { -1 }, int32_t { 99 } })
    {
        EXPECT_FALSE(emitter.store.Create(emitter, "Odd", kind)) << kind;
        UI::SignalInfo info;
        EXPECT_FALSE(emitter.GetSignal("Odd", info)) << kind;
    }

    ASSERT_TRUE(emitter.store.Create(emitter, "Twice", UI::e_void_int));
    UI::Signal<void(int)>* first = emitter.store.Find<void(int)>("Twice");
    ASSERT_TRUE(emitter.store.Create(emitter, "Twice", UI::e_void_double));
    EXPECT_EQ(emitter.store.Find<void(int)>("Twice"), first);
    UI::SignalInfo info;
    ASSERT_TRUE(emitter.GetSignal("Twice", info));
    EXPECT_EQ(boost::any_cast<UI::Signal<void(int)>*>(info.value), first);
}

TEST(SignalStore, StoredSignalsCarryConnectionsAndEndThemWithTheirOwner)
{
    WiredObject destination;
    auto emitter = std::make_unique<Emitter>();
    ASSERT_TRUE(UI::SignalConnector(*emitter, destination).ConnectWithAdapter("MouseClick", "TwoInts($1, 5)"));
    ASSERT_TRUE(UI::SignalConnector(*emitter, destination).ConnectWithAdapter("MouseDownVoid", "Void"));

    (*emitter->store.Find<void(int)>("MouseClick"))(1);
    (*emitter->store.Find<void()>("MouseDownVoid"))();
    EXPECT_THAT(destination.calls, ElementsAre("TwoInts(1,5)", "Void()"));

    emitter.reset();
    EXPECT_THAT(destination.calls, ElementsAre("TwoInts(1,5)", "Void()"));
}
