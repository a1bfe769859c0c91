#include "duzezeroduzoze/src/widgets/OpenGLRenderedSmartComponent.h"

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

namespace Orvessa::DuzeZeroduzOze {

using namespace juce::gl;
using DeclarativeUI::OrvessaContext;

namespace {

// Calls `draw` with an identity projection pushed.
template <typename F>
void WithIdentityProjection(F&& draw)
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

} // namespace

// ---- Cached texture ---------------------------------------------------------------------------------

OpenGLRenderedSmartComponent::CachedTexture::CachedTexture(OpenGLRenderedSmartComponent& owner)
    : mOwner(owner)
{
}

// A frame buffer still held here is dropped without GL calls: JUCE deletes its objects only
// with a context current.
OpenGLRenderedSmartComponent::CachedTexture::~CachedTexture()
{
    cancelPendingUpdate();
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidateAll()
{
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mInvalidArea.clear();
        if (mOwner.getWidth() > 0 && mOwner.getHeight() > 0)
            mInvalidArea.add(mOwner.getLocalBounds());
    }
    triggerAsyncUpdate();
    return true;
}

bool OpenGLRenderedSmartComponent::CachedTexture::invalidate(const juce::Rectangle<int>& area)
{
    {
        const std::lock_guard<std::mutex> lock(mLock);
        mInvalidArea.add(area);
    }
    triggerAsyncUpdate();
    return true;
}

void OpenGLRenderedSmartComponent::CachedTexture::releaseResources()
{
    ReleaseFrameBuffer();
}

void OpenGLRenderedSmartComponent::CachedTexture::ReleaseFrameBuffer()
{
    if (mFrameBuffer != nullptr && juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        mFrameBuffer->release();
        mFrameBuffer.reset();
    }
}

juce::RectangleList<int> OpenGLRenderedSmartComponent::CachedTexture::GetInvalidArea() const
{
    const std::lock_guard<std::mutex> lock(mLock);
    return mInvalidArea;
}

juce::Rectangle<int> OpenGLRenderedSmartComponent::CachedTexture::GetFrameBufferSize() const
{
    return mFrameBuffer != nullptr ? juce::Rectangle<int>(mFrameBuffer->getWidth(), mFrameBuffer->getHeight())
                                   : juce::Rectangle<int>();
}

void OpenGLRenderedSmartComponent::CachedTexture::PaintPending()
{
    const OrvessaContext* context = mOwner.FindContext();
    const float s = context != nullptr ? context->mRenderingScale : 1.0f;
    const int w = static_cast<int>(static_cast<float>(mOwner.getWidth()) * s);
    const int h = static_cast<int>(static_cast<float>(mOwner.getHeight()) * s);

    juce::RectangleList<int> invalid;
    juce::Image staging;
    {
        const std::lock_guard<std::mutex> lock(mLock);
        if (w <= 0 || h <= 0)
        {
            // Nothing to draw; the area waits for a size.
            mStaging = {};
            mReadyArea.clear();
            return;
        }
        if (!mStaging.isValid() || mStaging.getWidth() != w || mStaging.getHeight() != h || mStagingScale != s)
        {
            mStaging = juce::Image(juce::Image::ARGB, w, h, true);
            mStagingScale = s;
            mInvalidArea = mOwner.getLocalBounds();
        }
        invalid.swapWith(mInvalidArea);
        staging = mStaging;
    }
    juce::RectangleList<int> pixels;
    for (const juce::Rectangle<int>& r : invalid)
        pixels.add(OrvessaContext::ToSurfacePixels(r, s));
    pixels.clipTo(staging.getBounds());
    if (pixels.isEmpty())
        return;
    // Painted outside the lock: a component may ask for a repaint while it paints.
    const juce::Rectangle<int> box = pixels.getBounds();
    juce::Image layer(juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        juce::Graphics g(layer);
        juce::RectangleList<int> clip(pixels);
        clip.offsetAll(-box.getX(), -box.getY());
        g.reduceClipRegion(clip);
        g.addTransform(juce::AffineTransform::scale(s).translated(static_cast<float>(-box.getX()),
                                                                  static_cast<float>(-box.getY())));
        mOwner.paintEntireComponent(g, false);
    }
    {
        const std::lock_guard<std::mutex> lock(mLock);
        for (const juce::Rectangle<int>& r : pixels)
            staging.clear(r);
        juce::Graphics g(staging);
        g.reduceClipRegion(pixels);
        g.drawImageAt(layer, box.getX(), box.getY());
        mReadyArea.add(pixels);
        mComponentArea = mOwner.getLocalBounds();
    }
    mOwner.TriggerOpenGLRepaint();
}

GLuint OpenGLRenderedSmartComponent::CachedTexture::UpdateTexture(juce::Rectangle<int>& componentArea)
{
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    const std::lock_guard<std::mutex> lock(mLock);
    if (gl == nullptr || !mStaging.isValid())
        return 0;
    const int w = mStaging.getWidth(), h = mStaging.getHeight();
    if (mFrameBuffer == nullptr || mFrameBuffer->getWidth() != w || mFrameBuffer->getHeight() != h)
    {
        if (mFrameBuffer == nullptr)
            mFrameBuffer = std::make_unique<juce::OpenGLFrameBuffer>();
        if (!mFrameBuffer->initialise(*gl, w, h))
            return 0;
        mReadyArea = mStaging.getBounds();
    }
    const juce::Image::BitmapData pixels(mStaging, juce::Image::BitmapData::readOnly);
    glBindTexture(GL_TEXTURE_2D, mFrameBuffer->getTextureID());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
    for (const juce::Rectangle<int>& r : mReadyArea)
    {
        // Texture rows run bottom up.
        for (int row = r.getY(); row < r.getBottom(); ++row)
            glTexSubImage2D(GL_TEXTURE_2D, 0, r.getX(), h - 1 - row, r.getWidth(), 1, GL_BGRA, GL_UNSIGNED_BYTE,
                            pixels.getPixelPointer(r.getX(), row));
        mUploadedPixels += static_cast<int64_t>(r.getWidth()) * r.getHeight();
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    mReadyArea.clear();
    componentArea = mComponentArea;
    return mFrameBuffer->getTextureID();
}

// ---- Component --------------------------------------------------------------------------------------

OpenGLRenderedSmartComponent::OpenGLRenderedSmartComponent(const std::string& name)
    : SmartComponent(name)
{
    mOpenGLRendered = true;
}

OpenGLRenderedSmartComponent::~OpenGLRenderedSmartComponent()
{
    mCachedTexture = nullptr;
    setCachedComponentImage(nullptr);
}

void OpenGLRenderedSmartComponent::RenderOpenGLWithinParentContext()
{
    CachedTexture* cache = mCachedTexture;
    if (cache == nullptr)
        return;
    WithIdentityProjection([this] { RenderBeforeCachedTexture(); });
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    juce::Rectangle<int> area;
    if (const GLuint texture = cache->UpdateTexture(area); texture != 0)
    {
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_BLEND);
        OrvessaContext* context = FindContext();
        if (context != nullptr)
        {
            context->RestoreScissorAndViewport();
            context->UseShaderProgram("common/Texture");
            if (juce::OpenGLShaderProgram* program = context->GetCurrentProgram())
                program->setUniform("texture0", 0);
        }
        // The texture program ignores the colour; the fixed pipeline that stands in for it
        // must not fade the texture away.
        const bool shaded = context != nullptr && context->GetCurrentProgram() != nullptr;
        glColor4f(1.0f, 1.0f, 1.0f, shaded ? 0.0f : 1.0f);
        OpenGLGraphicalUtility::DrawTexturedQuad(texture, area, false, false);
        if (context != nullptr)
            context->UseShaderProgram(OrvessaContext::kDefaultProgram);
    }
    glPopAttrib();
    WithIdentityProjection([this] { RenderAfterCachedTexture(); });
}

void OpenGLRenderedSmartComponent::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    auto cache = std::make_unique<CachedTexture>(*this);
    CachedTexture* raw = cache.get();
    // A different cache installed before is destroyed by JUCE here.
    setCachedComponentImage(cache.release());
    ++mCacheGeneration;
    mCachedTexture = raw;
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        repaint();
}

void OpenGLRenderedSmartComponent::OpenGLContextClosing()
{
    CachedTexture* cache = mCachedTexture.exchange(nullptr);
    if (cache != nullptr)
        cache->ReleaseFrameBuffer();
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        setCachedComponentImage(nullptr);
    }
    else if (cache != nullptr)
    {
        // The component tree belongs to the message thread: the cache, no longer drawn, is
        // removed there unless a new one took its place.
        juce::MessageManager::callAsync(
            [self = juce::Component::SafePointer<OpenGLRenderedSmartComponent>(this), generation = mCacheGeneration.load()] {
                if (self != nullptr && self->mCacheGeneration == generation && self->mCachedTexture == nullptr)
                    self->setCachedComponentImage(nullptr);
            });
    }
    SmartComponent::OpenGLContextClosing();
}

void OpenGLRenderedSmartComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (CachedTexture* cache = mCachedTexture)
        cache->invalidateAll();
}

// ---- Slot view adapter --------------------------------------------------------------------------------

BaseViewOpenGLAdapter::BaseViewOpenGLAdapter(const std::string& name)
    : SmartComponent(name)
{
    mOpenGLRendered = true;
}

void BaseViewOpenGLAdapter::RenderOpenGLWithinParentContext()
{
    if (!mContextAnnounced)
        OpenGLContextCreated();
}

void BaseViewOpenGLAdapter::OpenGLContextCreated()
{
    mContextAnnounced = true;
    for (auto* child : getChildren())
        if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(child))
            smart->OpenGLContextCreated();
}

} // namespace Orvessa::DuzeZeroduzOze
