#include "wrapperlib/src/VST3/ControllerEditorView.h"

#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include "pluginterfaces/gui/iplugview.h"

#include <cstring>

namespace Orvessa::WrapperLib {

JucedBaseView::JucedBaseView(BaseController& controller, const Steinberg::ViewRect& rect, JucedUIBuilder* builder,
                             JucedViewComp* root, bool loaded)
    : EditorView(&controller, const_cast<Steinberg::ViewRect*>(&rect))
    , mBuilder(builder)
    , mRoot(root)
    , mLoaded(loaded)
{
}

JucedBaseView::~JucedBaseView()
{
    if (mRoot != nullptr && mRoot->isOnDesktop())
        mRoot->removeFromDesktop();
}

BaseController& JucedBaseView::GetController() const
{
    return *static_cast<BaseController*>(controller);
}

Steinberg::tresult PLUGIN_API JucedBaseView::isPlatformTypeSupported(Steinberg::FIDString type)
{
    return type != nullptr && std::strcmp(type, Steinberg::kPlatformTypeX11EmbedWindowID) == 0 ? Steinberg::kResultTrue
                                                                                                 : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API JucedBaseView::attached(void* parent, Steinberg::FIDString type)
{
    if (parent != nullptr && isPlatformTypeSupported(type) != Steinberg::kResultTrue)
        return Steinberg::kResultFalse;
    if (parent != nullptr && mRoot != nullptr)
    {
        mRoot->setVisible(true);
        mRoot->addToDesktop(0, parent);
    }
    return EditorView::attached(parent, type);
}

Steinberg::tresult PLUGIN_API JucedBaseView::removed()
{
    if (mRoot != nullptr && mRoot->isOnDesktop())
        mRoot->removeFromDesktop();
    return EditorView::removed();
}

void JucedBaseView::SetRootComponent(JucedViewComp* root)
{
    mRoot = root;
    if (root != nullptr && systemWindow != nullptr && !root->isOnDesktop())
    {
        root->setVisible(true);
        root->addToDesktop(0, systemWindow);
    }
}

bool JucedBaseView::RebuildGui()
{
    return GetController().RebuildGuiOfView(*this);
}

bool JucedBaseView::HandleKeyPress(const juce::KeyPress& key)
{
    if (key == juce::KeyPress(juce::KeyPress::escapeKey))
    {
        if (mRoot != nullptr)
            mRoot->GetRootSignals().keyPressedEchap();
        return true;
    }
    return mRoot != nullptr && mRoot->keyPressed(key);
}

void JucedBaseView::ResizeTo(int width, int height)
{
    Steinberg::ViewRect wanted(0, 0, width, height);
    if (plugFrame != nullptr)
        plugFrame->resizeView(this, &wanted);
    onSize(&wanted);
}

void JucedBaseView::SendStandaloneMessage(int32_t code)
{
    // No stand-alone host listens yet: the request waits for one.
    mPendingStandaloneMessages.push_back(code);
}

} // namespace Orvessa::WrapperLib
