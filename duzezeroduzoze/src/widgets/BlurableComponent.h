#pragma once
// A container whose content can be shown blurred while it moves: a blur takes a picture of the
// component with its children, hides the children and draws the picture through a one- or
// two-pass blur on the OpenGL render thread; clearing it shows the children again. Without an
// OpenGL context the picture is painted unblurred in software.

#include "duzezeroduzoze/src/DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <mutex>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    // Blur modes; any other value draws the picture unblurred.
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kHorizontal = 1;
    static constexpr int32_t kVertical = 2;
    static constexpr int32_t kBoth = 3;

    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    // Starting a blur saves the click settings, ignores clicks and asks for a picture.
    void SetBlur(int32_t mode, float amount);
    // Restores the click settings and shows every positioned child.
    void ClearBlur();

    // Takes the asked-for picture and hides the positioned children, then goes down the tree.
    void RefreshFrozenImages() override;
    void PaintComponent(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    bool HitTestChildren() const override;

    int32_t GetBlurMode() const { return mBlurMode; }
    bool IsSnapshotPending() const { return mSnapshotPending; }

private:
    std::atomic<bool> mTextureLoaded { false };
    bool mSavedInterceptsClicks = true;
    bool mSavedAllowsChildClicks = true;
    // Render thread only.
    juce::OpenGLTexture mSnapshotTexture;
    GLuint mPassTexture = 0;
    GLuint mPassFrameBuffer = 0;
    // Written on the message thread, copied by the render thread under the lock.
    mutable std::mutex mSnapshotLock;
    juce::Image mSnapshot;
    std::atomic<float> mBlurAmount { 0.0f };
    std::atomic<int32_t> mBlurMode { kNone };
    std::atomic<bool> mSnapshotPending { false };
    std::atomic<bool> mOpenGLLive { false };
};

} // namespace Orvessa::DuzeZeroduzOze
