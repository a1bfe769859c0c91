#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"

#include "basictools/logging/CLog.h"
#include "basictools/resources/Resources.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

int ClampedToInt(double value)
{
    if (std::isnan(value))
        return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// The shader source of a file: its lines joined with "\n"; empty when the file cannot be read.
juce::String ReadShader(const std::string& path)
{
    juce::StringArray lines;
    juce::File(path).readLines(lines);
    return lines.joinIntoString("\n");
}

} // namespace

OrvessaContext::OrvessaContext(juce::Component* owner)
    : mOwner(owner)
{
}

OrvessaContext::~OrvessaContext() = default;

std::string OrvessaContext::GetShaderPath(std::string_view program, std::string_view file)
{
    const std::string relative = "shaders/" + std::string(program) + "/" + std::string(file);
    std::string path;
    if (Resources::GetInstance()->FindFile(relative, path, false, true))
        return path;
    return relative;
}

void OrvessaContext::UseShaderProgram(std::string_view name)
{
    if (name.empty() || name == mCurrentProgramName)
        return;
    if (name == kDefaultProgram)
    {
        juce::gl::glUseProgram(0);
        mCurrentProgram = nullptr;
        mCurrentProgramName = name;
        return;
    }
    auto found = mPrograms.find(name);
    if (found == mPrograms.end())
    {
        std::unique_ptr<juce::OpenGLShaderProgram> program;
        juce::String error = "no OpenGL context is current";
        if (const juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext())
        {
            program = std::make_unique<juce::OpenGLShaderProgram>(*context);
            const std::string vertex = GetShaderPath(name, "vertex.glsl");
            const std::string fragment = GetShaderPath(name, "fragment.glsl");
            const bool built = program->addVertexShader(juce::OpenGLHelpers::translateVertexShaderToV3(ReadShader(vertex)))
                && program->addFragmentShader(juce::OpenGLHelpers::translateFragmentShaderToV3(ReadShader(fragment)))
                && program->link();
            error = program->getLastError();
            if (!built)
                program.reset();
        }
        if (!program)
            CLog::GetInstance()->LogMessage("gui", CLog::kError, "Shader program ", std::string(name),
                                            " cannot be used; the fixed pipeline draws instead: ", error.toStdString());
        found = mPrograms.emplace(std::string(name), std::move(program)).first;
    }
    mCurrentProgram = found->second.get();
    juce::gl::glUseProgram(mCurrentProgram != nullptr ? mCurrentProgram->getProgramID() : 0);
    mCurrentProgramName = name;
}

void OrvessaContext::ReleaseShaderPrograms()
{
    // Each program deletes its GL object as it goes.
    mPrograms.clear();
    mCurrentProgram = nullptr;
    // The name goes with its program: a later use of it loads the program again.
    mCurrentProgramName.clear();
}

void OrvessaContext::RestoreScissorAndViewport()
{
    if (mScissorStack.empty() || mViewportStack.empty())
        return;
    const juce::Rectangle<int>& scissor = mScissorStack.back();
    const juce::Rectangle<int>& viewport = mViewportStack.back();
    juce::gl::glEnable(juce::gl::GL_SCISSOR_TEST);
    juce::gl::glScissor(scissor.getX(), scissor.getY(), scissor.getWidth(), scissor.getHeight());
    juce::gl::glViewport(viewport.getX(), viewport.getY(), viewport.getWidth(), viewport.getHeight());
}

juce::Rectangle<int> OrvessaContext::ToSurfacePixels(const juce::Rectangle<int>& area, double s)
{
    const int left = ClampedToInt(std::floor(area.getX() * s));
    const int top = ClampedToInt(std::floor(area.getY() * s));
    const int right = ClampedToInt(std::ceil(area.getX() * s + area.getWidth() * s));
    const int bottom = ClampedToInt(std::ceil(area.getY() * s + area.getHeight() * s));
    return { left, top, ClampedToInt(static_cast<double>(right) - left), ClampedToInt(static_cast<double>(bottom) - top) };
}

void OrvessaContext::AddDirtyRegion(const juce::Rectangle<int>& area)
{
    const juce::Rectangle<int> r = ToSurfacePixels(area, mRenderingScale);
    mViewportStack.push_back(r);
    if (mScissorStack.empty())
    {
        mScissorStack.push_back(r);
        return;
    }
    // Touching edges count as an overlap, of width or height 0.
    const juce::Rectangle<int>& clip = mScissorStack.back();
    const int x0 = std::max(clip.getX(), r.getX()), y0 = std::max(clip.getY(), r.getY());
    const int x1 = std::min(clip.getRight(), r.getRight()), y1 = std::min(clip.getBottom(), r.getBottom());
    mScissorStack.push_back(x1 >= x0 && y1 >= y0 ? juce::Rectangle<int>(x0, y0, x1 - x0, y1 - y0) : juce::Rectangle<int>());
}

void OrvessaContext::UpdateOffscreenImage()
{
    if (!mOffscreen || mOwner == nullptr)
    {
        mOffscreenImage = {};
        mOffscreenPixels = nullptr;
        return;
    }
    const juce::Rectangle<int> b = mOwner->getBounds();
    const double s = mScale;
    const int left = ClampedToInt(std::floor(b.getX() * s));
    const int top = ClampedToInt(std::floor(b.getY() * s));
    const int right = ClampedToInt(std::ceil(b.getX() * s + b.getWidth() * s));
    const int bottom = ClampedToInt(std::ceil(b.getY() * s + b.getHeight() * s));
    const int64_t width = static_cast<int64_t>(right) - left;
    const int64_t height = static_cast<int64_t>(bottom) - top;
    if (mOffscreenImage.isValid() && mOffscreenImage.getWidth() >= width && mOffscreenImage.getHeight() >= height)
        return;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return;
    mOffscreenImage = juce::Image(juce::Image::ARGB, static_cast<int>(width), static_cast<int>(height), true);
    const juce::Image::BitmapData pixels(mOffscreenImage, juce::Image::BitmapData::readWrite);
    mOffscreenPixels = pixels.data;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
