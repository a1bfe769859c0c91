#pragma once
// A component whose whole subtree is drawn as one texture on the OpenGL render thread: the
// message thread paints what was invalidated into a staging image, the render thread copies
// those pixels into the texture and draws it as one quad. Without an OpenGL context nothing is
// installed and the subtree paints in software as usual.
// Also the adapter around an instrument slot's view, which tells the view that the OpenGL
// context exists the first time it is rendered.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class OpenGLRenderedSmartComponent : public DeclarativeUI::SmartComponent
{
public:
    class CachedTexture : public juce::CachedComponentImage, private juce::AsyncUpdater
    {
    public:
        explicit CachedTexture(OpenGLRenderedSmartComponent& owner);
        ~CachedTexture() override;

        // The owner is never painted into its parent's software image.
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override;
        bool invalidate(const juce::Rectangle<int>& area) override;
        void releaseResources() override;

        // Message thread: paints the invalid area into the staging image at the render scale.
        void PaintPending();
        // Render thread, context current: brings the texture up to date; the texture's GL name
        // and the component's size, or 0 when there is nothing to draw.
        GLuint UpdateTexture(juce::Rectangle<int>& componentArea);
        // Render thread: releases the frame buffer when a context is current.
        void ReleaseFrameBuffer();

        juce::RectangleList<int> GetInvalidArea() const;
        juce::Rectangle<int> GetFrameBufferSize() const;
        // Pixels copied into the texture so far, for the repaint cost.
        int64_t GetUploadedPixels() const { return mUploadedPixels; }

    private:
        void handleAsyncUpdate() override { PaintPending(); }

        OpenGLRenderedSmartComponent& mOwner;
        mutable std::mutex mLock;
        // Owner coordinates not yet painted into the staging image.
        juce::RectangleList<int> mInvalidArea;
        // Staging pixels painted but not yet copied into the texture.
        juce::RectangleList<int> mReadyArea;
        juce::Image mStaging;
        float mStagingScale = 0.0f;
        juce::Rectangle<int> mComponentArea;
        // Render thread only.
        std::unique_ptr<juce::OpenGLFrameBuffer> mFrameBuffer;
        std::atomic<int64_t> mUploadedPixels { 0 };
    };

    explicit OpenGLRenderedSmartComponent(const std::string& name);
    ~OpenGLRenderedSmartComponent() override;

    void RenderOpenGLWithinParentContext() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void MarkOpenGLDirty() override {}
    void LayoutChildren() override;
    bool HitTestChildren() const override { return false; }
    virtual void RenderAfterCachedTexture() {}
    virtual void RenderBeforeCachedTexture() {}

    CachedTexture* GetCachedTexture() const { return mCachedTexture; }

private:
    std::atomic<CachedTexture*> mCachedTexture { nullptr };
    // Counts the caches installed, so that a late removal spares a newer one.
    std::atomic<uint64_t> mCacheGeneration { 0 };
};

class BaseViewOpenGLAdapter : public DeclarativeUI::SmartComponent
{
public:
    explicit BaseViewOpenGLAdapter(const std::string& name);

    void RenderOpenGLWithinParentContext() override;
    void OpenGLContextCreated() override;

private:
    std::atomic<bool> mContextAnnounced { false };
};

} // namespace Orvessa::DuzeZeroduzOze
