// Opens the drawing preview: panels drawn from resources/gui/drawing-preview.xml in the editor's
// look-and-feel, beside a combo box (click it for its menu), a menu separator and a bubble
// (click its label). Runs on any display; on one of scale 2 everything is drawn twice as large.

#include "basictools/resources/Resources.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "tools/drawing-preview/PreviewContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace {

using namespace Orvessa;

class BubbleOnClick : public juce::MouseListener
{
public:
    explicit BubbleOnClick(DrawingPreview::PreviewContent& content) : mContent(content) {}
    void mouseUp(const juce::MouseEvent&) override { mContent.ShowBubble(3000); }

private:
    DrawingPreview::PreviewContent& mContent;
};

class PreviewWindow : public juce::DocumentWindow
{
public:
    PreviewWindow()
        : juce::DocumentWindow("Tarsyn drawing preview", juce::Colours::black, juce::DocumentWindow::closeButton)
    {
        Resources::GetInstance()->AddNewResourcesPath(std::string(TARSYN_GUI_RESOURCES_DIR) + "/");
        auto* content = new DrawingPreview::PreviewContent(TARSYN_PREVIEW_DESCRIPTION);
        mBubbleOnClick = std::make_unique<BubbleOnClick>(*content);
        content->mBubbleTarget.addMouseListener(mBubbleOnClick.get(), false);
        setUsingNativeTitleBar(true);
        setContentOwned(content, true);
        mTooltips.setLookAndFeel(DuzeZeroduzOze::OLookAndFeel::GetInstance());
        content->mCombo.setTooltip("A stock combo box in the editor's look");
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }
    ~PreviewWindow() override { mTooltips.setLookAndFeel(nullptr); }
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }

private:
    std::unique_ptr<BubbleOnClick> mBubbleOnClick;
    juce::TooltipWindow mTooltips { nullptr, 500 };
};

class PreviewApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "tarsyn-drawing-preview"; }
    const juce::String getApplicationVersion() override { return "4.0.0"; }
    void initialise(const juce::String&) override { mWindow = std::make_unique<PreviewWindow>(); }
    void shutdown() override
    {
        mWindow.reset();
        DuzeZeroduzOze::OLookAndFeel::DestroyInstance();
        DuzeZeroduzOze::OrvessaImageManager::DestroyInstance();
        DuzeZeroduzOze::OFont::DestroyInstance();
        DuzeZeroduzOze::OColour::DestroyInstance();
    }

private:
    std::unique_ptr<PreviewWindow> mWindow;
};

} // namespace

START_JUCE_APPLICATION(PreviewApplication)
