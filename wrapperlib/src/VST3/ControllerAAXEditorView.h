#pragma once
// The editor view under the maker's AAX wrapper: it hears the mouse over the whole editor and
// tells the wrapper which parameter the user touches, releases or drags, so that the host can
// show and automate it.

#include "wrapperlib/src/VST3/ControllerEditorView.h"

#include <cstdint>

namespace Orvessa {

// The wrapper's receiver of touch gestures.
class IAAXTouchReceiver
{
public:
    virtual ~IAAXTouchReceiver() = default;
    virtual void Receive(uint32_t paramId, int32_t gesture, int32_t paramCount) = 0;
};

// The view's side of the wrapper: where the gestures go. Nothing here installs a receiver; the
// wrapper does.
class AAXHostNotifier
{
public:
    void SetTouchReceiver(IAAXTouchReceiver* receiver) { mTouchReceiver = receiver; }
    IAAXTouchReceiver* GetTouchReceiver() const { return mTouchReceiver; }

protected:
    IAAXTouchReceiver* mTouchReceiver = nullptr;
};

namespace WrapperLib {

class AAXJucedBaseView : public JucedBaseView, public AAXHostNotifier
{
public:
    enum EGesture : int32_t
    {
        kTouch = 0,
        kRelease = 1,
        kDrag = 2,
    };

    AAXJucedBaseView(BaseController& controller, const Steinberg::ViewRect* size, JucedUIBuilder* builder,
                     JucedViewComp* root, bool loaded);
    ~AAXJucedBaseView() override;

    // A rebuilt editor's new root is listened to as the first was.
    void SetRootComponent(JucedViewComp* root) override;

    // The gestures on the editor's controls, in place of the view's own handling.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    void ReportGesture(const juce::MouseEvent& e, EGesture gesture);
    // The view hears the mouse over the root and every component within it; null: over none.
    void Listen(juce::Component* root);
    // The root the view listens to, which it leaves again when it goes.
    juce::Component::SafePointer<juce::Component> mListenedRoot;
};

} // namespace WrapperLib

} // namespace Orvessa
