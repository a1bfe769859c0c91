#include "duzezeroduzoze/src/DeclarativeUI/DropComponentMouseGroup.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponentMouseGroup.h"

#include "tests/duzezeroduzoze/DeclarativeUI/SignalJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;

namespace MouseGroupTests {

TEST(DropComponentMouseGroup, SignalsOneEnterAndOneExitWhereverTheItemLeaves)
{
    UI::DropComponentMouseGroup drop("Drop");
    std::vector<std::string> journal;
    TestSupport::Watch(drop, { "ItemDragEnterVoid", "ItemDragExitVoid", "ItemDragIsOverGroup" }, journal);
    UI::SShared shared;
    drop.InitAfterAllGUILoaded(shared);
    EXPECT_TRUE(drop.isInterestedInDragSource({ {}, nullptr, {} }));

    drop.itemDragEnter({ "item", nullptr, { 3, 4 } });
    drop.itemDragEnter({ "item", nullptr, { 5, 4 } });
    drop.itemDragExit({ "item", nullptr, { 5, 7 } });
    drop.itemDragExit({ "item", nullptr, { 0, 0 } });
    drop.itemDragEnter({ "item", nullptr, { 1, 1 } });
    EXPECT_EQ(journal, (std::vector<std::string> { "ItemDragIsOverGroup(0)", "ItemDragEnterVoid", "ItemDragIsOverGroup(1)",
                                                   "ItemDragExitVoid", "ItemDragIsOverGroup(0)", "ItemDragEnterVoid",
                                                   "ItemDragIsOverGroup(1)" }));
    EXPECT_TRUE(drop.IsDragOver());
}

TEST(SmartComponentMouseGroup, DisableMouseEventsTakesZeroForOnAndTheBaseNamesStayAvailable)
{
    UI::SmartComponentMouseGroup group("Group");
    UI::SignalInfo slot;
    ASSERT_TRUE(group.GetSlot("DisableMouseEvents", slot));
    ASSERT_EQ(slot.kind, UI::e_void_int);
    const auto disable = boost::any_cast<UI::SlotFunction<void(int)>>(slot.value);
    for (const auto& [value, enabled] : { std::pair { 5, false }, { 0, true }, { -1, false }, { 0, true } })
    {
        disable(value);
        EXPECT_EQ(group.GetMouseEventsEnabled(), enabled) << value;
    }
    UI::SignalInfo signal;
    EXPECT_TRUE(group.GetSignal("MouseDown", signal));
    EXPECT_TRUE(group.GetSlot("SetText", slot));
    EXPECT_FALSE(group.GetSignal("ItemDragEnterVoid", signal));
}

} // namespace MouseGroupTests
