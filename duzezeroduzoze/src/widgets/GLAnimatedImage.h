#pragma once
// A component that shows one image at a time as a texture on the OpenGL render thread, so that
// an animation can step through the frames of a strip without software repainting. Each distinct
// image is uploaded once and kept until a layout, a change asking to clear, or the context's end.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Orvessa::DuzeZeroduzOze {

class GLAnimatedImage : public DeclarativeUI::SmartComponent
{
public:
    explicit GLAnimatedImage(const std::string& name);
    ~GLAnimatedImage() override;

    // Without an OpenGL context the image is painted in software instead.
    void PaintComponent(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void LayoutChildren() override;
    // Stores the image to show; the caller repaints.
    void SetOverrideImage(const juce::Image& image, bool clearCache) override;
    using SmartComponent::SetOverrideImage;

    // Images uploaded to textures so far.
    int GetUploadCount() const { return mUploads; }

private:
    void DropTextures();

    // Written on the message thread, read by the render thread.
    mutable std::mutex mImageLock;
    juce::Image mImage;
    bool mClearCache = false;
    std::atomic<bool> mOpenGLLive { false };
    // Render thread only: one texture per image's pixel data.
    std::unordered_map<const void*, std::unique_ptr<juce::OpenGLTexture>> mTextures;
    std::atomic<int> mUploads { 0 };
};

} // namespace Orvessa::DuzeZeroduzOze
