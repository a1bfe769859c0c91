#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

namespace Orvessa::WrapperLib {

using LogText::Log;

JucedViewComp::JucedViewComp() : SmartComponent(kName) {}

JucedViewComp::~JucedViewComp()
{
    stopTimer();
    // No description connection may reach the root while its members go.
    EndIncomingConnections();
}

void JucedViewComp::RegisterRootSignals()
{
    SignalsOfRoot& s = mRootSignals;
    RegisterSignal("CurrentGuiVariation", &s.currentGuiVariation);
    RegisterSignal("CurrentGuiBuildInvalid", &s.currentGuiBuildInvalid);
    RegisterSignal("CurrentSlotEdited", &s.currentSlotEdited);
    RegisterSignal("SlotLoaded", &s.slotLoaded);
    RegisterSignal("KeyPressedEchap", &s.keyPressedEchap);
    RegisterSignal("SetAudioSettingsEnabled", &s.setAudioSettingsEnabled);
    RegisterSignal("GuiLoaded", &s.guiLoaded);
    RegisterSignal("CanOptimizeSize", &s.canOptimizeSize);
    RegisterSignal("BaseViewLoaded", &s.baseViewLoaded);
    RegisterSignal("UpOrDownArrowKeyPressed", &s.upOrDownArrowKeyPressed);
    RegisterSignal("LeftOrRightArrowKeyPressed", &s.leftOrRightArrowKeyPressed);
}

void JucedViewComp::AttachToView(JucedBaseView* view)
{
    mView = view;
    if (view == nullptr)
    {
        stopTimer();
        return;
    }
    const JucedUIBuilder* builder = view->GetUIBuilder();
    if (builder != nullptr && !builder->GetErrorText().empty())
    {
        // The message popup of the description is the builder's; until then the text is logged
        // and kept where the editor shows it.
        mShownError = "Error on GUI loading: " + builder->GetErrorText();
        Log("gui", CLog::kError, mShownError);
    }
    startTimer(builder != nullptr && builder->mNksHost ? kNksHostSizeUpdateMs : kSizeUpdateMs);
    mRootSignals.baseViewLoaded();
}

void JucedViewComp::SetSplash(const std::string& instrumentName)
{
    mRootSignals.currentGuiVariation(instrumentName.empty() ? std::string()
                                                            : "images/instrument_splash/" + instrumentName + ".jpg");
}

void JucedViewComp::RequestSizeOptimisation()
{
    mSizeOptimisationRequested = true;
    timerCallback();
}

void JucedViewComp::ResizeViewToContent()
{
    if (mView != nullptr)
        mView->ResizeTo(getWidth(), getHeight());
}

void JucedViewComp::UpdateCanOptimizeSize(bool canOptimize)
{
    const int state = canOptimize ? 1 : 0;
    if (state == mCanOptimize)
        return;
    mCanOptimize = state;
    mRootSignals.canOptimizeSize(state);
}

void JucedViewComp::timerCallback()
{
    if (mView == nullptr)
        return;
    Steinberg::ViewRect shown;
    mView->getSize(&shown);
    const bool differs = shown.getWidth() != getWidth() || shown.getHeight() != getHeight();
    if (mSizeOptimisationRequested)
    {
        mSizeOptimisationRequested = false;
        ResizeViewToContent();
        UpdateCanOptimizeSize(false);
        return;
    }
    UpdateCanOptimizeSize(differs);
}

bool JucedViewComp::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        mRootSignals.upOrDownArrowKeyPressed(code == juce::KeyPress::upKey ? 1 : 0);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        mRootSignals.leftOrRightArrowKeyPressed(code == juce::KeyPress::rightKey ? 1 : 0);
        return true;
    }
    return SmartComponent::keyPressed(key);
}

} // namespace Orvessa::WrapperLib
