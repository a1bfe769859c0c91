#pragma once
// The editor's root component: the component the editor description calls "JUCED_VIEW_COMP".
// Its signals tell the description when the editor, a part's editor or the view changed state;
// its slots let the description's buttons act on the editor as a whole.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <string>

namespace Orvessa::WrapperLib {

class JucedBaseView;

class JucedViewComp : public DuzeZeroduzOze::DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    static constexpr const char* kName = "JUCED_VIEW_COMP";
    static constexpr int kSizeUpdateMs = 100;
    static constexpr int kNksHostSizeUpdateMs = 1000;

    // The signals in the order they are registered.
    struct SignalsOfRoot
    {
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

    JucedViewComp();
    ~JucedViewComp() override;

    // Registers every signal of the root under its name.
    void RegisterRootSignals();
    SignalsOfRoot& GetRootSignals() { return mRootSignals; }

    // Attaching shows the view's builder error, starts the size updates and emits
    // "BaseViewLoaded"; null detaches and stops them.
    void AttachToView(JucedBaseView* view);
    JucedBaseView* GetView() const { return mView; }
    // The text shown to the user when the view's builder failed; empty when none was.
    const std::string& GetShownError() const { return mShownError; }
    int GetSizeUpdateInterval() const { return isTimerRunning() ? getTimerInterval() : 0; }

    // "images/instrument_splash/<name>.jpg", or the empty text to clear it.
    void SetSplash(const std::string& instrumentName);
    // "OptimizeSize": the next size update fits the view to the root.
    void RequestSizeOptimisation();
    // Fits the view to the root's own size.
    void ResizeViewToContent();
    // Whether the view could be made larger; "CanOptimizeSize" tells each change.
    void UpdateCanOptimizeSize(bool canOptimize);

    bool keyPressed(const juce::KeyPress& key) override;

private:
    void timerCallback() override;

    SignalsOfRoot mRootSignals;
    JucedBaseView* mView = nullptr;
    std::string mShownError;
    bool mSizeOptimisationRequested = false;
    int mCanOptimize = -1;
};

} // namespace Orvessa::WrapperLib
