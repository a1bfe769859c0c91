#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include "basictools/CException.h"
#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using TestSupport::LogCapture;
using TestSupport::WiredObject;
using ::testing::ElementsAre;

TEST(SignalRegistry, TheFirstRegistrationOfANameStays)
{
    LogCapture log;
    WiredObject object;
    UI::Signal<void(int)> first;
    UI::Signal<void(int)> second;
    object.RegisterSignal<void(int)>("Moved", &first);
    object.RegisterSignal<void(int)>("Moved", &second);
    object.RegisterSlot<void(int)>("Take", [&](int) { object.calls.push_back("first"); });
    object.RegisterSlot<void(double)>("Take", [&](double) { object.calls.push_back("second"); });

    UI::SignalInfo signal;
    ASSERT_TRUE(object.GetSignal("Moved", signal));
    EXPECT_EQ(boost::any_cast<UI::Signal<void(int)>*>(signal.value), &first);
    UI::SignalInfo slot;
    ASSERT_TRUE(object.GetSlot("Take", slot));
    EXPECT_EQ(slot.kind, UI::e_void_int);
    boost::any_cast<UI::SlotFunction<void(int)>>(slot.value)(1);
    EXPECT_THAT(object.calls, ElementsAre("first"));
    EXPECT_THAT(log.Texts("warning"),
                ElementsAre("[RegisterSignal] signal is registered for the second time : Moved",
                            "[RegisterSlot] slot is registered for the second time : Take"));
}

TEST(SignalRegistry, LookupsCreateOnDemandOnceAndReportWhatNobodyCreates)
{
    LogCapture log;
    WiredObject object;
    UI::SignalInfo info;
    ASSERT_TRUE(object.GetSignal("Text", info));
    EXPECT_EQ(info.name, "Text");
    EXPECT_EQ(info.kind, UI::e_void_string);
    EXPECT_EQ(boost::any_cast<UI::Signal<void(const std::string&)>*>(info.value), &object.text);
    ASSERT_TRUE(object.GetSignal("Text", info));
    EXPECT_EQ(object.signalHookCalls, 1);

    UI::SignalInfo untouched { "kept", 7, {} };
    EXPECT_FALSE(object.GetSlot("Unknown", untouched));
    EXPECT_EQ(untouched.name, "kept");
    EXPECT_FALSE(object.GetSignal("Liar", untouched));
    EXPECT_EQ(untouched.kind, 7);
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].category, "internal");
    EXPECT_THAT(log.Lines()[0].text, ::testing::EndsWith("[GetSlot] this slot has not been created: Unknown"));
    EXPECT_EQ(log.Lines()[1].level, "error");
    EXPECT_THAT(log.Lines()[1].text,
                ::testing::EndsWith("[GetSignal] SHOULD NEVER HAPPEN - this signal is not registered: Liar"));
}

TEST(SignalRegistry, KindQueriesAnswerOrThrow)
{
    LogCapture log;
    WiredObject object;
    EXPECT_EQ(object.GetSlotType("Text"), 5);
    EXPECT_EQ(object.GetSignalType("TextInt"), 7);
    EXPECT_EQ(object.GetSlotType("TwoTexts"), 6);
    try
    {
        object.GetSlotType("Missing");
        FAIL() << "no exception";
    }
    catch (const Orvessa::CException& e)
    {
        EXPECT_THAT(e.what(), ::testing::StartsWith("this slot is not registered: Missing"));
    }
    EXPECT_THROW(object.GetSignalType("Missing"), Orvessa::CException);
}

TEST(SignalRegistry, KindsFollowTheFixedNumbering)
{
    static_assert(UI::KindOfSignature<void()>() == 0);
    static_assert(UI::KindOfSignature<void(int, float)>() == 4);
    static_assert(UI::KindOfSignature<void(const std::string&, int, int)>() == 8);
    static_assert(UI::KindOfSignature<void(double, int)>() == 11);
    static_assert(UI::KindOfSignature<void(const std::string&, double)>() == 12);
    EXPECT_EQ(UI::kSignalTypeNames[UI::e_void_double], "e_void_double");
    EXPECT_EQ(UI::kSignalTypeNames[UI::e_void_bytes], "e_void_bytes");
}
