#pragma once
// A wired object for the signal and slot tests: signals of several signatures created on first
// lookup, and slots that record each call as text ("Int(3)").

#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include <sstream>
#include <string>
#include <vector>

namespace TestSupport {

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

class WiredObject : public UI::Signals, public UI::Slots
{
public:
    ~WiredObject() override { EndIncomingConnections(); }

    UI::Signal<void()> clicked;
    UI::Signal<void(int)> value;
    UI::Signal<void(int, int)> pair;
    UI::Signal<void(int, float)> intFloat;
    UI::Signal<void(const std::string&)> text;
    UI::Signal<void(double)> number;
    UI::Signal<void(const std::string&, int)> textInt;

    std::vector<std::string> calls;
    // The address of the last string a "TextAddress" slot received.
    const std::string* lastText = nullptr;
    int signalHookCalls = 0;

    using UI::Slots::EndIncomingConnections;

    // Emits every signal once, with fixed values.
    void EmitAll()
    {
        clicked();
        value(7);
        pair(1, 2);
        intFloat(3, 0.25f);
        text("t");
        number(1.5);
        textInt("s", 9);
    }

protected:
    bool RegisterSignalImpl(const std::string& name) override
    {
        ++signalHookCalls;
        if (name == "Clicked")
            RegisterSignal<void()>(name, &clicked);
        else if (name == "Value")
            RegisterSignal<void(int)>(name, &value);
        else if (name == "Pair")
            RegisterSignal<void(int, int)>(name, &pair);
        else if (name == "IntFloat")
            RegisterSignal<void(int, float)>(name, &intFloat);
        else if (name == "Text")
            RegisterSignal<void(const std::string&)>(name, &text);
        else if (name == "Number")
            RegisterSignal<void(double)>(name, &number);
        else if (name == "TextInt")
            RegisterSignal<void(const std::string&, int)>(name, &textInt);
        else
            return name == "Liar"; // claims a signal it never registers
        return true;
    }

    bool RegisterSlotImpl(const std::string& name) override
    {
        if (name == "Void")
            RegisterSlot<void()>(name, [this] { Record("Void"); });
        else if (name == "Int")
            RegisterSlot<void(int)>(name, [this](int a) { Record("Int", a); });
        else if (name == "TwoInts")
            RegisterSlot<void(int, int)>(name, [this](int a, int b) { Record("TwoInts", a, b); });
        else if (name == "ThreeInts")
            RegisterSlot<void(int, int, int)>(name, [this](int a, int b, int c) { Record("ThreeInts", a, b, c); });
        else if (name == "IntFloat")
            RegisterSlot<void(int, float)>(name, [this](int a, float b) { Record("IntFloat", a, b); });
        else if (name == "Float")
            RegisterSlot<void(int, float)>(name, [this](int, float b) { Record("Float", b); });
        else if (name == "Double")
            RegisterSlot<void(double)>(name, [this](double a) { Record("Double", a); });
        else if (name == "Text")
            RegisterSlot<void(const std::string&)>(name, [this](const std::string& a) { Record("Text", "[" + a + "]"); });
        else if (name == "TwoTexts")
            RegisterSlot<void(const std::string&, const std::string&)>(
                name, [this](const std::string& a, const std::string& b) { Record("TwoTexts", "[" + a + "]", "[" + b + "]"); });
        else if (name == "TextInt")
            RegisterSlot<void(const std::string&, int)>(
                name, [this](const std::string& a, int b) { Record("TextInt", "[" + a + "]", b); });
        else if (name == "TextAddress")
            RegisterSlot<void(const std::string&)>(name, [this](const std::string& a) { lastText = &a; });
        else if (name == "Empty")
            RegisterSlot<void(int)>(name, UI::SlotFunction<void(int)> {});
        else
            return false;
        return true;
    }

private:
    template <typename... A>
    void Record(const char* slot, const A&... arguments)
    {
        std::ostringstream line;
        line << slot << '(';
        [[maybe_unused]] const char* separator = "";
        ((line << separator << arguments, separator = ","), ...);
        line << ')';
        calls.push_back(line.str());
    }
};

} // namespace TestSupport
