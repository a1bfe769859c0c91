#pragma once
// The drawing preview's window content: panels drawn from a small description beside stock JUCE
// controls (a combo box with its popup menu, a menu separator, a bubble and a tooltip), all in
// the editor's look-and-feel.

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"
#include "tools/drawing-preview/DescribedPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>
#include <vector>

namespace Orvessa::DrawingPreview {

// One popup-menu separator item drawn by the look-and-feel over the whole component.
class SeparatorStrip : public juce::Component
{
public:
    void paint(juce::Graphics& g) override;
};

class PreviewContent : public juce::Component
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 240;

    // Reads the panels from the description file; throws CException for a description error.
    explicit PreviewContent(const std::string& descriptionPath);
    ~PreviewContent() override;

    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(PanelBoard::kBackground)); }
    void resized() override;
    // Shows the bubble above its target, for `milliseconds` (0: until hidden).
    void ShowBubble(int milliseconds);

    DescribedPanel* FindPanel(const juce::String& name) const;

    PanelBoard mBoard;
    juce::ComboBox mCombo { "choice" };
    SeparatorStrip mSeparator;
    juce::Label mBubbleTarget { "target", "Bubble" };
    juce::BubbleMessageComponent mBubble;

private:
    DuzeZeroduzOze::DeclarativeUI::OrvessaContext mContext;
    DuzeZeroduzOze::DeclarativeUI::SShared mShared;
    std::vector<std::unique_ptr<DescribedPanel>> mPanels;
};

} // namespace Orvessa::DrawingPreview
