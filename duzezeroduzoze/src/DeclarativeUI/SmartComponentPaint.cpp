// How a component puts itself on screen: its drawables and the background image of its state,
// its effects, highlight and frozen picture in software, and its OpenGL pass on the render thread.

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"
#include "duzezeroduzoze/src/OrvessaImageManager.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

using namespace juce::gl;

namespace {

SmartComponent* SmartParent(const juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            return smart;
    return nullptr;
}

// The corner clip a rounded drawable asks of images drawn inside it.
bool HasRoundedCorners(const ODrawable& d)
{
    const OrvessaContext* context = d.FindContext();
    const float scale = context != nullptr ? context->mRenderingScale : 1.0f;
    return d.GetRoundedCorners() != ODrawable::None && d.GetCornerSize() * scale > 0.0f;
}

// Saves the state and leaves the region (fractions of the size) out of the clip; false, saving
// nothing, without a region.
bool ExcludeRegion(juce::Graphics& g, const juce::Component& c, const juce::Rectangle<float>& region)
{
    if (region.getWidth() <= 0 || region.getHeight() <= 0)
        return false;
    g.saveState();
    const float w = static_cast<float>(c.getWidth()), h = static_cast<float>(c.getHeight());
    g.excludeClipRegion({ static_cast<int>(w * region.getX()), static_cast<int>(h * region.getY()),
                          static_cast<int>(w * region.getWidth()), static_cast<int>(h * region.getHeight()) });
    return true;
}

void EnableOpenGLBlending()
{
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
}

} // namespace

// ---- Software painting --------------------------------------------------------------------------

std::string SmartComponent::GetCurrentBackgroundImageName() const
{
    const auto present = [this](const char* name) { return mImageAttributes.count(name) != 0; };
    if (IsDisabled() && present(kDisableBgImage))
        return kDisableBgImage;
    if (IsHovered() && present(kBgImageHover))
        return kBgImageHover;
    return kBgImage;
}

void SmartComponent::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> paintBounds = GetPaintBounds() - getPosition();
    const bool excluding = ExcludeRegion(g, *this, mExcludedRegion);
    if (const SmartComponent* parent = SmartParent(*this))
        mAncestorFrozen = parent->IsDrawnFromFrozenImage();
    if (mFrozen)
    {
        if (mFrozenImage.isValid())
            g.drawImage(mFrozenImage, getLocalBounds().toFloat());
    }
    else if (!mAncestorFrozen)
    {
        mFrozenImage = {};
        if (mEffects != nullptr)
            mEffects->RenderLayer(g, IComponentFX::Layer::BelowComponent, paintBounds);
        PrepareForPaint();
        PaintComponent(g);
        if (mEffects != nullptr)
            mEffects->RenderLayer(g, IComponentFX::Layer::AboveComponent, paintBounds);
    }
    if (excluding)
        g.restoreState();
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    if (mFrozen)
        return;
    const bool excluding = ExcludeRegion(g, *this, mExcludedRegion);
    if (!mAncestorFrozen)
        PaintHighlight(g);
    if (excluding)
        g.restoreState();
    if (mEffects != nullptr && !mAncestorFrozen)
        mEffects->RenderLayer(g, IComponentFX::Layer::AboveChildren, GetPaintBounds() - getPosition());
}

void SmartComponent::PaintComponent(juce::Graphics& g)
{
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    if (mOverrideImage.isValid())
    {
        g.drawImage(mOverrideImage, { 0.0f, 0.0f, w, h });
        return;
    }
    ODrawable& d = *GetCurrentDrawable();
    d.GetBackground().DrawShape(g, d.BuildFillPath());

    const float mx = mBgImageMarginX * GetScale(), my = mBgImageMarginY * GetScale();
    const juce::Rectangle<float> area(2 * mx, 2 * my, std::max(0.0f, w - 4 * mx), std::max(0.0f, h - 4 * my));
    const std::string name = GetCurrentBackgroundImageName();
    const std::string path = GetImageAttributeValue(name);
    const bool rounded = HasRoundedCorners(d);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0)
    {
        if (juce::Drawable* drawable = OrvessaImageManager::GetInstance()->GetDrawable(path))
        {
            // The drawing's black stands for the text colour while it is drawn.
            const juce::Colour c = d.GetTextColour();
            g.setColour(c);
            drawable->replaceColour(juce::Colours::black, c);
            drawable->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
            drawable->replaceColour(c, juce::Colours::black);
        }
    }
    else if (const juce::Image image = GetImageAttribute(name); image.isValid())
    {
        const bool clip = mBgImageCorners && rounded;
        if (clip)
        {
            g.saveState();
            g.reduceClipRegion(d.BuildFillPath().ToPath());
        }
        g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
        if (clip)
            g.restoreState();
    }

    if (mNoise)
    {
        if (const juce::Image noise = GetImageAttribute("bg-noise-texture"); noise.isValid())
        {
            juce::Graphics::ScopedSaveState state(g);
            if (rounded)
                g.reduceClipRegion(d.BuildFillPath().ToPath());
            g.setTiledImageFill(noise, 0, 0, mNoiseAlpha);
            g.fillRect(0.0f, 0.0f, w, h);
        }
    }

    d.DrawStrokePart(g);
    d.DrawTextPart(g);
    for (const auto& extra : mExtraDrawables)
        extra->Draw(g);
    d.GetForeground().DrawShape(g, d.BuildFillPath());
}

void SmartComponent::PaintStateOverlay(juce::Graphics& g)
{
    if (IsDisabled() && mDisabledOverlayColour.getARGB() != kNoColour)
    {
        g.setColour(mDisabledOverlayColour);
        g.fillPath(BuildFillPath().ToPath());
    }
}

void SmartComponent::PaintHighlight(juce::Graphics& g)
{
    if (!mHighlight && !mContrastOutline)
        return;
    const juce::Path outline = BuildFillPath().ToPath();
    if (mHighlight)
    {
        g.setColour(juce::Colour(0x33FF0000u));
        g.fillPath(outline);
        g.setColour(juce::Colour(0xFFFF0000u));
        g.strokePath(outline, juce::PathStrokeType(3.0f));
    }
    if (mContrastOutline)
    {
        const juce::Colour b = GetBackground().GetColour();
        juce::Colour outlineColour(0xFFFFFF00u);
        if (b.getAlpha() != 0)
        {
            const double r = b.getRed(), gr = b.getGreen(), bl = b.getBlue();
            const double brightness = std::sqrt(0.241 * r * r + 0.691 * gr * gr + 0.068 * bl * bl) / 255.0;
            outlineColour = juce::Colour(brightness >= 0.5 ? 0xFF000000u : 0xFFFFFFFFu);
        }
        g.setColour(outlineColour);
        g.strokePath(outline, juce::PathStrokeType(3.0f));
    }
}

std::optional<juce::Path> SmartComponent::GetChildClipPath() const
{
    if (!mClipChildren)
        return std::nullopt;
    return (mClipInsideBorders ? GetCurrentInnerShape() : GetCurrentShape()).ToPath();
}

void SmartComponent::SetFrozen(bool frozen)
{
    mFrozen = frozen;
    mRefreshRequested = frozen;
}

void SmartComponent::RefreshFrozenImages()
{
    if (mFrozen && mRefreshRequested)
    {
        mFrozen = false;
        mFrozenImage = RenderToImage();
        mFrozen = true;
        mRefreshRequested = false;
        return;
    }
    for (auto* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
            smart->RefreshFrozenImages();
}

void SmartComponent::SetOverrideImage(const juce::Image& image, bool /*clearCache*/)
{
    mOverrideImage = image;
}

// ---- Images ---------------------------------------------------------------------------------------

juce::Image SmartComponent::GetImageAttribute(const std::string& name) const
{
    const std::string path = GetImageAttributeValue(name);
    if (path.empty() || path == kNoImage)
        return {};
    auto* images = OrvessaImageManager::GetInstance();
    juce::Image image = images->GetCachedImage(path);
    if (!image.isValid())
    {
        images->ReloadImage(path);
        image = images->GetCachedImage(path);
    }
    return image;
}

bool SmartComponent::GetStripFrameSize(const std::string& name, int frame, int& width, int& height) const
{
    const std::string path = GetImageAttributeValue(name);
    if (path.empty() || path == kNoImage)
        return false;
    const auto size = OrvessaImageManager::GetInstance()->GetImageSize(path, frame);
    if (!size.has_value())
        return false;
    width = size->first;
    height = size->second;
    return true;
}

juce::Image SmartComponent::GetStripFrameImage(const std::string& name, int frame) const
{
    const std::string path = GetImageAttributeValue(name);
    if (path.empty() || path == kNoImage)
        return {};
    return OrvessaImageManager::GetInstance()->GetImageFromStrip(path, frame);
}

std::string SmartComponent::GetBackgroundImagePath() const
{
    return GetImageAttributeValue(kBgImage);
}

// ---- Render context ---------------------------------------------------------------------------------

void SmartComponent::SetRenderContext(OrvessaContext* context)
{
    SetContext(context);
}

void SmartComponent::AttachToParentRenderContext()
{
    const SmartComponent* parent = SmartParent(*this);
    if (parent == nullptr)
        return;
    SetRenderContext(parent->FindContext());
    MarkOpenGLDirty();
}

void SmartComponent::MarkOpenGLDirty()
{
    if (OrvessaContext* context = mContext)
        context->mOffscreen = context->mOffscreen || IsOpenGLRendered();
}

bool SmartComponent::IsOpenGLRenderedRecursive() const
{
    if (IsOpenGLRendered())
        return true;
    return std::any_of(mChildren.begin(), mChildren.end(), [](const ChildEntry& entry) {
        return entry.child->isVisible() && entry.child->IsOpenGLRenderedRecursive();
    });
}

bool SmartComponent::HitTestChildren() const
{
    if (IsOpenGLRendered())
        return true;
    return std::any_of(mChildren.begin(), mChildren.end(), [](const ChildEntry& entry) {
        return entry.child->isVisible() && entry.child->HitTestChildren();
    });
}

void SmartComponent::OpenGLContextCreated()
{
    for (auto* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (auto* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->OpenGLContextClosing();
}

void SmartComponent::TriggerOpenGLRepaint()
{
    const OrvessaContext* context = FindContext();
    if (context == nullptr || context->mOpenGLContext == nullptr || !isShowing())
        return;
    if (context->mOpenGLContext->isAttached() && context->mOpenGLContext->isActive())
        context->mOpenGLContext->triggerRepaint();
}

// ---- OpenGL pass ------------------------------------------------------------------------------------

void SmartComponent::RenderOpenGL(juce::Point<int> origin)
{
    if (const SmartComponent* parent = SmartParent(*this))
        mAncestorFrozen = parent->IsDrawnFromFrozenImage();
    OrvessaContext* context = mContext;
    if (mFrozen || mAncestorFrozen || context == nullptr)
        return;
    if (IsOpenGLRendered())
        RenderOpenGLWithinParentContext();

    const auto smartChildren = [this](auto&& each) {
        for (auto* child : getChildren())
            if (auto* smart = dynamic_cast<SmartComponent*>(child); smart != nullptr && smart->isVisible())
                each(*smart);
    };
    if (context->mOwner == nullptr)
    {
        smartChildren([&](SmartComponent& c) { c.RenderOpenGL(origin + c.getPosition()); });
        return;
    }
    const int ownerHeight = context->mOwner->getHeight();
    smartChildren([&](SmartComponent& c) {
        const auto mapped = c.getBoundsInParent().toFloat().transformedBy(context->mTransform);
        const juce::Rectangle<int> box(juce::roundToInt(mapped.getX()), juce::roundToInt(mapped.getY()),
                                       juce::roundToInt(mapped.getWidth()), juce::roundToInt(mapped.getHeight()));
        const juce::Point<int> childOrigin = origin + box.getPosition();
        context->AddDirtyRegion({ childOrigin.x, ownerHeight - (childOrigin.y + box.getHeight()), box.getWidth(),
                                  box.getHeight() });

        const juce::AffineTransform t = c.getTransform();
        const bool transformed = !t.isIdentity();
        const bool rotated = c.mRotate != 0.0f;
        juce::AffineTransform combined;
        if (transformed)
        {
            combined = rotated ? t : t.withAbsoluteTranslation(0.0f, 0.0f);
            context->mTransform = combined.followedBy(context->mTransform);
            if (rotated)
            {
                const float hw = static_cast<float>(box.getWidth()) / 2, hh = static_cast<float>(box.getHeight()) / 2;
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glTranslatef(hw, hh, 0.0f);
                glRotatef(-c.mRotate, 0.0f, 0.0f, 1.0f);
                glTranslatef(t.getTranslationX() - hw, t.getTranslationY() - hh, 0.0f);
            }
        }

        const juce::Rectangle<int>& clip = context->mScissorStack.back();
        if (clip.getWidth() > 0 && clip.getHeight() > 0)
        {
            if (c.IsOpenGLRendered())
            {
                context->RestoreScissorAndViewport();
                glEnable(GL_LINE_SMOOTH);
                glMatrixMode(GL_PROJECTION);
                EnableOpenGLBlending();
                glLoadIdentity();
            }
            c.RenderOpenGL(childOrigin);
        }

        if (transformed)
        {
            if (rotated)
            {
                glMatrixMode(GL_MODELVIEW);
                glPopMatrix();
            }
            if (combined.getDeterminant() != 0.0f)
                context->mTransform = combined.inverted().followedBy(context->mTransform);
        }
        context->mViewportStack.pop_back();
        context->mScissorStack.pop_back();
        if (c.IsOpenGLRendered())
            context->RestoreScissorAndViewport();
    });

    if (mOpenGLOverlayColour.getAlpha() != 0)
    {
        context->RestoreScissorAndViewport();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
        EnableOpenGLBlending();
        glColor4f(mOpenGLOverlayColour.getFloatRed(), mOpenGLOverlayColour.getFloatGreen(),
                  mOpenGLOverlayColour.getFloatBlue(), mOpenGLOverlayColour.getFloatAlpha());
        glRectf(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        glPopMatrix();
    }
}

// ---- Snapshot -----------------------------------------------------------------------------------------

juce::Image SmartComponent::RenderToImage()
{
    const juce::Point<int> onScreen = localPointToGlobal(juce::Point<int>());
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(onScreen, false);
    if (display == nullptr)
        return {};
    const float scale = static_cast<float>(display->scale);
    const juce::Image snapshot = createComponentSnapshot(getLocalBounds(), true, scale);
    juce::Image result(juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g(result);

    OrvessaContext* context = FindContext();
    juce::OpenGLContext* gl = context != nullptr ? context->mOpenGLContext : nullptr;
    const bool withOpenGL = gl != nullptr && context->mOffscreen && IsOpenGLRenderedRecursive() && gl->isAttached();
    if (!g.isClipEmpty())
        g.drawImageAt(snapshot, 0, 0);
    if (!withOpenGL || context->mOwner == nullptr)
        return result;

    // The OpenGL layer is drawn on the render thread, which owns the context.
    const int ownerHeight = context->mOwner->getHeight();
    const int w = getWidth(), h = getHeight();
    gl->executeOnGLThread(
        [&](juce::OpenGLContext&) {
            context->UpdateOffscreenImage();
            context->AddDirtyRegion({ 0, 0, w, h });
            context->RestoreScissorAndViewport();
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            EnableOpenGLBlending();
            if (isVisible())
                RenderOpenGL({ 0, std::max(0, ownerHeight - h) });
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            const juce::Image& offscreen = context->GetOffscreenImage();
            if (offscreen.isValid())
            {
                const juce::Image::BitmapData pixels(offscreen, juce::Image::BitmapData::readWrite);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                for (int row = 0; row < offscreen.getHeight(); ++row)
                    glReadPixels(0, row, offscreen.getWidth(), 1, GL_BGRA, GL_UNSIGNED_BYTE, pixels.getLinePointer(row));
            }
            context->mViewportStack.pop_back();
            context->mScissorStack.pop_back();
        },
        true);
    const juce::Image& offscreen = context->GetOffscreenImage();
    if (offscreen.isValid() && !g.isClipEmpty())
    {
        const juce::Rectangle<int> clip = g.getClipBounds();
        // OpenGL's rows run bottom up.
        g.drawImageTransformed(offscreen.getClippedImage(clip),
                               juce::AffineTransform(1, 0, 0, 0, -1, static_cast<float>(clip.getHeight())));
    }
    return result;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
