#pragma once
// The drawing context of one editor view, reached by every drawable through its parent chain:
// the display scale the drawables read, and for the OpenGL drawing on the render thread the
// shader programs by name, the clip and viewport stacks and an offscreen image as large as the
// root view.

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace juce {
class Component;
class OpenGLContext;
class OpenGLShaderProgram;
} // namespace juce

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class OrvessaContext
{
public:
    // The name that stands for OpenGL's fixed pipeline (program 0); it has no files.
    static constexpr std::string_view kDefaultProgram = "common/Default";

    explicit OrvessaContext(juce::Component* owner = nullptr);
    ~OrvessaContext();
    OrvessaContext(const OrvessaContext&) = delete;
    OrvessaContext& operator=(const OrvessaContext&) = delete;

    // ---- Render thread, with the OpenGL context current ----------------------------------------
    // Makes the named program current, loading and linking it from the resources on first use.
    // A program that fails is logged once and program 0 stands in for it from then on.
    void UseShaderProgram(std::string_view name);
    // Deletes every program and forgets the current name (the context is closing).
    void ReleaseShaderPrograms();
    // Re-applies the top scissor and viewport rectangles when both stacks hold one.
    void RestoreScissorAndViewport();
    // Pushes the surface rectangle of (x, y, w, h) component pixels, y from the surface's bottom,
    // on the viewport stack, and its overlap with the current clip on the scissor stack (empty
    // when they do not overlap).
    void AddDirtyRegion(const juce::Rectangle<int>& area);
    // The program in use, null for program 0.
    juce::OpenGLShaderProgram* GetCurrentProgram() const { return mCurrentProgram; }
    const std::string& GetCurrentProgramName() const { return mCurrentProgramName; }

    // ---- Message thread -------------------------------------------------------------------------
    // Keeps the offscreen image at least as large as the owner's bounds times the scale.
    void UpdateOffscreenImage();
    const juce::Image& GetOffscreenImage() const { return mOffscreenImage; }
    uint8_t* GetOffscreenPixels() const { return mOffscreenPixels; }

    // The smallest pixel rectangle holding `area` scaled by `scale`: left and top rounded down,
    // right and bottom up, saturated to the int range.
    static juce::Rectangle<int> ToSurfacePixels(const juce::Rectangle<int>& area, double scale);

    // The full path of a shader file: "shaders/" + program + "/" + file in the resource folders.
    static std::string GetShaderPath(std::string_view program, std::string_view file);

    float mDisplayScale = 1.0f;
    // The desktop's scale; components placed by it take half of it.
    float mDesktopScale = 1.0f;
    // Physical pixels per component pixel of the OpenGL drawing.
    float mRenderingScale = 1.0f;
    // Scale of the offscreen image and its switch.
    float mScale = 1.0f;
    bool mOffscreen = false;
    std::atomic<bool> mNeedsFrame { false };
    juce::Component* mOwner = nullptr;
    juce::OpenGLContext* mOpenGLContext = nullptr;
    // From the coordinates of the component being rendered to the surface's, while the tree is
    // walked.
    juce::AffineTransform mTransform;
    std::vector<juce::Rectangle<int>> mScissorStack;
    std::vector<juce::Rectangle<int>> mViewportStack;

private:
    // Null for a program that failed to build.
    std::map<std::string, std::unique_ptr<juce::OpenGLShaderProgram>, std::less<>> mPrograms;
    std::string mCurrentProgramName;
    juce::OpenGLShaderProgram* mCurrentProgram = nullptr;
    juce::Image mOffscreenImage;
    uint8_t* mOffscreenPixels = nullptr;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
