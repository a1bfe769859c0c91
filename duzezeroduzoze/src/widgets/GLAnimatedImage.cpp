#include "duzezeroduzoze/src/widgets/GLAnimatedImage.h"

#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

namespace Orvessa::DuzeZeroduzOze {

using namespace juce::gl;

GLAnimatedImage::GLAnimatedImage(const std::string& name)
    : SmartComponent(name)
{
    mTextures.max_load_factor(1.0f);
    mOpenGLRendered = true;
}

// A texture's GL name is released only with its context current; here it is just forgotten.
GLAnimatedImage::~GLAnimatedImage() = default;

void GLAnimatedImage::PaintComponent(juce::Graphics& g)
{
    if (mOpenGLLive)
        return;
    const std::lock_guard<std::mutex> lock(mImageLock);
    if (mImage.isValid())
        g.drawImage(mImage, getLocalBounds().toFloat());
}

void GLAnimatedImage::DropTextures()
{
    for (auto& [pixels, texture] : mTextures)
        texture->release();
    mTextures.clear();
}

void GLAnimatedImage::RenderOpenGLWithinParentContext()
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    juce::Image image;
    bool clear = false;
    {
        const std::lock_guard<std::mutex> lock(mImageLock);
        image = mImage;
        clear = std::exchange(mClearCache, false);
    }
    if (clear)
        DropTextures();
    if (!image.isValid())
        return;
    const void* key = image.getPixelData();
    auto found = mTextures.find(key);
    if (found == mTextures.end())
    {
        auto texture = std::make_unique<juce::OpenGLTexture>();
        texture->loadImage(image);
        ++mUploads;
        found = mTextures.emplace(key, std::move(texture)).first;
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    OpenGLGraphicalUtility::DrawTexturedQuad(found->second->getTextureID(), getLocalBounds(), false, false);
}

void GLAnimatedImage::OpenGLContextCreated()
{
    mOpenGLLive = true;
    SmartComponent::OpenGLContextCreated();
}

void GLAnimatedImage::OpenGLContextClosing()
{
    DropTextures();
    mOpenGLLive = false;
}

void GLAnimatedImage::LayoutChildren()
{
    const std::lock_guard<std::mutex> lock(mImageLock);
    mClearCache = true;
}

void GLAnimatedImage::SetOverrideImage(const juce::Image& image, bool clearCache)
{
    const std::lock_guard<std::mutex> lock(mImageLock);
    if (clearCache)
        mClearCache = true;
    mImage = image;
}

} // namespace Orvessa::DuzeZeroduzOze
