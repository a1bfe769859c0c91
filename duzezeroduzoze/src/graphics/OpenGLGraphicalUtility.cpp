#include "duzezeroduzoze/src/graphics/OpenGLGraphicalUtility.h"

#include "basictools/logging/CLog.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility {

using namespace juce::gl;

namespace {

constexpr float kTwoPi = juce::MathConstants<float>::twoPi;
// Circles never take more steps than this, whatever radius they are given.
constexpr double kMaxCircleSteps = 8192;
// Frame buffers are never asked for more than this many pixels a side.
constexpr float kMaxFrameBufferSide = 16384;

void SetColour(juce::Colour c)
{
    glColor4f(c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f, c.getAlpha() / 255.0f);
}

Point Unit(Point v)
{
    const float length = v.getDistanceFromOrigin();
    return length > 0.0f && std::isfinite(length) ? v / length : Point();
}

Point Normal(Point t)
{
    return { -t.y, t.x };
}

float Dot(Point a, Point b)
{
    return a.x * b.x + a.y * b.y;
}

// Draws x, y pairs from client memory; no buffer object may stand in for the pointer.
void DrawClientArray(GLenum mode, const float* xy, int count)
{
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, xy);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_VERTEX_ARRAY);
}

size_t CircleSteps(float radiusX, float radiusY)
{
    const double steps = std::max(static_cast<double>(std::max(radiusX, radiusY)) * 0.5, 20.0);
    return static_cast<size_t>(std::isnan(steps) ? 20.0 : std::min(steps, kMaxCircleSteps));
}

// The n + 1 rim directions of a circle, from (0, 1) turning by 2 pi / n.
std::vector<Point> RimDirections(size_t n)
{
    std::vector<Point> directions;
    directions.reserve(n + 1);
    const float step = kTwoPi / static_cast<float>(n);
    const float c = std::cos(step), s = std::sin(step);
    Point d(0.0f, 1.0f);
    for (size_t i = 0; i <= n; ++i)
    {
        directions.push_back(d);
        d = { d.x * c - d.y * s, d.x * s + d.y * c };
    }
    return directions;
}

void TexturedQuad(const Rectangle& r)
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(r.getX(), r.getY());
    glTexCoord2f(0, 1);
    glVertex2f(r.getX(), r.getBottom());
    glTexCoord2f(1, 1);
    glVertex2f(r.getRight(), r.getBottom());
    glTexCoord2f(1, 0);
    glVertex2f(r.getRight(), r.getY());
    glEnd();
}

// Pops what RenderToFrameBuffer pushed, also when the drawing throws.
struct PushedState
{
    PushedState()
    {
        glPushMatrix();
        glPushAttrib(GL_ALL_ATTRIB_BITS);
    }
    ~PushedState()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glPopAttrib();
        glPopMatrix();
    }
    PushedState(const PushedState&) = delete;
    PushedState& operator=(const PushedState&) = delete;
};

} // namespace

// ---- Vertex building ------------------------------------------------------------------------------

void PushVertex(std::vector<float>& out, Point p)
{
    out.push_back(p.x);
    out.push_back(p.y);
}

void AppendArcPoints(std::vector<Point>& out, size_t n, Point centre, float radius, float fromAngle, float toAngle)
{
    out.reserve(out.size() + n + 1);
    if (!(fromAngle < toAngle) || n == 0)
        return;
    for (size_t i = 0; i <= n; ++i)
    {
        const float a = fromAngle + static_cast<float>(i) * (toAngle - fromAngle) / static_cast<float>(n);
        out.push_back(centre + Point(std::cos(a), std::sin(a)) * radius);
    }
}

void FlattenCubicSegments(const std::vector<CubicSegment>& segments, std::vector<Point>& out)
{
    out.clear();
    if (segments.empty())
        return;
    out.reserve(20 * segments.size() + 1);
    for (const CubicSegment& s : segments)
        for (float t = 0.0f; t < 1.0f; t += 0.05f)
        {
            const float u = 1.0f - t;
            out.push_back(s[0] * (u * u * u) + s[1] * (3 * u * u * t) + s[2] * (3 * u * t * t) + s[3] * (t * t * t));
        }
    out.push_back(segments.back()[3]);
}

void PathToPolylines(const juce::Path& path, std::vector<std::vector<Point>>& out)
{
    bool hasSegments = false;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType != juce::Path::Iterator::startNewSubPath && it.elementType != juce::Path::Iterator::closePath)
        {
            hasSegments = true;
            break;
        }
    if (!hasSegments)
        return;
    bool newLine = true;
    for (juce::PathFlatteningIterator it(path, {}, 0.6f); it.next();)
    {
        if (newLine)
            out.emplace_back();
        out.back().push_back({ it.x1, it.y1 });
        if (it.closesSubPath)
            out.back().push_back({ it.x2, it.y2 });
        newLine = it.closesSubPath;
    }
}

void BuildPolylineStrip(const std::vector<Point>& points, std::vector<float>& out, float width)
{
    out.clear();
    std::vector<Point> p = points;
    const size_t n = p.size();
    if (n < 2)
        return;
    const bool closed = n > 2 && p.front().getDistanceFrom(p.back()) < 0.0001f;
    if (closed)
        p.back() = p.front();
    std::vector<Point> padded;
    padded.reserve(n + 3);
    if (closed)
    {
        padded.push_back(p[n - 2]);
        padded.insert(padded.end(), p.begin(), p.end());
        padded.push_back(p[1]);
        padded.push_back(p[2]);
    }
    else
    {
        padded.push_back(p[0] * 2.0f - p[1]);
        padded.insert(padded.end(), p.begin(), p.end());
        padded.push_back(p[n - 1] * 2.0f - p[n - 2]);
    }
    const size_t segments = closed ? n : n - 1;
    out.reserve(segments * 11 * 2);
    const float h = width / 2;
    // The miter direction and length at a join, or the plain normal where the turn is too sharp.
    const auto join = [h](Point before, Point after, Point n1, Point& m, float& l) {
        if (Dot(before, after) >= -0.75f)
        {
            m = Unit(Normal(before + after));
            const float along = Dot(m, n1);
            l = std::abs(along) > 1e-6f ? h / along : h;
            return true;
        }
        m = n1;
        l = h;
        return false;
    };
    for (size_t k = 0; k < segments; ++k)
    {
        const Point A = padded[k], B = padded[k + 1], C = padded[k + 2], D = padded[k + 3];
        const Point t0 = Unit(B - A), t1 = Unit(C - B), t2 = Unit(D - C);
        const Point N0 = Normal(t0), N1 = Normal(t1);
        Point mA, mB;
        float lA = h, lB = h;
        if (!join(t0, t1, N1, mA, lA))
        {
            if (Dot(t0, N1) > 0)
            {
                PushVertex(out, B + N0 * h);
                PushVertex(out, B + N1 * h);
            }
            else
            {
                PushVertex(out, B - N1 * h);
                PushVertex(out, B - N0 * h);
            }
            PushVertex(out, B);
        }
        join(t1, t2, N1, mB, lB);
        PushVertex(out, B + mA * lA);
        PushVertex(out, B - mA * lA);
        PushVertex(out, C + mB * lB);
        PushVertex(out, C - mB * lB);
    }
}

std::vector<Point> CircleFan(Point centre, float radiusX, float radiusY)
{
    const std::vector<Point> directions = RimDirections(CircleSteps(radiusX, radiusY));
    std::vector<Point> fan;
    fan.reserve(directions.size() + 1);
    fan.push_back(centre);
    for (const Point d : directions)
        fan.push_back(centre + Point(d.x * radiusX, d.y * radiusY));
    return fan;
}

// ---- Drawing ----------------------------------------------------------------------------------------

void FillRect(const Rectangle& r, juce::Colour c)
{
    SetColour(c);
    const float xy[] = { r.getX(), r.getY(), r.getRight(), r.getY(), r.getRight(), r.getBottom(), r.getX(), r.getBottom() };
    DrawClientArray(GL_QUADS, xy, 4);
}

void BuildCircleVertices(juce::Colour c, Point centre, float radiusX, float radiusY)
{
    const std::vector<Point> fan = CircleFan(centre, radiusX, radiusY);
    SetColour(c);
    DrawClientArray(GL_TRIANGLE_FAN, &fan.front().x, static_cast<int>(fan.size()));
}

void DrawEllipseRing(juce::Colour c, Point centre, float radiusX, float radiusY, float thickness)
{
    const std::vector<Point> directions = RimDirections(CircleSteps(radiusX, radiusY));
    std::vector<float> strip;
    strip.reserve(directions.size() * 4);
    const float half = thickness / 2;
    for (const Point d : directions)
    {
        PushVertex(strip, centre + Point(d.x * (radiusX + half), d.y * (radiusY + half)));
        PushVertex(strip, centre + Point(d.x * (radiusX - half), d.y * (radiusY - half)));
    }
    SetColour(c);
    DrawClientArray(GL_QUAD_STRIP, strip.data(), static_cast<int>(strip.size() / 2));
}

void DrawRingSegment(size_t n, juce::Colour colourA, juce::Colour colourB, Point centre, float radiusA, float radiusB,
                     float fromAngle, float toAngle)
{
    if (!(fromAngle < toAngle))
        return;
    std::vector<Point> a, b;
    AppendArcPoints(a, n, centre, radiusA, fromAngle, toAngle);
    AppendArcPoints(b, n, centre, radiusB, fromAngle, toAngle);
    glBegin(GL_QUADS);
    for (size_t i = 0; i + 1 < a.size(); ++i)
    {
        SetColour(colourA);
        glVertex2f(a[i].x, a[i].y);
        glVertex2f(a[i + 1].x, a[i + 1].y);
        SetColour(colourB);
        glVertex2f(b[i + 1].x, b[i + 1].y);
        glVertex2f(b[i].x, b[i].y);
    }
    glEnd();
}

void DrawPolylineFadeBand(const std::vector<Point>& points, juce::Colour lineColour, juce::Colour edgeColour, float width)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    const bool closed = points.front() == points.back();
    glBegin(GL_QUAD_STRIP);
    for (size_t i = 0; i < n; ++i)
    {
        const Point p = points[i];
        const bool hasPrevious = i > 0 || closed;
        const bool hasNext = i + 1 < n || closed;
        const Point previous = i > 0 ? points[i - 1] : points[n - 2];
        const Point next = i + 1 < n ? points[i + 1] : points[1];
        const Point in = hasPrevious ? Unit(p - previous) : Point();
        const Point out = hasNext ? Unit(next - p) : Point();
        const Point t = Unit(out + in);
        SetColour(lineColour);
        glVertex2f(p.x, p.y);
        SetColour(edgeColour);
        glVertex2f(p.x + width * t.y, p.y - width * t.x);
    }
    glEnd();
}

void DrawFadeQuad(float width, float height, float bandWidth, float bandHeight, float amount)
{
    const juce::Colour inner(0x00000000u);
    const juce::Colour edge = juce::Colour(0xFF000000u).withAlpha(static_cast<juce::uint8>(std::round(std::clamp(amount, 0.0f, 1.0f) * 255)));
    const auto vertex = [](juce::Colour c, float x, float y) {
        SetColour(c);
        glVertex2f(x, y);
    };
    glBegin(GL_QUADS);
    vertex(edge, 0, 0), vertex(inner, bandWidth, 0), vertex(inner, bandWidth, height), vertex(edge, 0, height);
    vertex(edge, width, 0), vertex(inner, width - bandWidth, 0), vertex(inner, width - bandWidth, height), vertex(edge, width, height);
    vertex(edge, 0, 0), vertex(edge, width, 0), vertex(inner, width, bandHeight), vertex(inner, 0, bandHeight);
    vertex(edge, 0, height), vertex(edge, width, height), vertex(inner, width, height - bandHeight), vertex(inner, 0, height - bandHeight);
    glEnd();
}

void DrawTexturedQuad(GLuint texture, juce::Rectangle<int> area, bool halfTurn, bool clearFirst)
{
    const float w = static_cast<float>(area.getWidth()), h = static_cast<float>(area.getHeight());
    glOrtho(0, w, 0, h, -1, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    if (clearFirst)
        glClear(GL_COLOR_BUFFER_BIT);
    const float corners[4][2] = { { 0, 0 }, { 0, h }, { w, h }, { w, 0 } };
    const float coordinates[4][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; ++i)
    {
        const float* uv = coordinates[halfTurn ? (i + 2) % 4 : i];
        glTexCoord2f(uv[0], uv[1]);
        glVertex2f(corners[i][0], corners[i][1]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void FillPolygonStencil(const void* vertices, int count, int first, int stride, const std::function<void()>& drawFill,
                        GLenum mode)
{
    if (vertices == nullptr || count <= 0)
        return;
    if (!drawFill)
        throw std::bad_function_call();
    glEnable(GL_STENCIL_TEST);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_NEVER, 0, 1);
    glStencilOp(GL_INVERT, GL_INVERT, GL_INVERT);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, stride, vertices);
    glDrawArrays(mode, first, count);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 1);
    glStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    drawFill();
    glDisable(GL_STENCIL_TEST);
    glClear(GL_STENCIL_BUFFER_BIT);
}

void FillPath(const std::vector<float>& xy, const Rectangle& bounds, juce::Colour c, GLenum mode)
{
    if (xy.empty())
        return;
    FillPolygonStencil(xy.data(), static_cast<int>(xy.size() / 2), 0, 0, [&] { FillRect(bounds, c); }, mode);
}

void SetSegmentShaderUniforms(const std::vector<Point>& segments, int count, int spacing, const Rectangle& area,
                              const std::function<void(juce::OpenGLShaderProgram*)>& bindExtra,
                              juce::OpenGLShaderProgram& program)
{
    // Never past the pairs the caller holds.
    count = std::min(count, static_cast<int>(segments.size()));
    if (count <= 0)
        return;
    if (!bindExtra)
        throw std::bad_function_call();
    const auto x = [&](int i) { return segments[static_cast<size_t>(i)].x; };
    int start = 0;
    int remaining = count;
    int batch = 0;
    for (;;)
    {
        const float offset = x(start);
        const int k = std::min(remaining, 64);
        int cut = start + k - 1;
        float end = 0.0f;
        if (remaining <= 64)
            end = x(cut) + static_cast<float>(spacing);
        else
        {
            const float limit = x(start + k - 1) - static_cast<float>(spacing);
            int j = cut;
            while (j > start && !(x(j) <= limit))
                --j;
            cut = x(j) <= limit ? j : start + k - 1;
            end = x(cut);
        }
        GLfloat values[128] = {};
        for (int i = 0; i < 64 && start + i < count; ++i)
        {
            values[2 * i] = segments[static_cast<size_t>(start + i)].x;
            values[2 * i + 1] = segments[static_cast<size_t>(start + i)].y;
        }
        program.setUniform("segments", values, 128);
        program.setUniform("nb_segments", k);
        program.setUniform("width", end - offset);
        program.setUniform("total_width", area.getWidth());
        program.setUniform("offset_x", offset);
        program.setUniform("height", area.getHeight());
        program.setUniform("iter", batch);
        bindExtra(&program);
        const float h = area.getHeight();
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex2f(offset, 0);
        glTexCoord2f(0, 1);
        glVertex2f(offset, h);
        glTexCoord2f(1, 1);
        glVertex2f(end, h);
        glTexCoord2f(1, 0);
        glVertex2f(end, 0);
        glEnd();
        if (remaining <= k)
            return;
        // The next batch starts early enough to redraw what the cut clips, and always advances.
        int next = cut;
        while (next > start && !(x(next) <= end - static_cast<float>(spacing)))
            --next;
        start = std::max(next, start + 1);
        remaining = count - start;
        ++batch;
    }
}

// ---- Off-screen rendering ---------------------------------------------------------------------------

void RenderToFrameBuffer(juce::OpenGLFrameBuffer* target, const std::function<void()>& draw, juce::Colour clearColour)
{
    if (target == nullptr)
        return;
    if (!draw)
        throw std::bad_function_call();
    const PushedState pushed;
    if (target->getFrameBufferID() != 0)
        target->makeCurrentRenderingTarget();
    const int w = target->getWidth(), h = target->getHeight();
    glViewport(0, 0, w, h);
    glScissor(0, 0, w, h);
    glEnable(GL_SCISSOR_TEST);
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    glClearColor(clearColour.getFloatRed(), clearColour.getFloatGreen(), clearColour.getFloatBlue(), clearColour.getFloatAlpha());
    glClear(GL_COLOR_BUFFER_BIT);
    draw();
}

void RenderTextureToFrameBuffer(GLuint sourceTexture, GLuint targetTexture, GLuint frameBuffer, juce::Rectangle<int> area,
                                bool halfTurn, bool clearFirst)
{
    glActiveTexture(GL_TEXTURE0);
    glPushMatrix();
    glLoadIdentity();
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glBindTexture(GL_TEXTURE_2D, targetTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, area.getWidth(), area.getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetTexture, 0);
    DrawTexturedQuad(sourceTexture, area, halfTurn, clearFirst);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPopMatrix();
}

// ---- Gaussian blur ----------------------------------------------------------------------------------

GaussianBlur::~GaussianBlur()
{
    Release();
}

void GaussianBlur::Release()
{
    if (mFirstPass)
        mFirstPass->release();
    if (mSecondPass)
        mSecondPass->release();
    mFirstPass.reset();
    mSecondPass.reset();
}

void GaussianBlur::Apply(DeclarativeUI::OrvessaContext* context, const Rectangle& area, std::function<void()> drawContent)
{
    if (context == nullptr)
        return;
    juce::OpenGLContext* gl = context->mOpenGLContext != nullptr ? context->mOpenGLContext : juce::OpenGLContext::getCurrentContext();
    if (gl == nullptr)
        return;
    const float w = area.getWidth(), h = area.getHeight();
    if (w != mLastArea.getWidth() || h != mLastArea.getHeight())
        Release();
    const auto side = [](float v) { return static_cast<int>(std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, kMaxFrameBufferSide)); };
    const auto make = [&](std::unique_ptr<juce::OpenGLFrameBuffer>& buffer) {
        if (!buffer)
        {
            buffer = std::make_unique<juce::OpenGLFrameBuffer>();
            buffer->initialise(*gl, side(w), side(h));
        }
    };
    const float sigma = mSigma * context->mDisplayScale;
    const auto setUniforms = [&](const char* sizeName, float size) {
        if (juce::OpenGLShaderProgram* program = context->GetCurrentProgram())
        {
            program->setUniform(sizeName, size);
            program->setUniform("sourceTexture", 0);
            program->setUniform("sigma", sigma);
            program->setUniform("glowMultiplier", mGlowMultiplier);
        }
    };
    make(mFirstPass);
    RenderToFrameBuffer(mFirstPass.get(), drawContent, juce::Colour(0x00000000u));
    make(mSecondPass);
    RenderToFrameBuffer(
        mSecondPass.get(),
        [&] {
            glOrtho(0, w, 0, h, -1, 1);
            context->UseShaderProgram("common/ConvoBlurY");
            setUniforms("height", h);
            glColor4f(1, 1, 1, 1);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, mFirstPass->getTextureID());
            TexturedQuad({ 0, 0, w, h });
            context->UseShaderProgram(DeclarativeUI::OrvessaContext::kDefaultProgram);
        },
        juce::Colour(0x00000000u));
    context->UseShaderProgram("common/ConvoBlurX");
    setUniforms("width", w);
    glColor4f(1, 1, 1, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, mSecondPass->getTextureID());
    TexturedQuad(area);
    context->UseShaderProgram(DeclarativeUI::OrvessaContext::kDefaultProgram);
    mLastArea = area;
}

// ---- Diagnostics ------------------------------------------------------------------------------------

void CheckGLError(const char* file, int line)
{
    // A lost context can report the same error for ever: a bounded number is read.
    for (int i = 0; i < 64; ++i)
    {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            return;
        const char* name = error == GL_INVALID_ENUM ? "GL_INVALID_ENUM"
            : error == GL_INVALID_VALUE             ? "GL_INVALID_VALUE"
            : error == GL_INVALID_OPERATION         ? "GL_INVALID_OPERATION"
            : error == GL_OUT_OF_MEMORY             ? "GL_OUT_OF_MEMORY"
                                                    : "Unknown error";
        CLog::GetInstance()->LogMessage("gui", CLog::kWarning, "[OpenGL Error] ", error, ": ", name, " at ", file, ": ", line);
    }
}

} // namespace Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility
