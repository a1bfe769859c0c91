#include "duzezeroduzoze/src/graphics/DrawableImage.h"

#include "duzezeroduzoze/src/OrvessaImageManager.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

namespace Orvessa::DuzeZeroduzOze {

void DrawableImage::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                                  const std::string& prefix, bool readBounds)
{
    ODrawable::SetAttributes(node, style, shared, prefix, readBounds);
    if (XMLUtils::FindAttribute("bg-image", node, style) == nullptr)
        return;
    const std::string name = XMLUtils::GetStringAttribute(shared, "bg-image", node, style, "");
    std::string key;
    if (name.empty())
        mImageName.clear();
    else if (OrvessaImageManager::GetInstance()->GetImage(name, key))
        mImageName = key;
}

void DrawableImage::Draw(juce::Graphics& g)
{
    mBackground.DrawShape(g, BuildFillPath());
    if (!mImageName.empty())
    {
        OrvessaImageManager* images = OrvessaImageManager::GetInstance();
        juce::Image image = images->GetCachedImage(mImageName);
        if (!image.isValid())
        {
            try
            {
                images->ReloadImage(mImageName);
                image = images->GetCachedImage(mImageName);
            }
            catch (const std::exception&)
            {
                // An image that cannot be loaded is not drawn; painting goes on.
            }
        }
        if (image.isValid())
        {
            const juce::Rectangle<float> r = GetEffectiveBounds();
            juce::Graphics::ScopedSaveState state(g);
            if (GetRoundedCorners() != None && GetCornerSize() > 0.0f)
                g.reduceClipRegion(GetShapePath().ToPath());
            g.drawImage(image, r, juce::RectanglePlacement::stretchToFit, false);
        }
    }
    DrawStrokePart(g);
    DrawTextPart(g);
    mForeground.DrawShape(g, BuildFillPath());
}

} // namespace Orvessa::DuzeZeroduzOze
