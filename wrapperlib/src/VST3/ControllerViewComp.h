#pragma once
// The editor's root component: the component the editor description calls "JUCED_VIEW_COMP".
// Its signals tell the description when the editor, a part's editor or the view changed state;
// its slots let the description's buttons act on the editor as a whole. It also fits the editor's
// height to the screen and tells the description whether a taller editor would fit.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Orvessa::WrapperLib {

class JucedBaseView;
class JucedViewComp;

// Timer 0 polls the root's height; timer 1 holds the polling back for a second.
class SizeUpdaterTimer : public juce::MultiTimer
{
public:
    static constexpr int kPollTimer = 0;
    static constexpr int kDelayTimer = 1;
    explicit SizeUpdaterTimer(JucedViewComp& owner) : mOwner(owner) {}
    void timerCallback(int timerId) override;

private:
    JucedViewComp& mOwner;
};

class JucedViewComp : public DuzeZeroduzOze::DeclarativeUI::SmartComponent
{
public:
    static constexpr const char* kName = "JUCED_VIEW_COMP";
    static constexpr int kSizeUpdateMs = 100;
    static constexpr int kNksHostSizeUpdateMs = 1000;
    static constexpr int kNoHeightLimit = INT32_MAX;

    // The signals in the order they are registered.
    struct SignalsOfRoot
    {
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> currentGuiNotActivated;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(const std::string&)> currentGuiVariation;
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> currentGuiBuildInvalid;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(int)> currentSlotEdited;
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> slotLoaded;
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> keyPressedEchap;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(int)> setAudioSettingsEnabled;
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> guiLoaded;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(int)> canOptimizeSize;
        DuzeZeroduzOze::DeclarativeUI::Signal<void()> baseViewLoaded;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(int)> upOrDownArrowKeyPressed;
        DuzeZeroduzOze::DeclarativeUI::Signal<void(int)> leftOrRightArrowKeyPressed;
    };

    // Registers the signals, then the slots.
    explicit JucedViewComp(const std::string& name = kName);
    ~JucedViewComp() override;

    SignalsOfRoot& GetRootSignals() { return mRootSignals; }

    // Attaching shows the view's builder error, starts the size updates and emits
    // "BaseViewLoaded"; null detaches and stops them.
    void SetBaseView(JucedBaseView* view);
    JucedBaseView* GetView() const { return mView; }
    // The text shown to the user when the view's builder failed; empty when none was.
    const std::string& GetShownError() const { return mShownError; }
    SizeUpdaterTimer* GetSizeUpdater() const { return mSizeUpdater.get(); }
    // The running size timer's period (the delay's while it holds polling back); 0 without one.
    int GetSizeUpdateInterval() const;

    // "images/instrument_splash/<name>.jpg", or the empty text to clear it.
    void SetCurrentGuiVariation(const std::string& instrumentName);
    // Fits the height to the screen and tells whether a taller editor would fit.
    void UpdateHeight();
    // The height the editor may take on its display from where the view sits.
    int GetMaxHeightOnScreen() const override;
    // Gives the base view the root's size, which pushes it to the host.
    virtual void ResizeBaseView();
    // The view's OpenGL set-up: the next height update sees the display's scale afresh.
    virtual void InitOpenGL();
    virtual void ReleaseOpenGLContext() {}
    void LayoutChildren() override;
    // The height last asked for, before the screen limits it.
    void SetSize(int width, int height) override;
    int GetRequestedHeight() const { return mRequestedHeight; }
    void SetApplyHeight(bool apply) { mApplyHeight = apply; }
    void SetRepaintAfterResize(bool repaint) { mRepaintAfterResize = repaint; }
    // Whether each instrument slot's editor has been built; kept by the controller.
    std::map<int32_t, bool>& GetSlotGuiBuilt() { return mSlotGuiBuilt; }

    bool keyPressed(const juce::KeyPress& key) override;

private:
    // The base view's builder is in NKS-host mode.
    bool InNksHost() const;
    // The display holding the root's top-left corner; null for none.
    const juce::Displays::Display* DisplayUnderRoot() const;
    void RegisterRootSignals();
    void RegisterRootSlots();

    std::unique_ptr<SizeUpdaterTimer> mSizeUpdater;
    std::map<int32_t, bool> mSlotGuiBuilt;
    SignalsOfRoot mRootSignals;
    int32_t mLastAvailableHeight = kNoHeightLimit;
    float mLastDisplayScale = 0.0f;
    bool mApplyHeight = false;
    bool mCanOptimize = false;
    bool mRepaintAfterResize = false;
    JucedBaseView* mView = nullptr;
    std::string mShownError;
    float mDesignedWidth = 0.0f;
    int32_t mRequestedHeight = 0;
};

} // namespace Orvessa::WrapperLib
