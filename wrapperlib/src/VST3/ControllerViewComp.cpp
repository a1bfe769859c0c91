#include "wrapperlib/src/VST3/ControllerViewComp.h"

#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/ControllerEditorView.h"
#include "wrapperlib/src/VST3/ControllerUIBuilder.h"
#include "wrapperlib/src/VST3/HostKinds.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"

#include <algorithm>
#include <cmath>

namespace Orvessa::WrapperLib {

using LogText::Log;

namespace {

constexpr float kSmallestFloorHeight = 1150.0f;
// What a title bar takes off a window that sits on no known display.
constexpr int kTitleBarHeight = 22;
// Below the editor, NKS hosts keep a strip of their own.
constexpr int kNksHostStrip = 13;
constexpr int kNksSmallestHeight = 500;

} // namespace

void SizeUpdaterTimer::timerCallback(int timerId)
{
    if (timerId == kDelayTimer)
    {
        stopTimer(kDelayTimer);
        startTimer(kPollTimer, JucedViewComp::kSizeUpdateMs);
        return;
    }
    mOwner.UpdateHeight();
}

JucedViewComp::JucedViewComp(const std::string& name) : SmartComponent(name)
{
    RegisterRootSignals();
    RegisterRootSlots();
}

JucedViewComp::~JucedViewComp()
{
    mSizeUpdater.reset();
    // No description connection may reach the root while its members go.
    EndIncomingConnections();
}

void JucedViewComp::RegisterRootSignals()
{
    SignalsOfRoot& s = mRootSignals;
    RegisterSignal("CurrentGuiNotActivated", &s.currentGuiNotActivated);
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

void JucedViewComp::RegisterRootSlots()
{
    // Every slot acts through the view the root is attached to, and does nothing without one.
    RegisterSlot<void()>("OpenAudioSettings", [this] {
        if (mView != nullptr)
            mView->RequestAudioSettings();
    });
    RegisterSlot<void()>("OpenAbout", [this] {
        if (mView != nullptr)
            mView->OpenAbout();
    });
    RegisterSlot<void()>("OptimizeSize", [this] {
        if (mView == nullptr)
            return;
        mApplyHeight = true;
        UpdateHeight();
    });
    // The mapping of macros to parameters has no manager yet: automapping has nothing to load.
    RegisterSlot<void()>("Automap", [] {});
    RegisterSlot<void()>("FocusSearchBar", [this] {
        if (mView != nullptr)
            mView->keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 'f'));
    });
    RegisterSlot<void()>("ZoomIn", [this] {
        if (JucedUIBuilder* builder = mView != nullptr ? mView->GetUIBuilder() : nullptr)
            builder->ZoomIn();
    });
    RegisterSlot<void()>("ZoomOut", [this] {
        if (JucedUIBuilder* builder = mView != nullptr ? mView->GetUIBuilder() : nullptr)
            builder->ZoomOut();
    });
}

void JucedViewComp::SetBaseView(JucedBaseView* view)
{
    mView = view;
    if (view == nullptr)
    {
        mSizeUpdater.reset();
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
    mSizeUpdater = std::make_unique<SizeUpdaterTimer>(*this);
    if (InNksHost())
        mSizeUpdater->startTimer(SizeUpdaterTimer::kDelayTimer, kNksHostSizeUpdateMs);
    else
        mSizeUpdater->startTimer(SizeUpdaterTimer::kPollTimer, kSizeUpdateMs);
    mRootSignals.baseViewLoaded();
}

int JucedViewComp::GetSizeUpdateInterval() const
{
    if (mSizeUpdater == nullptr)
        return 0;
    for (int id : { SizeUpdaterTimer::kPollTimer, SizeUpdaterTimer::kDelayTimer })
        if (mSizeUpdater->isTimerRunning(id))
            return mSizeUpdater->getTimerInterval(id);
    return 0;
}

void JucedViewComp::SetCurrentGuiVariation(const std::string& instrumentName)
{
    mRootSignals.currentGuiVariation(instrumentName.empty() ? std::string()
                                                            : "images/instrument_splash/" + instrumentName + ".jpg");
}

bool JucedViewComp::InNksHost() const
{
    return mView != nullptr && mView->GetUIBuilder() != nullptr && mView->GetUIBuilder()->mNksHost;
}

const juce::Displays::Display* JucedViewComp::DisplayUnderRoot() const
{
    const juce::Point<int> corner = localPointToGlobal(juce::Point<int>());
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        if (display.totalArea.contains(corner))
            return &display;
    return nullptr;
}

int JucedViewComp::GetMaxHeightOnScreen() const
{
    int floor = static_cast<int>(kSmallestFloorHeight * GetScale());
    if (mView == nullptr || !mView->isVisible())
    {
        const int below = SmartComponent::GetMaxHeightOnScreen();
        return std::max(floor, below == INT_MAX ? below : below - kTitleBarHeight);
    }
    const juce::Displays::Display* display = DisplayUnderRoot();
    if (display == nullptr)
        return kNoHeightLimit;
    int available = GetHostKind(mView->GetController().GetHostName()) == kHostLogic
                        ? display->userArea.getHeight()
                        : display->userArea.getBottom() - mView->getScreenY();
    if (InNksHost())
    {
        floor = 0;
        available -= kNksHostStrip;
    }
    return std::max(floor, available);
}

void JucedViewComp::UpdateHeight()
{
    if (mView != nullptr && InNksHost())
    {
        if (mView->GetController().GetNKSHostNotifier().TakeViewModeChanged())
            repaint();
        const int available = std::max(GetMaxHeightOnScreen(), kNksSmallestHeight);
        const int limited = std::min(mRequestedHeight, available);
        if (limited != mLastAvailableHeight)
            SmartComponent::SetSize(getWidth(), limited);
        if (mLastAvailableHeight != available)
        {
            mLastAvailableHeight = available;
            repaint();
        }
    }
    if (mView != nullptr)
        if (const juce::Displays::Display* display = DisplayUnderRoot(); display != nullptr && display->scale != mLastDisplayScale)
        {
            mLastDisplayScale = static_cast<float>(display->scale);
            mView->LayoutChildrenRecursive();
        }
    const int fit = std::min(GetMaxHeightOnScreen(), mRequestedHeight);
    if ((fit > getHeight()) != mCanOptimize)
    {
        mCanOptimize = fit > getHeight();
        mRootSignals.canOptimizeSize(mCanOptimize ? 1 : 0);
    }
    if (mApplyHeight)
    {
        SmartComponent::SetSize(getWidth(), fit);
        mApplyHeight = false;
    }
    if (mRepaintAfterResize)
        repaint();
}

void JucedViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    SmartComponent::SetSize(width, height);
}

void JucedViewComp::InitOpenGL()
{
    mLastDisplayScale = 0.0f;
}

void JucedViewComp::ResizeBaseView()
{
    if (mView == nullptr)
        return;
    mView->SetResizingFromContent(true);
    mView->setBounds(0, 0, getWidth(), getHeight());
    mView->SetResizingFromContent(false);
}

void JucedViewComp::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mDesignedWidth == 0.0f)
        mDesignedWidth = static_cast<float>(getWidth());
    ResizeBaseView();
    if (mSizeUpdater == nullptr)
        return;
    // Every layout holds the height polling back by a second.
    if (InNksHost() && mSizeUpdater->isTimerRunning(SizeUpdaterTimer::kPollTimer))
        mSizeUpdater->stopTimer(SizeUpdaterTimer::kPollTimer);
    mSizeUpdater->startTimer(SizeUpdaterTimer::kDelayTimer, kNksHostSizeUpdateMs);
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
