// The editors of the instruments in slots 1 and 2, built inside the main editor: each one's
// own tree under its slot view, with its toolbars and settings panel lent to the main editor's
// places while it exists.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "duzezeroduzoze/src/widgets/Button.h"
#include "duzezeroduzoze/src/widgets/OpenGLRenderedSmartComponent.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <vector>

namespace Orvessa::WrapperLib {

using LogText::Log;
using DuzeZeroduzOze::DeclarativeUI::OrvessaContext;
using DuzeZeroduzOze::DeclarativeUI::SmartComponent;

namespace {

constexpr uint32_t kGuiVisibleRow = ReservedRow(kReservedInternalParamNames, "GUI Visible");

std::string SlotName(const char* before, uint32_t slot, const char* after)
{
    return before + std::to_string(slot) + after;
}

// The component's own drawing context, else its nearest ancestor's.
OrvessaContext* DrawContextOf(juce::Component* component)
{
    for (juce::Component* c = component; c != nullptr; c = c->getParentComponent())
        if (const auto* smart = dynamic_cast<const SmartComponent*>(c))
            if (OrvessaContext* context = smart->FindContext())
                return context;
    return nullptr;
}

// Visible, last child of the holder, owned by it: the holder keeps it from now on.
void MoveInto(std::unique_ptr<SmartComponent> component, SmartComponent& holder)
{
    component->setVisible(true);
    holder.addChildComponent(*component);
    holder.AddChild(std::move(component));
}

// A part's toolbar sits at the right of its place, as wide as the children it holds.
void PlaceToolbar(SmartComponent& toolbar, const SmartComponent& place)
{
    int extent = 0;
    for (const SmartComponent::ChildEntry& entry : toolbar.GetChildEntries())
        extent = std::max(extent, entry.child->getRight());
    const int height = toolbar.getHeight();
    toolbar.setBounds(place.getWidth() - extent - height / 4, std::max(0, (place.getHeight() - height) / 2), extent,
                      height);
}

} // namespace

void BaseController::SetCacheCaseChecks(bool on)
{
    for (DuzeZeroduzOze::CaseChecker* cache :
         { static_cast<DuzeZeroduzOze::CaseChecker*>(DuzeZeroduzOze::OrvessaImageManager::GetInstance()),
           static_cast<DuzeZeroduzOze::CaseChecker*>(DuzeZeroduzOze::OFont::GetInstance()) })
    {
        cache->SetCaseCheckEnabled(on);
        if (!on)
            cache->Clear();
    }
}

const std::string& BaseController::GetSlotGuiInstrumentName(uint32_t slot) const
{
    return mSlotGuiInstrumentNames.at(slot);
}

bool BaseController::BuildSlotGUI(uint32_t slot, const std::string& name, bool light, bool caseCheck)
{
    if (slot >= kSlotCount)
        return false;
    // The side panel of an instrument that has a newer version is the newer one's business.
    if (light && GetNewerInstrumentId(GetInstrumentIdFromName(name)).has_value())
        return true;

    SetSlotGuiRebuilding(slot, true);
    struct Lower
    {
        BaseController& controller;
        uint32_t slot;
        ~Lower() { controller.SetSlotGuiRebuilding(slot, false); }
    } lower { *this, slot };

    std::string document;
    if (mRootComponent == nullptr || !Resources::GetInstance()->FindFile(name + "_gui.xml", document, true, false))
        return false;
    const std::string resourcesFolder = Resources::GetInstance()->GetResourcesFolder();
    struct RestoreResources
    {
        const std::string& folder;
        ~RestoreResources() { Resources::GetInstance()->AddNewResourcesPath(folder); }
    } restoreResources { resourcesFolder };

    SmartComponent* view = mRootComponent->FindChild(SlotName("Slot ", slot, " View"), true);
    if (view == nullptr)
    {
        Log("gui", CLog::kError, "The GUI file does not contain any instrument View");
        return false;
    }
    view->DeleteAllChildren();
    auto slotRoot = std::make_unique<DuzeZeroduzOze::BaseViewOpenGLAdapter>(SlotName("Slot ", slot, " View Comp"));
    JucedUIBuilder* mainBuilder = mSlotUIBuilders[0].get();
    const std::string resolution = mainBuilder != nullptr ? mainBuilder->GetCurrentResolution() : std::string();
    mSlotUIBuilders[slot].reset();

    OrvessaContext* context = DrawContextOf(view);
    const float savedScale = context != nullptr ? context->mDisplayScale : 1.0f;
    if (context != nullptr)
        context->mDisplayScale = 1.0f;
    slotRoot->SetRenderContext(context);

    CreateUIBuilder(slot, name, slotRoot.get());
    JucedUIBuilder* builder = mSlotUIBuilders[slot].get();
    if (builder == nullptr)
    {
        if (context != nullptr)
            context->mDisplayScale = savedScale;
        return false;
    }
    builder->RegisterComponent("View Component", mRootComponent.get());
    if (name == "Orgrel")
        builder->SetNumberConstant("KELMORA_BOTTOM_PADDING", 30);
    builder->SetHosted(true);
    builder->mStandalone = mHostName == "Standalone Orvessa";
    builder->mBaseFolder = GetParentPath(document);
    builder->mSamplesManager = mSamplesManagers[slot].get();
    builder->mLoadMode = 2;
    builder->mRecordUsedComponents = false;
    SetCacheCaseChecks(caseCheck);
    builder->mCaseCheck = caseCheck;

    bool built = false;
    if (light)
    {
        std::string sidePanel;
        if (Resources::GetInstance()->FindFile("BuildSidePanel_gui.xml", sidePanel, true, false))
            built = builder->BuildUI(document, name, sidePanel, 1, 0);
    }
    else
    {
        if (mPresetManager != nullptr)
            mPresetManager->SendUsageStatistics("GUI", "Open Instrument", nlohmann::json(name), 1);
        built = builder->BuildUI(document, name, std::string(), 1, 0);
    }
    SetCacheCaseChecks(false);
    if (context != nullptr)
        context->mDisplayScale = savedScale;

    bool result = built;
    if (built)
    {
        if (!resolution.empty())
            builder->SetResolution(resolution);
        view->setBounds(view->getX(), view->getY(), slotRoot->getWidth(), slotRoot->getHeight());
        slotRoot->setBounds(0, 0, view->getWidth(), view->getHeight());
        if (!light)
            result = PlaceSlotToolbars(slot, *builder) && result;
        PlaceSlotSettingsPanel(slot, *builder);
    }

    MoveInto(std::move(slotRoot), *view);
    NotifySlotParameters(slot, 2);
    if (OrvessaContext* viewContext = DrawContextOf(view))
        viewContext->UpdateOffscreenImage();
    view->LayoutChildrenRecursive();

    if (!light)
    {
        mSlotGuiFlags[slot].exchange(1u);
        if (const std::optional<uint32_t> id = GetReservedInternalParamId(kGuiVisibleRow, slot);
            id && GetParamObject(*id) != nullptr)
        {
            ParamValue value(1.0f);
            PushParamValue(2, *id, value);
        }
    }
    return result;
}

bool BaseController::PlaceSlotToolbars(uint32_t slot, JucedUIBuilder& builder)
{
    bool result = true;
    const auto checkWidth = [&](const SmartComponent& moved, const SmartComponent& place, const char* what) {
        if (moved.getWidth() <= place.getWidth())
            return;
        Log("gui", CLog::kError, std::string("Error when loading specific ") + what + " - w:" + std::to_string(moved.getWidth())
                                     + " must be < " + std::to_string(place.getWidth()));
        result = false;
    };
    JucedUIBuilder& mainBuilder = *mSlotUIBuilders[0];

    SmartComponent* holder = builder.FindComponent("toolbarfile");
    SmartComponent* toolbar = builder.FindComponent("Toolbar_Specific");
    if (toolbar == nullptr)
    {
        Log("gui", CLog::kError, "Cannot find Toolbar_Specific component on slot " + std::to_string(slot));
        result = false;
    }
    else
    {
        auto* source = dynamic_cast<SmartComponent*>(toolbar->getParentComponent());
        SmartComponent* place = mainBuilder.FindComponent(SlotName("Slot ", slot, " Toolbar_Specific"));
        if (holder != nullptr && source != nullptr && place != nullptr)
        {
            std::unique_ptr<SmartComponent> moved = source->RemoveChild("Toolbar_Specific");
            if (moved != nullptr)
            {
                checkWidth(*moved, *place, "toolbar");
                PlaceToolbar(*moved, *place);
                SmartComponent& placed = *moved;
                MoveInto(std::move(moved), *place);
                ColourSlotToolbar(builder, placed);
            }
            holder->Hide();
        }
    }

    holder = builder.FindComponent("bottomtoolbarfile");
    SmartComponent* source = builder.FindComponent("Toolbar_bottom_BG");
    SmartComponent* place = mainBuilder.FindComponent(SlotName("Slot ", slot, " Toolbar_bottom_Specific"));
    if (holder != nullptr && source != nullptr && place != nullptr)
    {
        if (std::unique_ptr<SmartComponent> moved = source->RemoveChild("Toolbar_bottom_Specific"))
        {
            checkWidth(*moved, *place, "bottom toolbar");
            PlaceToolbar(*moved, *place);
            MoveInto(std::move(moved), *place);
        }
        holder->Hide();
    }
    return result;
}

void BaseController::ColourSlotToolbar(JucedUIBuilder& builder, SmartComponent& toolbar)
{
    // A colour the description gets wrong must not cost the part its editor.
    try
    {
        const uint32_t colour1 = builder.GetColourConstant("BROWSER_SPEC_COLOR_1");
        const uint32_t colour2 = builder.GetColourConstant("BROWSER_SPEC_COLOR_2");
        for (const SmartComponent::ChildEntry& entry : toolbar.GetChildEntries())
            if (auto* button = dynamic_cast<DuzeZeroduzOze::Button*>(entry.child.get()))
                button->SetHoverTextColour(colour2);
        const uint32_t slot = builder.GetSlot();
        auto* close
            = dynamic_cast<DuzeZeroduzOze::Button*>(mSlotUIBuilders[0]->FindComponent(SlotName("Close Instrument View ", slot, "")));
        if (close != nullptr)
        {
            close->SetActiveBackgroundColour(true, colour1);
            close->SetActiveBackgroundColour(false, colour1);
            close->SetMouseOverColour(colour2);
            close->SetHoverTextColour(colour1);
            close->repaint();
        }
    }
    catch (const CException& e)
    {
        Log("gui", CLog::kError, std::string("Error when loading color on slot ui ") + e.what());
    }
}

void BaseController::PlaceSlotSettingsPanel(uint32_t slot, JucedUIBuilder& builder)
{
    JucedUIBuilder& mainBuilder = *mSlotUIBuilders[0];
    SmartComponent* holder = builder.FindComponent("Settings_Content_Fixed");
    SmartComponent* place = mainBuilder.FindComponent(SlotName("Settings Slot ", slot, " Content"));
    if (holder == nullptr || place == nullptr)
        return;
    std::unique_ptr<SmartComponent> panel = holder->RemoveChild("settingsPanel");
    if (panel == nullptr)
        return;
    place->SetHeight(panel->getHeight());
    // The editor's settings panel lays its children out from their records: the new height too.
    place->UpdateChildEntryGeometry();
    panel->SetWidth(place->getWidth());
    panel->setBounds(0, 0, panel->getWidth(), panel->getHeight());
    MoveInto(std::move(panel), *place);
    if (SmartComponent* settings = mainBuilder.FindComponent("settingsPanel"))
        settings->LayoutChildren();
    place->LayoutChildren();
}

void BaseController::UnloadSlotGUI(uint32_t slot, bool report)
{
    if (slot >= kSlotCount)
        return;
    mSlotGuiInstrumentNames[slot].clear();
    if (mRootComponent == nullptr)
        return;

    if (JucedUIBuilder* builder = mSlotUIBuilders[slot].get())
    {
        const auto giveBack = [&](const char* holderName, SmartComponent* place, const char* pieceName) {
            SmartComponent* holder = builder->FindComponent(holderName);
            if (holder == nullptr || place == nullptr)
                return;
            if (std::unique_ptr<SmartComponent> piece = place->RemoveChild(pieceName))
                MoveInto(std::move(piece), *holder);
        };
        giveBack("toolbarfile", mRootComponent->FindChild(SlotName("Slot ", slot, " Toolbar_Specific"), true),
                 "Toolbar_Specific");
        giveBack("bottomtoolbarfile", mRootComponent->FindChild(SlotName("Slot ", slot, " Toolbar_bottom_Specific"), true),
                 "Toolbar_bottom_Specific");
        giveBack("Settings_Content_Fixed",
                 mSlotUIBuilders[0] != nullptr
                     ? mSlotUIBuilders[0]->FindComponent(SlotName("Settings Slot ", slot, " Content"))
                     : nullptr,
                 "settingsPanel");
        DisconnectSlotSignals(*builder);
    }

    if (SmartComponent* view = mRootComponent->FindChild(SlotName("Slot ", slot, " View"), true))
    {
        OrvessaContext* context = DrawContextOf(mRootComponent.get());
        if (context != nullptr && context->mOpenGLContext != nullptr && mRootComponent->isShowing())
        {
            juce::OpenGLContext* openGL = context->mOpenGLContext;
            const bool wasCurrent = juce::OpenGLContext::getCurrentContext() == openGL;
            if (!wasCurrent)
                openGL->makeActive();
            view->OpenGLContextClosing();
            if (!wasCurrent)
                juce::OpenGLContext::deactivateCurrentContext();
        }
        mSlotUIBuilders[slot].reset();
        view->DeleteAllChildren();
    }

    DuzeZeroduzOze::OrvessaImageManager::GetInstance()->ClearAll();
    mSlotGuiFlags[slot].exchange(0u);
    if (report && !mTerminating)
        if (const std::optional<uint32_t> id = GetReservedInternalParamId(kGuiVisibleRow, slot);
            id && GetParamObject(*id) != nullptr)
        {
            ParamValue value(0.0f);
            PushParamValue(2, *id, value);
        }
}

void BaseController::DisconnectSlotSignals(JucedUIBuilder& builder)
{
    namespace DUI = DuzeZeroduzOze::DeclarativeUI;
    DUI::Signals& registry = *mRootComponent;
    // Disconnecting erases entries of the live table: walk a copy.
    const std::map<DUI::ConnectionKey, boost::signals2::connection> connections = registry.GetConnections();
    const auto& components = builder.GetComponents();
    const auto& actions = builder.GetActions();
    for (const auto& [key, connection] : connections)
    {
        const auto& [source, signal, target, slotText] = key;
        if (target == nullptr || source != &registry)
            continue;
        bool slotsObject = false;
        if (const auto* component = dynamic_cast<const SmartComponent*>(target))
        {
            const auto it = components.find(component->getName().toStdString());
            slotsObject = it != components.end() && it->second == component;
        }
        else if (const auto* action = dynamic_cast<const DUI::ISmartComponentListener*>(target))
        {
            const auto it = std::find_if(actions.begin(), actions.end(), [&](const auto& entry) { return entry.second == action; });
            slotsObject = it != actions.end();
        }
        if (slotsObject)
            DUI::SignalConnector(registry, const_cast<DUI::Slots&>(*target)).Disconnect(signal, slotText);
    }
}

} // namespace Orvessa::WrapperLib
