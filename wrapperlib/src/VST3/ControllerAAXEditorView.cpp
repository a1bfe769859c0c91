#include "wrapperlib/src/VST3/ControllerAAXEditorView.h"

#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include "duzezeroduzoze/src/DeclarativeUI/IViewControlled.h"

namespace Orvessa::WrapperLib {

namespace DUI = DuzeZeroduzOze::DeclarativeUI;

AAXJucedBaseView::AAXJucedBaseView(BaseController& controller, const Steinberg::ViewRect* size,
                                   JucedUIBuilder* builder, JucedViewComp* root, bool loaded)
    : JucedBaseView(controller, size, builder, root, loaded)
{
    Listen(root);
}

AAXJucedBaseView::~AAXJucedBaseView()
{
    Listen(nullptr);
}

void AAXJucedBaseView::SetRootComponent(JucedViewComp* root)
{
    Listen(root);
    JucedBaseView::SetRootComponent(root);
}

void AAXJucedBaseView::Listen(juce::Component* root)
{
    if (mListenedRoot != nullptr)
        mListenedRoot->removeMouseListener(this);
    mListenedRoot = root;
    if (root != nullptr)
        root->addMouseListener(this, true);
}

void AAXJucedBaseView::mouseDown(const juce::MouseEvent& e)
{
    ReportGesture(e, kTouch);
}

void AAXJucedBaseView::mouseUp(const juce::MouseEvent& e)
{
    ReportGesture(e, kRelease);
}

void AAXJucedBaseView::mouseDrag(const juce::MouseEvent& e)
{
    ReportGesture(e, kDrag);
}

void AAXJucedBaseView::ReportGesture(const juce::MouseEvent& e, EGesture gesture)
{
    auto* controlled = dynamic_cast<DUI::IViewControlled*>(e.eventComponent);
    if (controlled == nullptr)
        return;
    const auto count = static_cast<int32_t>(controlled->GetEntries().size());
    // Asking for the first of none logs the binding's own failure.
    const uint32_t id = controlled->GetParamIdFromIdx(0);
    if (count == 0)
        return;
    // Internal parameters carry bit 31; the host knows none of them.
    if (mTouchReceiver != nullptr && static_cast<int32_t>(id) >= 0)
        mTouchReceiver->Receive(id, gesture, count);
}

} // namespace Orvessa::WrapperLib
