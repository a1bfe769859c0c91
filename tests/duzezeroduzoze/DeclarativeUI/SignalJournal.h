#pragma once
// Records the emissions of a component's signals as text, for tests of what a component signals.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport {

// Each emission of the named signals (no argument, one int or one text) as "Name" or
// "Name(value)", in `journal`, which must outlive the component's signals.
inline void Watch(Orvessa::DuzeZeroduzOze::DeclarativeUI::SmartComponent& component,
                  const std::vector<std::string>& names, std::vector<std::string>& journal)
{
    namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
    for (const std::string& name : names)
    {
        UI::SignalInfo info;
        ASSERT_TRUE(component.GetSignal(name, info)) << name;
        if (info.kind == UI::e_void_void)
            boost::any_cast<UI::Signal<void()>*>(info.value)->connect([&journal, name] { journal.push_back(name); });
        else if (info.kind == UI::e_void_int)
            boost::any_cast<UI::Signal<void(int)>*>(info.value)->connect(
                [&journal, name](int v) { journal.push_back(name + "(" + std::to_string(v) + ")"); });
        else
            boost::any_cast<UI::Signal<void(const std::string&)>*>(info.value)->connect(
                [&journal, name](const std::string& v) { journal.push_back(name + "(" + v + ")"); });
    }
}

} // namespace TestSupport
