#pragma once
// What OpenGL-drawn components use on the render thread: vertex lists for arcs, curves and
// thick lines, filled and outlined shapes with the compatibility pipeline, even-odd polygon
// fills through the stencil buffer, a segment shader fed in batches, off-screen frame buffers,
// a two-pass Gaussian blur and OpenGL error reports.

#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility {

using Point = juce::Point<float>;
using Rectangle = juce::Rectangle<float>;
// Start, first control, second control, end.
using CubicSegment = std::array<Point, 4>;

// ---- Vertex building (no OpenGL calls) --------------------------------------------------------
void PushVertex(std::vector<float>& out, Point p);
void AppendArcPoints(std::vector<Point>& out, size_t n, Point centre, float radius, float fromAngle, float toAngle);
// 20 points per segment (t from 0 in steps of 0.05 below 1) and the last segment's end.
void FlattenCubicSegments(const std::vector<CubicSegment>& segments, std::vector<Point>& out);
void PathToPolylines(const juce::Path& path, std::vector<std::vector<Point>>& out);
// One triangle strip (x, y pairs) covering the polyline at full `width`, mitred, bevelled at
// turns sharper than about 139 degrees; a polyline whose ends meet is closed.
void BuildPolylineStrip(const std::vector<Point>& points, std::vector<float>& out, float width);

// ---- Drawing -----------------------------------------------------------------------------------
void FillRect(const Rectangle& r, juce::Colour c);
// The triangle fan of an ellipse: the centre and the closed rim, one step per two pixels of the
// larger radius, at least 20 steps.
std::vector<Point> CircleFan(Point centre, float radiusX, float radiusY);
void BuildCircleVertices(juce::Colour c, Point centre, float radiusX, float radiusY);
void DrawEllipseRing(juce::Colour c, Point centre, float radiusX, float radiusY, float thickness);
void DrawRingSegment(size_t n, juce::Colour colourA, juce::Colour colourB, Point centre, float radiusA, float radiusB,
                     float fromAngle, float toAngle);
void DrawPolylineFadeBand(const std::vector<Point>& points, juce::Colour lineColour, juce::Colour edgeColour, float width);
void DrawFadeQuad(float width, float height, float bandWidth, float bandHeight, float amount);
void DrawTexturedQuad(GLuint texture, juce::Rectangle<int> area, bool halfTurn, bool clearFirst);
// Fills the pixels covered an odd number of times by the vertices (2 floats each) with what
// `drawFill` draws.
void FillPolygonStencil(const void* vertices, int count, int first, int stride, const std::function<void()>& drawFill,
                        GLenum mode);
void FillPath(const std::vector<float>& xy, const Rectangle& bounds, juce::Colour c, GLenum mode);
// Draws the caller's segment shader over `count` pairs (x, value), 64 to a draw call.
void SetSegmentShaderUniforms(const std::vector<Point>& segments, int count, int spacing, const Rectangle& area,
                              const std::function<void(juce::OpenGLShaderProgram*)>& bindExtra,
                              juce::OpenGLShaderProgram& program);

// ---- Off-screen rendering ----------------------------------------------------------------------
void RenderToFrameBuffer(juce::OpenGLFrameBuffer* target, const std::function<void()>& draw, juce::Colour clearColour);
void RenderTextureToFrameBuffer(GLuint sourceTexture, GLuint targetTexture, GLuint frameBuffer, juce::Rectangle<int> area,
                                bool halfTurn, bool clearFirst);

// A two-pass Gaussian blur of what a function draws, through two frame buffers kept between
// frames while the blurred area keeps its size.
class GaussianBlur
{
public:
    ~GaussianBlur();
    void Apply(DeclarativeUI::OrvessaContext* context, const Rectangle& area, std::function<void()> drawContent);
    // Releases the frame buffers' GL objects (the context is closing).
    void Release();

    float mSigma = 1.0f;
    float mGlowMultiplier = 1.0f;

private:
    std::unique_ptr<juce::OpenGLFrameBuffer> mFirstPass;
    std::unique_ptr<juce::OpenGLFrameBuffer> mSecondPass;
    Rectangle mLastArea;
};

// ---- Diagnostics -------------------------------------------------------------------------------
// Logs every pending OpenGL error with where it was noticed.
void CheckGLError(const char* file, int line);

} // namespace Orvessa::DuzeZeroduzOze::OpenGLGraphicalUtility
