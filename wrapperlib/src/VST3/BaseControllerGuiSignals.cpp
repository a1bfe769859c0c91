// The editor's root component: its signals, the slots the editor description calls on the
// editor as a whole, and what the editor asks of the current preset.

#include "wrapperlib/src/VST3/BaseController.h"

#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"

namespace Orvessa::WrapperLib {

void BaseController::CreateViewComp()
{
    // The root registers its signals and slots itself.
    auto root = std::make_unique<JucedViewComp>(JucedViewComp::kName);

    // Nothing may point at the old root once it is gone.
    if (mEditorView != nullptr && mEditorView->GetRootComponent() == mRootComponent.get())
        mEditorView->SetRootComponent(nullptr);
    if (mEditorComponent == mRootComponent.get())
        mEditorComponent = nullptr;
    mRootComponent = std::move(root);
}

DuzeZeroduzOze::PresetData BaseController::GetCurrentPresetData()
{
    return mPresetManager != nullptr ? mPresetManager->GetCurrentPresetData() : DuzeZeroduzOze::PresetData();
}

} // namespace Orvessa::WrapperLib
