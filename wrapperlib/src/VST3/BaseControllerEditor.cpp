// The editor's lifecycle: the view the host asks for, the editor built from the editor
// description and checked against this build's version, the host's editor notifications and
// the "GUI Visible" reporting.

#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/Params/InstrumentParamDescArray.h"
#include "wrapperlib/src/Params/InstrumentRegistry.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerAAXEditorView.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"
#include "wrapperlib/src/VST3/HostKinds.h"
#include "wrapperlib/src/VST3/ReservedParamNames.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

constexpr const char* kStandaloneHostName = "Standalone Orvessa";
constexpr uint32_t kGuiSizeRow = ReservedRow(kMandatoryParamNames, "GUI Size");
constexpr uint32_t kGuiVisibleRow = ReservedRow(kReservedInternalParamNames, "GUI Visible");
constexpr uint32_t kPluginHostTypeRow = ReservedRow(kReservedInternalParamNames, "PluginHostType");
constexpr float kLastHostKind = 47.0f;

std::string VersionMismatchText(const std::string& resourcesVersion)
{
    const std::string version(kTarsynInstrumentVersion);
    return "The instrument version (" + version + ") does not match its resources version (" + resourcesVersion
           + ").\n\nTo resolve this issue:\n"
           + "- Check the installation folders in the preferences of the Orvessa installer.\n"
           + "- Make sure the VST paths matches the plugin folder defined in your DAW.\n"
           + "- Reinstall the instrument with the Reinstall button of the Orvessa installer.\n";
}

// The test programs of the wrapper show no popup for a mismatch they provoke on purpose.
bool IsWrapperTestModule()
{
    const std::string name = RemoveExtension(GetFileName(GetDyLibFullPath()));
    return name == "wrapperlibtests" || name == "libwrapperlibtests";
}

} // namespace

IPlugView* PLUGIN_API BaseController::createView(FIDString /*name*/)
{
    return CreateEditorView();
}

JucedBaseView* BaseController::CreateEditorView()
{
    SetSlotGuiRebuilding(0, true);
    Log("init", CLog::kDebug, "In : ", ORV_LOCATION());
    if (GetRegisteredGuiUserCount() > 0)
        InstallDefaultLookAndFeel();
    JucedBaseView* view = nullptr;
    bool loaded = false;
    // A failing load must not reach the host either; the view then shows what was built.
    try
    {
        loaded = mRootComponent != nullptr && mSlotUIBuilders[0] != nullptr ? true : LoadGuiXml(false);
    }
    catch (const std::exception& e)
    {
        Log("internal", CLog::kError, "exception caught when loading the GUI :", e.what());
    }
    catch (...)
    {
        Log("internal", CLog::kError, "non std exception caught when loading the GUI");
    }

    try
    {
        if (mRootComponent == nullptr)
            throw std::runtime_error("no root component");
        ViewRect rect(0, 0, mRootComponent->getWidth(), mRootComponent->getHeight());
        view = IsAAXWrapper() ? new AAXJucedBaseView(*this, &rect, mSlotUIBuilders[0].get(), mRootComponent.get(), loaded)
                              : new JucedBaseView(*this, &rect, mSlotUIBuilders[0].get(), mRootComponent.get(), loaded);
        mEditorView = view;
        mPlugView = view;
        if (mSlotUIBuilders[0] != nullptr)
            mSlotUIBuilders[0]->mView = view;
        mRootComponent->SetBaseView(view);

        const auto& stored = mSlots[kLiveRecords][0].mPreferences.mParamValues;
        const auto guiSize = std::find_if(stored.begin(), stored.end(), [](const auto& e) { return e.first == "GUI Size"; });
        const std::optional<uint32_t> guiSizeId = GetMandatoryParamId(kGuiSizeRow, 0);
        if (guiSize != stored.end() && guiSizeId)
        {
            ParamValue value(guiSize->second);
            PushParamValue(2, *guiSizeId, value);
        }
        else if (mSlotUIBuilders[0] != nullptr)
        {
            mSlotUIBuilders[0]->ChooseSizeForDisplay();
        }
        NotifySlotParameters(0, 2);
        view->ResizeToContent(true);

        RunPendingEditorTasks();
        StartNksColorTimer();
    }
    catch (const std::exception& e)
    {
        Log("internal", CLog::kError, "exception caught when creating view :", e.what());
    }
    catch (...)
    {
        Log("internal", CLog::kError, "non std exception caught when creating view");
    }

    if (view != nullptr)
    {
        RecordFirstCreateView();
        Log("init", CLog::kDebug, "Out : ", ORV_LOCATION());
        SetSlotGuiRebuilding(0, false);
        if (!mSampleRateSupported)
            NotifySamplerateUnsupported();
        if (const std::optional<uint32_t> hostType = GetReservedInternalParamId(kPluginHostTypeRow, 0))
        {
            ParamValue value(static_cast<float>(GetHostKind(mHostName)) / kLastHostKind);
            PushParamValue(2, *hostType, value);
        }
        return view;
    }
    Log("gui", CLog::kError, "gui not loaded");
    if (IsGuiRebuilding())
        SetSlotGuiRebuilding(0, false);
    return nullptr;
}

bool BaseController::LoadGuiXml(bool checkCase)
{
    mSlots[kLiveRecords][0].mPreferences.Load();
    CreateViewComp();
    CreateUIBuilder(0, std::string(), mRootComponent.get());
    JucedUIBuilder& builder = *mSlotUIBuilders[0];

    std::string path = mGUIXML;
    if (path.empty())
    {
        const std::string fileName = RemoveExtension(GetFileName(GetDyLibFullPath())) + "_gui.xml";
        path = fileName;
        if (!Resources::GetInstance()->FindFile(fileName, path, true, false))
            Log("description", CLog::kError, "[XML] File not found " + path);
    }

    SetCacheCaseChecks(checkCase);
    builder.mCaseCheck = checkCase;
    builder.mLoadMode = checkCase ? 6 : 2;
    builder.mStandalone = mHostName == kStandaloneHostName;
    builder.mHostFamily = mHostFamily;
    const bool built = builder.BuildUI(path, std::string(), std::string(), 1, 0);

    const ParameterDescriptors* descriptors
        = InstrumentParamDescArray::GetInstance()->GetDescriptorsIfAny(mSlots[kLiveRecords][0].mInstrumentId);
    mResourcesVersion = descriptors != nullptr ? descriptors->GetGeneratedVersion() : std::string();
    if (mResourcesVersion != kTarsynInstrumentVersion)
    {
        const std::string text = VersionMismatchText(mResourcesVersion);
        Log("init", CLog::kError, text);
        if (!IsWrapperTestModule())
            builder.SetErrorText(text);
    }
    SetCacheCaseChecks(false);

    if (JucedBaseView* view = GetEditorView())
    {
        view->SetUIBuilder(&builder);
        builder.mView = view;
        view->SetRootComponent(mRootComponent.get());
        mRootComponent->SetBaseView(view);
        NotifySlotParameters(0, 2);
        mRootComponent->setBounds(0, 0, mRootComponent->getWidth(), mRootComponent->getHeight());
    }
    mRootComponent->GetRootSignals().guiLoaded();
    SetEditorComponent(mRootComponent.get());
    if (mMessageListener != nullptr)
        mMessageListener->startTimer(BaseControllerMessageListener::kEditorFocusTimer, 50);
    return built;
}

bool BaseController::ReloadGUI()
{
    JucedBaseView* view = GetEditorView();
    if (view == nullptr)
        return false;
    SetSlotGuiRebuilding(0, true);
    struct Lower
    {
        BaseController& controller;
        ~Lower()
        {
            if (controller.IsGuiRebuilding())
                controller.SetSlotGuiRebuilding(0, false);
        }
    } lower { *this };
    return view->ReloadGUI() != 0;
}

bool BaseController::RebuildGuiOfView(JucedBaseView& view)
{
    const bool raised = !IsGuiRebuilding();
    if (raised)
        SetSlotGuiRebuilding(0, true);
    struct Lower
    {
        BaseController& controller;
        bool raised;
        ~Lower()
        {
            if (raised)
                controller.SetSlotGuiRebuilding(0, false);
        }
    } lower { *this, raised };
    const bool built = LoadGuiXml(false);
    view.SetRootComponent(mRootComponent.get());
    view.ResizeToContent(true);
    mRootComponent->InitOpenGL();
    mRootComponent->GetRootSignals().setAudioSettingsEnabled(view.IsAudioSettingsEnabled() ? 1 : 0);
    return built;
}

void BaseController::editorAttached(Vst::EditorView* /*view*/)
{
    Log("init", CLog::kDebug, "In : ", ORV_LOCATION());
    SetGuiVisible(true);
}

void BaseController::editorRemoved(Vst::EditorView* /*view*/)
{
    Log("exit", CLog::kDebug, "In : ", ORV_LOCATION());
    SetGuiVisible(false);
}

void BaseController::editorDestroyed(Vst::EditorView* view)
{
    Log("exit", CLog::kDebug, "In : ", ORV_LOCATION());
    if (view == nullptr)
    {
        Log("gui", CLog::kError, "inView is null");
        if (mEditorView != nullptr)
            Log("gui", CLog::kWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway");
    }
    if (mEditorView == nullptr)
    {
        Log("gui", CLog::kError, "mPlugView already destroyed and null", ORV_LOCATION());
        return;
    }
    // A host may make a second view before it lets the first go: the first one's end must not
    // take the live one with it.
    if (view != nullptr && view != static_cast<Vst::EditorView*>(mEditorView))
    {
        Log("gui", CLog::kWarning, "a view other than the current one was destroyed; the current one stays");
        return;
    }
    if (mPlugView == mEditorView)
        mPlugView = nullptr;
    mEditorView = nullptr;
    if (mSlotUIBuilders[0] != nullptr)
        mSlotUIBuilders[0]->mView = nullptr;
    if (mRootComponent != nullptr)
        mRootComponent->SetBaseView(nullptr);
    Log("exit", CLog::kDebug, "Out : ", ORV_LOCATION());
}

void BaseController::SetGuiVisible(bool visible)
{
    mSlotGuiFlags[0].exchange(visible ? 1u : 0u);
    if (!mInitialised)
        return;
    ParamValue value(visible ? 1.0f : 0.0f);
    if (const std::optional<uint32_t> id = GetReservedInternalParamId(kGuiVisibleRow, 0))
        PushParamValue(2, *id, value);
    const int edited = EditedSlot();
    if (edited == 0 || mSlotUIBuilders[static_cast<size_t>(edited)] == nullptr)
        return;
    const auto slot = static_cast<uint32_t>(edited);
    mSlotGuiFlags[slot].exchange(visible ? 1u : 0u);
    if (const std::optional<uint32_t> id = GetReservedInternalParamId(kGuiVisibleRow, slot);
        id && GetParamObject(*id) != nullptr)
        PushParamValue(2, *id, value);
}

std::unique_ptr<JucedUIBuilder> BaseController::MakeUIBuilder(uint32_t slot, const std::string& /*name*/,
                                                              DuzeZeroduzOze::DeclarativeUI::SmartComponent* root)
{
    return std::make_unique<JucedUIBuilder>(root, slot);
}

void BaseController::CreateUIBuilder(uint32_t slot, const std::string& name,
                                     DuzeZeroduzOze::DeclarativeUI::SmartComponent* root)
{
    if (slot >= kSlotCount)
        throw std::out_of_range("No instrument slot " + std::to_string(slot));
    mSlotUIBuilders[slot] = MakeUIBuilder(slot, name, root);
}

JucedUIBuilder* BaseController::GetSlotUIBuilder(uint32_t slot) const
{
    return slot < kSlotCount ? mSlotUIBuilders[slot].get() : nullptr;
}

const std::string& BaseController::GetSlotGuiError(uint32_t slot) const
{
    const JucedUIBuilder* builder = GetSlotUIBuilder(slot);
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetErrorText();
}

JucedBaseView* BaseController::GetEditorView() const
{
    // terminate forgets the host's view without the view's notice.
    return mPlugView != nullptr && mPlugView == static_cast<IPlugView*>(mEditorView) ? mEditorView : nullptr;
}

bool BaseController::IsGuiRebuilding() const
{
    return std::any_of(mSlotGuiRebuilding.begin(), mSlotGuiRebuilding.end(), [](bool raised) { return raised; });
}

void BaseController::SetSlotGuiRebuilding(uint32_t slot, bool raised)
{
    if (slot >= kSlotCount)
        return;
    mSlotGuiRebuilding[slot] = raised;
    mRebuildingSlotGui = IsGuiRebuilding();
}

int BaseController::EditedSlot() const
{
    return mPresetManager != nullptr ? mPresetManager->GetEditedSlot() : 0;
}

void BaseController::RunPendingEditorTasks()
{
    // A task stays queued until it ran, so that a failing one runs again with the next editor.
    while (!mPendingEditorTasks.empty())
    {
        if (!mPendingEditorTasks.front())
        {
            // An empty task can never run: it would hold back every task behind it for good.
            mPendingEditorTasks.pop_front();
            throw std::bad_function_call();
        }
        mPendingEditorTasks.front()(*this);
        mPendingEditorTasks.pop_front();
    }
}

} // namespace Orvessa::WrapperLib
