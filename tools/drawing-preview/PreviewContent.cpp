#include "tools/drawing-preview/PreviewContent.h"

#include "basictools/CException.h"
#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/OLookAndFeel.h"

namespace Orvessa::DrawingPreview {

using namespace DuzeZeroduzOze;

void SeparatorStrip::paint(juce::Graphics& g)
{
    getLookAndFeel().drawPopupMenuItem(g, getLocalBounds(), true, true, false, false, false, {}, {}, nullptr, nullptr);
}

PreviewContent::PreviewContent(const std::string& descriptionPath)
{
    setLookAndFeel(OLookAndFeel::GetInstance());
    XmlDocument document;
    std::string text;
    const XmlNode* root = LoadXmlDocumentRoot(descriptionPath, &document, text, true);
    if (root == nullptr)
        ORV_THROW("The drawing preview's description " + descriptionPath + " holds no rootnode");
    addAndMakeVisible(mBoard);
    for (const XmlNode* element = root->first_node("panel"); element != nullptr; element = element->next_sibling("panel"))
    {
        mPanels.push_back(std::make_unique<DescribedPanel>(element, mShared, &mContext));
        mBoard.addAndMakeVisible(*mPanels.back());
    }
    for (int i = 1; i <= 4; ++i)
        mCombo.addItem("Choice " + juce::String(i), i);
    mCombo.setSelectedId(1, juce::dontSendNotification);
    addAndMakeVisible(mCombo);
    addAndMakeVisible(mSeparator);
    mBubbleTarget.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(mBubbleTarget);
    addChildComponent(mBubble);
    setSize(kWidth, kHeight);
}

PreviewContent::~PreviewContent()
{
    setLookAndFeel(nullptr);
}

void PreviewContent::resized()
{
    mBoard.setBounds(0, 0, 392, kHeight);
    mCombo.setBounds(400, 24, 176, 24);
    mSeparator.setBounds(392, 80, 200, 10);
    mBubbleTarget.setBounds(420, 176, 140, 24);
}

void PreviewContent::ShowBubble(int milliseconds)
{
    mBubble.showAt(&mBubbleTarget, juce::AttributedString("In the product's look"), milliseconds, false, false);
}

DescribedPanel* PreviewContent::FindPanel(const juce::String& name) const
{
    for (const auto& panel : mPanels)
        if (panel->getName() == name)
            return panel.get();
    return nullptr;
}

} // namespace Orvessa::DrawingPreview
