#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"

#include "tests/duzezeroduzoze/DeclarativeUI/WiredObject.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
using TestSupport::LogCapture;
using TestSupport::WiredObject;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::IsEmpty;

namespace {

// The one line logged, which must be in `category` at level error.
std::string OnlyError(const LogCapture& log, const std::string& category)
{
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == "error" && line.category == category)
            errors.push_back(line.text);
    return errors.size() == 1 ? errors[0] : "<" + std::to_string(errors.size()) + " error lines>";
}

} // namespace

TEST(AdapterArguments, SplitIntoEntriesOrAreRefusedWithTheirMessage)
{
    struct Case
    {
        std::string list;
        std::vector<std::string> tokens; // expected when `message` is empty
        std::string message;             // the text after the location tag
    };
    const std::vector<Case> cases = {
        { "", {}, "" },
        { "   ", {}, "" },
        { "1, 2", { "1", "2" }, "" },
        { "  1 ,2  ", { "1", "2" }, "" },
        { "'x' ,`y`", { "'x'", "`y`" }, "" },
        { "'a b, c'", { "'a b, c'" }, "" },
        { "`it's`", { "`it's`" }, "" },
        { "a'b", { "a'b" }, "" },
        { "a\tb, c", { "a\tb", "c" }, "" },
        { "1,", {}, "Bad argument list: Slot(1,): missing argument after last comma" },
        { "1,   ", {}, "Bad argument list: Slot(1,): missing argument after last comma" },
        { ",1", {}, "Bad argument list: Slot(,1): missing argument before comma." },
        { "1, ,2", {}, "Bad argument list: Slot(1, ,2): missing argument before comma." },
        { "'open", {}, "Bad argument list: Slot('open): mismatched ' quote." },
        { "`it', 2", {}, "Bad argument list: Slot(`it', 2): mismatched ` quote." },
        { "one two", {}, "Bad argument list: Slot(one two): missing comma after one" },
        { "'q'x", {}, "Bad argument list: Slot('q'x): missing comma after 'q'" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("list [" + c.list + "]");
        LogCapture log;
        std::vector<std::string_view> tokens;
        const bool split = UI::SignalConnector::TokenizeAdapterArgs(c.list, tokens, "Slot");
        EXPECT_EQ(split, c.message.empty());
        if (c.message.empty())
        {
            EXPECT_THAT(tokens, ElementsAreArray(std::vector<std::string_view>(c.tokens.begin(), c.tokens.end())));
            for (std::string_view token : tokens)
                EXPECT_TRUE(token.data() >= c.list.data() && token.data() + token.size() <= c.list.data() + c.list.size());
            EXPECT_THAT(log.Lines(), IsEmpty());
        }
        else
        {
            const std::string line = OnlyError(log, "description");
            EXPECT_THAT(line, ::testing::StartsWith("SignalConnector.cpp:"));
            EXPECT_THAT(line, EndsWith("[TokenizeAdapterArgs] " + c.message));
        }
    }
}

TEST(SignalConnector, ConnectsWhatTheTextAllowsAndPassesTheRightValues)
{
    struct Case
    {
        std::string signal;
        std::string slotText;
        std::vector<std::string> calls; // on one emission of every signal; empty when refused
        std::string message;            // the end of the one error line of a refusal
    };
    const std::string intExpected = " of slot Int. Expected a int.\n(exception: ";
    const std::vector<Case> cases = {
        { "Value", "Int()", {}, "[ParseAdapterArgs] Bad number of arguments for slot Int. Expected 1, got 0." },
        { "Pair", "Void()", { "Void()" }, "" },
        { "Value", "Int($1)", { "Int(7)" }, "" },
        { "Clicked", "Int($1)", {}, "Can't connect argument $1 of signal Clicked to argument 1 of slot Int: signal has 0 arguments." },
        { "Pair", "Int($3)", {}, "Can't connect argument $3 of signal Pair to argument 1 of slot Int: signal has 2 arguments." },
        { "Value", "Double($1)", {}, "Can't connect argument $1 of signal Value to argument 1 of slot Double: not the same type" },
        { "Number", "Int($1)", {}, "Can't connect argument $1 of signal Number to argument 1 of slot Int: not the same type" },
        { "IntFloat", "Float(0, $2)", { "Float(0.25)" }, "" },
        { "Value", "Int($4)", {}, "Bad value '$4' for argument 1" + intExpected + "no number found)" },
        { "Value", "Text($4)", {}, "Bad value $4 for argument 1 of slot Text: Strings need to be between single quotes ' or back quotes `." },
        { "Clicked", "Int(12abc)", { "Int(12)" }, "" },
        { "Clicked", "Int(1.9)", { "Int(1)" }, "" },
        { "Clicked", "Int(+5)", { "Int(5)" }, "" },
        { "Clicked", "Int(0x10)", { "Int(0)" }, "" },
        { "Clicked", "Int(-2147483648)", { "Int(-2147483648)" }, "" },
        { "Clicked", "Int(abc)", {}, "Bad value 'abc' for argument 1" + intExpected + "no number found)" },
        { "Clicked", "Int(3000000000)", {}, "Bad value '3000000000' for argument 1" + intExpected + "value out of range)" },
        { "Clicked", "Double(1e3)", { "Double(1000)" }, "" },
        { "Clicked", "Double(1e999)", {}, "Bad value '1e999' for argument 1 of slot Double. Expected a double.\n(exception: value out of range)" },
        { "Clicked", "IntFloat(2, 0x1p-2)", { "IntFloat(2,0.25)" }, "" },
        { "Clicked", "Text('a b, c')", { "Text([a b, c])" }, "" },
        { "Clicked", "Text('')", { "Text([])" }, "" },
        { "Clicked", "Text('$1')", { "Text([$1])" }, "" },
        { "Clicked", "Text(word)", {}, "Bad value word for argument 1 of slot Text: Strings need to be between single quotes ' or back quotes `." },
        { "Clicked", "Text('word`)", {}, "Bad argument list: Text('word`): mismatched ' quote." },
        { "Text", "Text(`it's`)", { "Text([it's])" }, "" },
        { "Clicked", "TwoInts(x, y)", {}, "Bad value 'x' for argument 1 of slot TwoInts. Expected a int.\n(exception: no number found)" },
        { "Value", "TwoInts($1, $1)", { "TwoInts(7,7)" }, "" },
        { "Pair", "TwoInts($2, $1)", { "TwoInts(2,1)" }, "" },
        { "Pair", "ThreeInts($2, 5, $2)", { "ThreeInts(2,5,2)" }, "" },
        { "TextInt", "Int($2)", { "Int(9)" }, "" },
        { "TextInt", "TextInt($1, $2)", { "TextInt([s],9)" }, "" },
        { "TextInt", "TwoTexts('a', $1)", { "TwoTexts([a],[s])" }, "" },
        { "Clicked", "TextInt('hi', 3)", { "TextInt([hi],3)" }, "" },
        { "Value", "IntFloat($1, 2.5)", { "IntFloat(7,2.5)" }, "" },
        { "Number", "Double($1)", { "Double(1.5)" }, "" },
        { "Clicked", "Missing(1)", {}, "[ConnectWithAdapter] The slot Missing does not exist in this component" },
        { "Missing", "Int(1)", {}, "[ConnectWithAdapter] The signal Missing does not exist in this component" },
        { "Clicked", "Int", {}, "[CheckConnection] The signal type e_void_void is not compatible with the slot type e_void_int" },
        { "Value", "Text", {}, "[CheckConnection] The signal type e_void_int is not compatible with the slot type e_void_string" },
        { "Clicked", "Int)", {}, " Bad slot name 'Int)' : Missing parenthesis." },
        { "Clicked", "Int($1", {}, "[CheckConnection] The slot Int($1 does not exist in this component" },
        { "Clicked", " Void", {}, "[CheckConnection] The slot  Void does not exist in this component" },
        { "Missing", "Void", {}, "[CheckConnection] The signal Missing does not exist in this component" },
        { "Clicked", "Void", { "Void()" }, "" },
        { "Value", "Int", { "Int(7)" }, "" },
        { "TextInt", "TextInt", { "TextInt([s],9)" }, "" },
        { "Value", "Empty", {}, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed " },
        { "Value", "Empty($1)", {}, "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signal + " -> " + c.slotText);
        LogCapture log;
        WiredObject source;
        WiredObject destination;
        UI::SignalConnector connector(source, destination);
        EXPECT_EQ(connector.ConnectWithAdapter(c.signal, c.slotText), c.message.empty());
        source.EmitAll();
        EXPECT_EQ(destination.calls, c.calls);
        if (c.message.empty())
            EXPECT_THAT(log.Lines(), IsEmpty());
        else
        {
            // The program's own inconsistencies go to "internal", the description's errors to "description".
            const bool internal = c.message.starts_with("[SignalConnector");
            EXPECT_THAT(OnlyError(log, internal ? "internal" : "description"), EndsWith(c.message));
            EXPECT_TRUE(source.GetConnections().empty());
        }
    }
}

TEST(SignalConnector, PlainTextsConnectEqualKindsOnceAndDisconnectByAnyArgumentList)
{
    LogCapture log;
    WiredObject source;
    WiredObject destination;
    UI::SignalConnector connector(source, destination);

    ASSERT_TRUE(connector.ConnectWithAdapter("Clicked", "Void"));
    EXPECT_FALSE(connector.ConnectWithAdapter("Clicked", "Void"));
    EXPECT_EQ(OnlyError(log, "internal"), "[SignalConnector::Connect] connection already exists Clicked");
    source.clicked();
    EXPECT_THAT(destination.calls, ElementsAre("Void()"));
    EXPECT_TRUE(connector.Disconnect("Clicked", "Void"));
    source.clicked();
    EXPECT_EQ(destination.calls.size(), 1u);
    EXPECT_TRUE(connector.ConnectWithAdapter("Clicked", "Void"));

    log.Clear();
    ASSERT_TRUE(connector.ConnectWithAdapter("Value", "TwoInts($1, 1)"));
    EXPECT_FALSE(connector.ConnectWithAdapter("Value", "TwoInts(2, $1)"));
    EXPECT_EQ(OnlyError(log, "internal"), "[SignalConnector::Connect] connection already exists Value");
    EXPECT_TRUE(connector.Disconnect("Value", "TwoInts(whatever)"));
    log.Clear();
    EXPECT_FALSE(connector.Disconnect("Value", "TwoInts"));
    EXPECT_EQ(OnlyError(log, "internal"), "[SignalConnector::Disconnect] connection does not exist Value");
    log.Clear();
    EXPECT_FALSE(connector.Disconnect("Value", "Nothing"));
    EXPECT_THAT(OnlyError(log, "description"), EndsWith("[operator()] The slot Nothing does not exist in this component"));
}

TEST(SignalConnector, EmissionFollowsConnectionOrderAndPassesStringsByReference)
{
    WiredObject source;
    WiredObject first;
    WiredObject second;
    ASSERT_TRUE(UI::SignalConnector(source, first).ConnectWithAdapter("Value", "Int"));
    ASSERT_TRUE(UI::SignalConnector(source, second).ConnectWithAdapter("Value", "Int($1)"));
    ASSERT_TRUE(UI::SignalConnector(source, first).ConnectWithAdapter("Value", "TwoInts($1, 0)"));
    ASSERT_TRUE(UI::SignalConnector(source, first).ConnectWithAdapter("Value", "Double(2)"));
    source.value(4);
    EXPECT_THAT(first.calls, ElementsAre("Int(4)", "TwoInts(4,0)", "Double(2)"));
    EXPECT_THAT(second.calls, ElementsAre("Int(4)"));

    WiredObject constant;
    ASSERT_TRUE(UI::SignalConnector(source, first).ConnectWithAdapter("Text", "TextAddress"));
    ASSERT_TRUE(UI::SignalConnector(source, second).ConnectWithAdapter("Text", "TextAddress($1)"));
    ASSERT_TRUE(UI::SignalConnector(source, constant).ConnectWithAdapter("Clicked", "TextAddress('c')"));
    const std::string emitted = "emitted";
    source.text(emitted);
    EXPECT_EQ(first.lastText, &emitted);
    EXPECT_EQ(second.lastText, &emitted);
    source.clicked();
    const std::string* stored = constant.lastText;
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(*stored, "c");
    source.clicked();
    EXPECT_EQ(constant.lastText, stored);
}

TEST(SignalConnector, KindsWithoutASignatureAreRefused)
{
    for (int32_t kind : { 13, -1, 99 })
    {
        LogCapture log;
        bool called = false;
        EXPECT_FALSE(UI::SignalConnector::CallWithSignature(kind, [&]<typename Sig>() { return called = true; }));
        EXPECT_FALSE(called);
        EXPECT_THAT(OnlyError(log, "description"), EndsWith("[CallWithSignature] This signal type does not exist"));
    }
}

TEST(SignalConnector, AConnectionEndsWithItsSlotsOwner)
{
    LogCapture log;
    WiredObject source;
    auto destination = std::make_unique<WiredObject>();
    ASSERT_TRUE(UI::SignalConnector(source, *destination).ConnectWithAdapter("Value", "Int"));
    ASSERT_TRUE(UI::SignalConnector(source, *destination).ConnectWithAdapter("Clicked", "Text('x')"));
    destination.reset();
    // The slots captured the destroyed object: AddressSanitizer fails the test if one runs.
    source.EmitAll();
    WiredObject next;
    ASSERT_TRUE(UI::SignalConnector(source, next).ConnectWithAdapter("Value", "Int"));
    source.value(3);
    EXPECT_THAT(next.calls, ElementsAre("Int(3)"));

    // An owner that has ended its incoming connections takes no new ones.
    WiredObject closing;
    closing.EndIncomingConnections();
    EXPECT_FALSE(UI::SignalConnector(source, closing).ConnectWithAdapter("Value", "Int"));
    source.value(1);
    EXPECT_THAT(closing.calls, IsEmpty());
}

TEST(SignalConnector, EmissionThroughAdaptersAllocatesNothing)
{
    WiredObject source;
    WiredObject destination;
    std::vector<int> received;
    received.reserve(4);
    destination.RegisterSlot<void(const std::string&, int)>("Keep", [&](const std::string& text, int value) {
        received.push_back(static_cast<int>(text.size()) + value);
    });
    UI::SignalConnector connector(source, destination);
    ASSERT_TRUE(connector.ConnectWithAdapter("Value", "Keep('a string too long for small storage', $1)"));
    ASSERT_TRUE(connector.ConnectWithAdapter("TextInt", "Keep($1, $2)"));
    const std::string text = "another string too long for small storage";
    EXPECT_NO_ALLOCATION(source.value(2), source.textInt(text, 1));
    EXPECT_EQ(received, (std::vector<int> { 37, 42 }));
}
