#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace UI = Orvessa::DuzeZeroduzOze::DeclarativeUI;
namespace Names = UI::ComponentNames;

TEST(ComponentNames, TablesHoldDistinctNamesWithTheirSignatures)
{
    auto distinct = [](const auto& table) {
        std::set<std::string_view> names;
        for (const auto& entry : table)
        {
            EXPECT_FALSE(entry.name.empty());
            EXPECT_GE(entry.kind, 0);
            EXPECT_LT(entry.kind, UI::kSignatureKindCount);
            names.insert(entry.name);
        }
        return names.size();
    };
    EXPECT_EQ(distinct(Names::kSignals), 20u);
    EXPECT_EQ(distinct(Names::kSlots), 36u);
    EXPECT_EQ(distinct(Names::kParameterSlots), 9u);

    struct Case
    {
        std::string_view name;
        std::optional<UI::ESignalType> signal;
        std::optional<UI::ESignalType> slot;
    };
    const std::vector<Case> cases = {
        { "MouseClick", UI::e_void_int, std::nullopt },
        { "mouseclick", std::nullopt, std::nullopt },
        { "ComponentChanged", UI::e_void_string, std::nullopt },
        { "SetAlpha", std::nullopt, UI::e_void_int },
        { "SetTextColor", std::nullopt, UI::e_void_string },
        { "SimulateMouseClick", std::nullopt, UI::e_void_void },
        { "TooltipDisplayOnlyParamName", std::nullopt, UI::e_void_int },
        { "ActivateComponentFX", std::nullopt, std::nullopt },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Names::Find(Names::kSignals, c.name), c.signal) << c.name;
        EXPECT_EQ(Names::Find(Names::kSlots, c.name), c.slot) << c.name;
    }
    EXPECT_EQ(Names::Find(Names::kParameterSignals, "ParameterValueChangedWithParamId"), UI::e_void_int_float);
    EXPECT_EQ(Names::Find(Names::kParameterSlots, "Parameter_NotifyIdx"), UI::e_void_int_int);
    EXPECT_EQ(Names::Find(Names::kMouseGroupSignals, "MouseIsOverGroup"), UI::e_void_int);
    EXPECT_EQ(Names::Find(Names::kDropGroupSignals, "ItemDragExitVoid"), UI::e_void_void);
}

TEST(ComponentNames, EffectSlotsAreNumberedFromOneToTheEffectCount)
{
    const std::vector<std::pair<std::string_view, int>> cases = {
        { "ActivateComponentFX_1", 1 }, { "ActivateComponentFX_3", 3 }, { "ActivateComponentFX_0", 0 },
        { "ActivateComponentFX_4", 0 }, { "ActivateComponentFX_01", 0 }, { "ActivateComponentFX_", 0 },
        { "ActivateComponentFX3", 0 },  { "ActivateComponentFX_2x", 0 }, { "ActivateComponentFX_-1", 0 },
        { "ActivateComponentFX_99999999999", 0 }, { "activatecomponentfx_1", 0 },
    };
    for (const auto& [name, number] : cases)
        EXPECT_EQ(Names::EffectSlotNumber(name, 3), number) << name;
    EXPECT_EQ(Names::EffectSlotNumber("ActivateComponentFX_1", 0), 0);
}

TEST(ComponentNames, AlignSelfTextsGiveTheFlexibleBoxAlignments)
{
    using Align = juce::FlexItem::AlignSelf;
    const std::vector<std::pair<std::string_view, Align>> cases = {
        { "auto-align", Align::autoAlign }, { "flex-start", Align::flexStart }, { "flex-end", Align::flexEnd },
        { "center", Align::center },        { "stretch", Align::stretch },
    };
    for (const auto& [text, align] : cases)
        EXPECT_EQ(Names::AlignSelfValue(text), static_cast<int>(align)) << text;
    EXPECT_EQ(Names::AlignSelfValue("Stretch"), std::nullopt);
    EXPECT_EQ(Names::AlignSelfValue(""), std::nullopt);
}
