#pragma once
// The editor view the host embeds: it holds the root component, which it places in the host's
// window, and hands the view's notifications to the controller. The host owns the view; the
// view holds a reference to its controller.

#include "public.sdk/source/vst/vsteditcontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Orvessa::WrapperLib {

class BaseController;
class JucedUIBuilder;
class JucedViewComp;

class JucedBaseView : public Steinberg::Vst::EditorView
{
public:
    JucedBaseView(BaseController& controller, const Steinberg::ViewRect& rect, JucedUIBuilder* builder,
                  JucedViewComp* root, bool loaded);
    ~JucedBaseView() override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    // With a native parent window the root component is placed in it; the controller hears of it
    // either way.
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;

    BaseController& GetController() const;
    JucedUIBuilder* GetUIBuilder() const { return mBuilder; }
    void SetUIBuilder(JucedUIBuilder* builder) { mBuilder = builder; }
    JucedViewComp* GetRootComponent() const { return mRoot; }
    // A new root takes the old one's place in the host's window.
    void SetRootComponent(JucedViewComp* root);
    bool IsLoaded() const { return mLoaded; }
    bool IsAttachedToParent() const { return systemWindow != nullptr; }

    // The view's rebuild of the whole editor; the controller's GUI load's result.
    bool RebuildGui();
    // The view's key handling: Escape is told to the description, everything else goes to the
    // root component.
    bool HandleKeyPress(const juce::KeyPress& key);
    // The view and the host's frame follow the root component's size.
    void ResizeTo(int width, int height);

    // Messages for the stand-alone host, kept until one listens.
    void SendStandaloneMessage(int32_t code);
    const std::vector<int32_t>& GetPendingStandaloneMessages() const { return mPendingStandaloneMessages; }

private:
    JucedUIBuilder* mBuilder = nullptr;
    JucedViewComp* mRoot = nullptr;
    bool mLoaded = false;
    std::vector<int32_t> mPendingStandaloneMessages;
};

} // namespace Orvessa::WrapperLib
