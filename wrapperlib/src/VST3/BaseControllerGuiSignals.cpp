// The editor's root component: its signals, the slots the editor description calls on the
// editor as a whole, and what the editor asks of the current preset.

#include "wrapperlib/src/VST3/BaseController.h"

#include "duzezeroduzoze/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"

namespace Orvessa::WrapperLib {

namespace {

// The root's slots act through the view it is attached to and that view's builder.
JucedUIBuilder* BuilderOf(const JucedViewComp& root)
{
    return root.GetView() != nullptr ? root.GetView()->GetUIBuilder() : nullptr;
}

} // namespace

void BaseController::CreateViewComp()
{
    auto root = std::make_unique<JucedViewComp>();
    JucedViewComp* r = root.get();
    r->RegisterRootSignals();
    r->RegisterSlot<void()>("OpenAudioSettings", [r] {
        if (JucedBaseView* view = r->GetView())
            view->SendStandaloneMessage(0);
    });
    r->RegisterSlot<void()>("OpenAbout", [r] {
        if (JucedUIBuilder* builder = BuilderOf(*r))
            builder->OpenAboutBox();
    });
    r->RegisterSlot<void()>("OptimizeSize", [r] { r->RequestSizeOptimisation(); });
    // The mapping of macros to parameters has no manager yet: automapping has nothing to load.
    r->RegisterSlot<void()>("Automap", [] {});
    r->RegisterSlot<void()>("FocusSearchBar", [r] {
        if (JucedBaseView* view = r->GetView())
            view->HandleKeyPress(juce::KeyPress('f', juce::ModifierKeys(2), 'f'));
    });
    r->RegisterSlot<void()>("ZoomIn", [r] {
        if (JucedUIBuilder* builder = BuilderOf(*r))
            builder->ZoomIn();
    });
    r->RegisterSlot<void()>("ZoomOut", [r] {
        if (JucedUIBuilder* builder = BuilderOf(*r))
            builder->ZoomOut();
    });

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
