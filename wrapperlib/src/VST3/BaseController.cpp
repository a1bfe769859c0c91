#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "basictools/logging/LoggingUsers.h"
#include "basictools/resources/Resources.h"
#include "basictools/system/SystemUtils.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/OrvessaProcessor/ContentLoader.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsManager.h"
#include "wrapperlib/src/OrvessaProcessor/PlugInsMixer.h"
#include "wrapperlib/src/OrvessaProcessor/ProcessDataManager.h"
#include "wrapperlib/src/Params/ParamListenerRegistry.h"
#include "wrapperlib/src/Preview/AudioPreviewPlayer.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/NKSColorUpdaterTimer.h"
#include "wrapperlib/src/VST3/OutputHWManager.h"
#include "wrapperlib/src/VST3/OutputMidiManager.h"
#include "wrapperlib/src/VST3/RemoteController.h"
#include "wrapperlib/src/VST3/SamplesManager.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include <filesystem>

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

constexpr const char* kAaxWrapperName = "Orvessa AAX Wrapper";

// A required description file that is missing: initialisation goes on and fails where the
// file is needed.
void LogMissingDescription(const std::string& location, const std::string& label, const std::string& fileName,
                           const std::string& member, const std::string& value)
{
    Log("description", CLog::kError, "Condition failed  => fileStatus\n", location,
        "[XML] File not found, unlock and exit.", LogText::Value(label, fileName), LogText::Value(member, value));
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

} // namespace

BaseController::BaseController()
    : BaseController(GetDyLibFullPath())
{
}

BaseController::BaseController(const std::string& modulePath)
    : mListenerRegistry(std::make_unique<ParamListenerRegistry>())
{
    AcquireLogging();
    Log("init", CLog::kDebug, "In : ", ORV_LOCATION());
    // Only the process's first controller (or the first after all had gone) times the start-up.
    if (GetLoggingUserCount() == 1)
        PostStartupMilestone();
    InitResources(RemoveLibPrefix(GetFileName(modulePath)));
    mAccessibilityStatePath = Resources::GetInstance()->GetProgramDataPath() + "/Orvessa/AccessibilityState.txt";
}

BaseController::~BaseController()
{
    Log("exit", CLog::kDebug, "BaseController::~BaseController ", static_cast<const void*>(this),
        " FirstCtorLastDtor::Id");
    if (mPlugView != nullptr)
        Log("internal", CLog::kError, "Condition failed  => mPlugView == 0\n", ORV_LOCATION(),
            "PlugView should have been reset in terminate");
    // The preset loader's worker and nothing queued or timed may run while the rest goes.
    mPresetManager.reset();
    ReleaseProcessing();
    mMessageListener.reset();
    mSlotUIBuilders = {};
    mRootComponent.reset();
    if (mOutputHWManager != nullptr)
        mUndoSystem.RemoveListener(mOutputHWManager.get());
    // Destroyed without terminate: a registration left behind would keep the editor's shared
    // look alive for good, and point at a controller that no longer exists.
    if (IsRegisteredGuiUser(this))
        ShutdownJuceGui(this);
    // The editor's image and font caches hold framework objects: they go with the last
    // controller, before the framework itself.
    if (GetUserCount() == 1)
    {
        DuzeZeroduzOze::OrvessaImageManager::DestroyInstance();
        DuzeZeroduzOze::OFont::DestroyInstance();
    }
    ReleaseLogging();
}

void BaseController::InitResources(const std::string& productName)
{
    Resources& resources = *Resources::GetInstance();
    const std::string baseName = RemoveExtension(productName);

    const std::string paramFile = baseName + ".xml";
    mParamXML.clear();
    if (!resources.FindFile(paramFile, mParamXML, true, false))
        LogMissingDescription(ORV_LOCATION(), "filename", paramFile, "mParamXML", mParamXML);

    mActionsXML.clear();
    if (!resources.FindFile(baseName + "_actions.xml", mActionsXML, false, false))
        Log("description", CLog::kNotice, "There's no parameter actions XML.");

    const std::string folder = GetParentPath(mParamXML);
    mControllersMidiFile.clear();
    if (!mParamXML.empty())
        for (const char* candidate : { "/controllers/controllers.prefmidi.xml", "/controllers/controllers-common.prefmidi.xml" })
            if (FileExists(folder + candidate))
            {
                mControllersMidiFile = folder + candidate;
                break;
            }

    const std::string guiFile = baseName + "_gui.xml";
    mGUIXML.clear();
    if (!resources.FindFile(guiFile, mGUIXML, true, false))
        LogMissingDescription(ORV_LOCATION(), "filename_gui", guiFile, "mGUIXML", mGUIXML);

    // Without the description there is no resources folder: the preferences would otherwise
    // land in a "tmp" folder at the file system's root.
    if (mParamXML.empty())
        return;
    Log("description", CLog::kNotice, "Set Resources Folder to : ", folder);
    resources.SetResourcesFolder(folder);
    for (auto& set : mSlots)
        set[0].mPreferences.SetFolder(GetParentPath(folder));
}

bool BaseController::IsAAXWrapper() const
{
    return mHostName == kAaxWrapperName;
}

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
    {
        addRef();
        *obj = static_cast<Vst::IMidiMapping*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
    {
        addRef();
        *obj = static_cast<nks::INKS1Plugin*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
    {
        addRef();
        *obj = static_cast<nks::INKSMetadataPlugin*>(this);
        return kResultOk;
    }
    // Component and controller are one object: there is nothing to connect.
    if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}

} // namespace Orvessa::WrapperLib
