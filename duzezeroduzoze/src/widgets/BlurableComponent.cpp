#include "duzezeroduzoze/src/widgets/BlurableComponent.h"

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

#include <algorithm>

namespace Orvessa::DuzeZeroduzOze {

using namespace juce::gl;
using DeclarativeUI::OrvessaContext;

namespace {

void SetBlurUniforms(OrvessaContext& context, const char* size, float value, float blurSize)
{
    if (juce::OpenGLShaderProgram* program = context.GetCurrentProgram())
    {
        program->setUniform(size, value);
        program->setUniform("texture0", 0);
        program->setUniform("blurSize", blurSize);
        program->setUniform("bloom", 1.0f);
    }
}

} // namespace

BlurableComponent::BlurableComponent(const std::string& name)
    : SmartComponent(name)
{
    mOpenGLRendered = true;
}

// GL names are released only when the context closes; here they are just forgotten.
BlurableComponent::~BlurableComponent() = default;

void BlurableComponent::SetBlur(int32_t mode, float amount)
{
    if (mBlurMode == kNone)
    {
        mTextureLoaded = false;
        bool allowsChildren = true;
        getInterceptsMouseClicks(mSavedInterceptsClicks, allowsChildren);
        mSavedAllowsChildClicks = allowsChildren;
        setInterceptsMouseClicks(false, false);
        mSnapshotPending = true;
    }
    mBlurMode = mode;
    mBlurAmount = amount;
}

void BlurableComponent::ClearBlur()
{
    setInterceptsMouseClicks(mSavedInterceptsClicks, mSavedAllowsChildClicks);
    for (const ChildEntry& entry : GetChildEntries())
        entry.child->setVisible(true);
    mBlurMode = kNone;
}

void BlurableComponent::RefreshFrozenImages()
{
    if (mSnapshotPending)
    {
        const juce::Point<int> onScreen = localPointToGlobal(juce::Point<int>());
        const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(onScreen, false);
        const float scale = display != nullptr ? static_cast<float>(display->scale) : 1.0f;
        juce::Image snapshot = createComponentSnapshot(getLocalBounds(), true, scale);
        {
            const std::lock_guard<std::mutex> lock(mSnapshotLock);
            mSnapshot = snapshot;
        }
        mSnapshotPending = false;
        for (const ChildEntry& entry : GetChildEntries())
            entry.child->setVisible(false);
    }
    SmartComponent::RefreshFrozenImages();
}

void BlurableComponent::PaintComponent(juce::Graphics& g)
{
    if (mBlurMode == kNone || mOpenGLLive)
    {
        SmartComponent::PaintComponent(g);
        return;
    }
    const std::lock_guard<std::mutex> lock(mSnapshotLock);
    if (mSnapshot.isValid())
        g.drawImage(mSnapshot, getLocalBounds().toFloat());
}

void BlurableComponent::RenderOpenGLWithinParentContext()
{
    if (mSnapshotPending)
        return;
    OrvessaContext* context = FindContext();
    const int32_t mode = mBlurMode;
    if (context == nullptr || mode == kNone || juce::OpenGLContext::getCurrentContext() == nullptr)
        return;
    if (!mTextureLoaded)
    {
        const std::lock_guard<std::mutex> lock(mSnapshotLock);
        if (!mSnapshot.isValid())
            return;
        mSnapshotTexture.loadImage(mSnapshot);
        mTextureLoaded = true;
    }
    const int w = getWidth(), h = getHeight();
    const float amount = mBlurAmount;
    const juce::Rectangle<int> area(0, 0, w, h);
    GLuint source = mSnapshotTexture.getTextureID();
    glActiveTexture(GL_TEXTURE0);
    if (mode == kBoth)
    {
        context->UseShaderProgram("common/BlurX");
        SetBlurUniforms(*context, "width", static_cast<float>(w), amount * 0.5f + 1.0f);
        if (mPassTexture == 0 || mPassFrameBuffer == 0)
        {
            glGenTextures(1, &mPassTexture);
            glGenFramebuffers(1, &mPassFrameBuffer);
        }
        // The pass fills its own texture from its corner, whatever the component's viewport.
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        // Drawn upright: the pass texture's rows run bottom up like the snapshot's, and a half turn
        // here would leave the final picture upside down and mirrored.
        OpenGLGraphicalUtility::RenderTextureToFrameBuffer(source, mPassTexture, mPassFrameBuffer, area, false, true);
        // The second pass reaches past the edges: it must find the edge pixels there, as it does
        // on the snapshot, not the far side of the picture.
        glBindTexture(GL_TEXTURE_2D, mPassTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        context->RestoreScissorAndViewport();
        source = mPassTexture;
    }
    if (mode == kHorizontal)
        context->UseShaderProgram("common/BlurX");
    else if (mode == kVertical || mode == kBoth)
        context->UseShaderProgram("common/BlurY");
    const bool vertical = mode == kVertical || mode == kBoth;
    SetBlurUniforms(*context, vertical ? "height" : "width", static_cast<float>(vertical ? h : w), amount + 1.0f);
    OpenGLGraphicalUtility::DrawTexturedQuad(source, area, false, false);
    context->UseShaderProgram(OrvessaContext::kDefaultProgram);
}

void BlurableComponent::OpenGLContextCreated()
{
    mOpenGLLive = true;
    SmartComponent::OpenGLContextCreated();
}

void BlurableComponent::OpenGLContextClosing()
{
    mSnapshotTexture.release();
    mTextureLoaded = false;
    // The pass objects belong to the closing context; a later one makes its own.
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
    {
        if (mPassTexture != 0)
            glDeleteTextures(1, &mPassTexture);
        if (mPassFrameBuffer != 0)
            glDeleteFramebuffers(1, &mPassFrameBuffer);
    }
    mPassTexture = 0;
    mPassFrameBuffer = 0;
    mOpenGLLive = false;
    SmartComponent::OpenGLContextClosing();
}

bool BlurableComponent::HitTestChildren() const
{
    const auto& children = GetChildEntries();
    if (children.empty())
        return IsOpenGLRendered();
    return std::any_of(children.begin(), children.end(),
                       [](const ChildEntry& entry) { return entry.child->HitTestChildren(); });
}

} // namespace Orvessa::DuzeZeroduzOze
