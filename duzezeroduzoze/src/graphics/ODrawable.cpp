#include "duzezeroduzoze/src/graphics/ODrawable.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/OFont.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <limits>

namespace Orvessa::DuzeZeroduzOze {

namespace {


bool CornerSelected(uint32_t corners, uint32_t sideA, uint32_t sideB)
{
    return (corners & (sideA | sideB)) != 0;
}

void AddRoundedRectangle(juce::Path& path, const juce::Rectangle<float>& r, float cs, uint32_t corners)
{
    using S = ODrawable::Sides;
    path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), cs, cs, CornerSelected(corners, S::Top, S::Left),
                             CornerSelected(corners, S::Top, S::Right), CornerSelected(corners, S::Bottom, S::Left),
                             CornerSelected(corners, S::Bottom, S::Right));
}

// The outline's rectangle, or the path's bounding box when the rectangle is empty.
DrawableShape PathShape(juce::Path path, const juce::Rectangle<float>& r)
{
    DrawableShape shape;
    shape.kind = DrawableShape::Kind::Path;
    shape.rect = r.getWidth() > 0 && r.getHeight() > 0 ? r : path.getBounds();
    shape.path = std::move(path);
    return shape;
}

} // namespace

ODrawable::Sides ODrawable::GetSidesFromAttribute(const std::string& value, const std::string& title, uint8_t maxLetters)
{
    const char* begin = value.c_str();
    char* end = nullptr;
    const long number = std::strtol(begin, &end, 0);
    if (number != 0)
        return number == 1 ? All : None;
    if (end != begin)
        return None;
    const std::string quoted = "\"" + value + "\".";
    if (value.empty() || value.size() > maxLetters)
        throw CException("Bad corner flag for drawable " + title + ": " + quoted, "GetSidesFromAttribute", __LINE__);
    uint32_t sides = None;
    for (const char c : value)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'a': sides = All; break;
        case 't': sides |= Top; break;
        case 'b': sides |= Bottom; break;
        case 'l': sides |= Left; break;
        case 'r': sides |= Right; break;
        default:
            throw CException(std::string("Unknown Corner flag '") + c + "' for drawable " + title + ": " + quoted,
                             "GetSidesFromAttribute", __LINE__);
        }
    }
    return static_cast<Sides>(sides);
}

const AttributesMap& ODrawable::GetAttributesMap() const
{
    static const AttributesMap map = [] {
        using O = ODrawable;
        const auto cast = [](const AttributesHolder& h) -> const O& { return AttributesMap::Cast<O>(h); };
        const auto edit = [](AttributesHolder& h) -> O& { return AttributesMap::Cast<O>(h); };
        const AttributesMap& textMap = TextDrawable().GetAttributesMap();
        const auto textEntry = [&](AttributesMap& m, const char* name, const char* textName) {
            const AttributesMap::Entry& entry = textMap.GetAttribute(textName);
            m.DefAccessors(name,
                           [textName](const AttributesHolder& h) {
                               const TextDrawable& text = AttributesMap::Cast<O>(h).mText;
                               return text.GetAttributesMap().GetAttribute(textName).getter(text);
                           },
                           [textName](AttributesHolder& h, const AttributeValue& v) {
                               TextDrawable& text = AttributesMap::Cast<O>(h).mText;
                               text.GetAttributesMap().GetAttribute(textName).setter(text, v);
                           },
                           entry.defaultValue, 0, entry.parser);
        };
        // "text-x" and the others: one component of the text part's rectangle, stored without notice.
        const auto textBounds = [&](AttributesMap& m, const char* name, int index) {
            m.DefAccessors(name,
                           [index](const AttributesHolder& h) -> AttributeValue {
                               const juce::Rectangle<float> r = AttributesMap::Cast<O>(h).mText.GetEffectiveBounds();
                               const float values[] = { r.getX(), r.getY(), r.getWidth(), r.getHeight() };
                               return values[index];
                           },
                           [index](AttributesHolder& h, const AttributeValue& v) {
                               TextDrawable& text = AttributesMap::Cast<O>(h).mText;
                               float values[4];
                               const juce::Rectangle<float> r = text.GetEffectiveBounds();
                               values[0] = r.getX();
                               values[1] = r.getY();
                               values[2] = r.getWidth();
                               values[3] = r.getHeight();
                               values[index] = index >= 2 ? std::max(0.0f, v.ToFloat()) : v.ToFloat();
                               text.SetBounds({ values[0], values[1], values[2], values[3] });
                           },
                           0.0);
        };
        // A length of the composite: scaled when read, divided by the scale when written.
        const auto lengthEntry = [&](AttributesMap& m, const char* name, std::optional<float> O::*member) {
            m.DefAccessors(name, [member](const AttributesHolder& h) -> AttributeValue { return AttributesMap::Cast<O>(h).ScaledLength(member); },
                           [member](AttributesHolder& h, const AttributeValue& v) {
                               O& d = AttributesMap::Cast<O>(h);
                               d.SetProperty(d.*member, v.ToFloat() / d.GetScaleFactor());
                           },
                           0.0);
        };

        AttributesMap m("drawable");
        m.DefSubMap("bg-", &O::mBackground, FilledDrawable().GetAttributesMap());
        m.DefSubMap("fg-", &O::mForeground, FilledDrawable().GetAttributesMap());
        // Its "text", "text-color" and the font entries are replaced below by the composite's own.
        m.DefSubMap("", &O::mText, textMap);
        m.DefSubMap("border-", &O::mBorder, StrokeDrawable().GetAttributesMap());

        m.DefAccessors("title", [cast](const AttributesHolder& h) -> AttributeValue { return AttributeValue::Reference(cast(h).GetTitle()); },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetTitle(v.ToString()); }, std::string());
        DefInherited(m, "border", &O::mBorderEnabled, false, false);
        DefInherited(m, "border-style", &O::mBorderSides, All, static_cast<uint32_t>(All));
        DefInherited(m, "rounded-corners", &O::mRoundedCorners, None, static_cast<uint32_t>(None),
                     [](const std::string& text, const std::string& name) -> AttributeValue {
                         return static_cast<uint32_t>(GetSidesFromAttribute(text, name, 2));
                     });
        lengthEntry(m, "rounded-corners-size", &O::mCornerSize);
        lengthEntry(m, "border-offset", &O::mBorderOffset);
        m.DefAccessors("text", [cast](const AttributesHolder& h) -> AttributeValue { return AttributeValue::Reference(cast(h).GetText()); },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetText(v.ToString()); }, std::string());
        textEntry(m, "ellipsize", "text-ellipsize");
        textBounds(m, "text-x", 0);
        textBounds(m, "text-y", 1);
        textBounds(m, "text-w", 2);
        textBounds(m, "text-h", 3);
        m.DefAccessors("text-color", [cast](const AttributesHolder& h) -> AttributeValue { return cast(h).GetTextColour(); },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).SetTextColour(v.ToColour()); },
                       juce::Colour(0xFF000000u));
        DefInherited(m, "text-display", &O::mTextDisplay, true, true);
        textEntry(m, "fitted-max-lines", "text-fitted-max-lines");
        textEntry(m, "fitted-horizontal-squeeze", "text-fitted-max-amount");
        textEntry(m, "fontsize", "text-fontsize");
        m.DefAccessors("font", [cast](const AttributesHolder& h) -> AttributeValue { return cast(h).mText.GetFontName(); },
                       [edit](AttributesHolder& h, const AttributeValue& v) {
                           edit(h).SetTextFont(OFont::GetInstance()->GetFont(v.ToString()), false);
                       },
                       std::string("<Sans-Serif>"));
        textEntry(m, "underline", "text-underline");
        m.DefAccessors("uppercase", [cast](const AttributesHolder& h) -> AttributeValue { return cast(h).mText.GetCaseMode() == 1; },
                       [edit](AttributesHolder& h, const AttributeValue& v) { edit(h).mText.SetCaseMode(v.ToBool() ? 1 : 0); },
                       false);
        return m;
    }();
    return map;
}

void ODrawable::SetArea(const juce::Rectangle<float>& area)
{
    IDrawable::SetArea(area);
    const juce::Rectangle<float> r = GetEffectiveBounds();
    for (IDrawable* part : { static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                             static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground) })
        part->SetArea(r);
}

void ODrawable::SetBounds(const juce::Rectangle<float>& bounds)
{
    IDrawable::SetBounds(bounds);
    for (IDrawable* part : { static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                             static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground) })
        part->SetArea(bounds);
}

void ODrawable::SetParent(IDrawable* parent)
{
    mParent = parent;
    ODrawable* p = static_cast<ODrawable*>(parent);
    mBackground.SetParent(p != nullptr ? &p->mBackground : nullptr);
    mBorder.SetParent(p != nullptr ? &p->mBorder : nullptr);
    mText.SetParent(p != nullptr ? &p->mText : nullptr);
    mForeground.SetParent(p != nullptr ? &p->mForeground : nullptr);
}

void ODrawable::SetContext(DeclarativeUI::OrvessaContext* context)
{
    mContext = context;
    for (IDrawable* part : { static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                             static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground) })
        part->SetContext(context);
}

void ODrawable::SetRepaintHandler(RepaintHandler* handler)
{
    mRepaintHandler = handler;
    for (IDrawable* part : { static_cast<IDrawable*>(&mBackground), static_cast<IDrawable*>(&mBorder),
                             static_cast<IDrawable*>(&mText), static_cast<IDrawable*>(&mForeground) })
        part->SetRepaintHandler(handler);
}

void ODrawable::SetTextFont(const juce::Font& font, bool withSize)
{
    mText.SetFont(font);
    if (withSize)
        mText.SetFontSize(font.getHeightInPoints());
}

float ODrawable::ScaledLength(std::optional<float> ODrawable::*member) const
{
    const ODrawable* holder = Holder(this, member);
    return holder == nullptr ? 0.0f : GeometryValue(static_cast<double>(*(holder->*member)) * holder->GetScaleFactor());
}

float ODrawable::GetCornerSize() const
{
    return ScaledLength(&ODrawable::mCornerSize);
}

juce::Rectangle<float> ODrawable::OutlineRect(const std::optional<juce::Rectangle<float>>& rect) const
{
    return rect ? *rect : GetEffectiveBounds();
}

DrawableShape ODrawable::BuildFillPath(std::optional<juce::Rectangle<float>> rect) const
{
    const juce::Rectangle<float> r = OutlineRect(rect);
    float cs = GetCornerSize();
    const uint32_t corners = GetRoundedCorners();
    const float off = ScaledLength(&ODrawable::mBorderOffset);
    const juce::Rectangle<float> inner(r.getX() + off, r.getY() + off, std::max(r.getWidth() - 2 * off, 0.0f),
                                       std::max(r.getHeight() - 2 * off, 0.0f));
    if (corners == None || !(cs > 0.0f))
    {
        DrawableShape shape;
        shape.rect = inner;
        return shape;
    }
    if (IsBorderEnabled() && NearestOr(this, &ODrawable::mBorderSides, All) != None && !mBorder.IsInvisible())
        cs = std::max(cs - off + mBorder.GetThickness(), 0.0f);
    juce::Path path;
    AddRoundedRectangle(path, inner, cs, corners);
    return PathShape(std::move(path), r);
}

DrawableShape ODrawable::BuildStrokePath(std::optional<float> thickness, std::optional<juce::Rectangle<float>> rect) const
{
    const juce::Rectangle<float> r = OutlineRect(rect);
    const float cs = GetCornerSize();
    const uint32_t corners = GetRoundedCorners();
    const float d = thickness ? *thickness : mBorder.GetThickness();
    const float x0 = r.getX() + d / 2, y0 = r.getY() + d / 2;
    const float w0 = std::max(r.getWidth() - d, 0.0f), h0 = std::max(r.getHeight() - d, 0.0f);
    const float x1 = x0 + w0, y1 = y0 + h0;
    const auto* sidesValue = Nearest(this, &ODrawable::mBorderSides);
    const uint32_t sides = sidesValue != nullptr ? static_cast<uint32_t>(**sidesValue) : All;
    juce::Path path;
    if (sides == All)
    {
        if (corners != None)
            AddRoundedRectangle(path, { x0, y0, w0, h0 }, cs, corners);
        else
        {
            path.startNewSubPath(x0, y1);
            path.lineTo(x0, y0);
            path.lineTo(x1, y0);
            path.lineTo(x1, y1);
            path.closeSubPath();
        }
        return PathShape(std::move(path), r);
    }

    // Only the selected sides, as open lines: top, right, bottom, left, each joining the one
    // before it when that one is drawn.
    const float rx = std::min(w0 / 2, cs), ry = std::min(h0 / 2, cs);
    const auto rounded = [&](uint32_t a, uint32_t b) { return cs > 0.0f && CornerSelected(corners, a, b); };
    const bool tl = rounded(Top, Left), tr = rounded(Top, Right), br = rounded(Bottom, Right), bl = rounded(Bottom, Left);
    const auto drawn = [&](uint32_t which) { return (sides & which) != 0; };
    const float half = d / 2;
    bool previousDrawn = false;
    const auto side = [&](uint32_t which, juce::Point<float> from, juce::Point<float> to) {
        if (!drawn(which))
        {
            previousDrawn = false;
            return false;
        }
        if (!previousDrawn)
            path.startNewSubPath(from);
        path.lineTo(to);
        previousDrawn = true;
        return true;
    };
    // Where a side ends next to a corner: at the radius when rounded, at the inset corner when
    // the neighbour is drawn, else half the thickness further, on the rectangle's edge.
    const auto end = [&](bool round, uint32_t neighbour, float corner, float radius, float outward) {
        if (round)
            return corner - outward * radius;
        return drawn(neighbour) ? corner : corner + outward * half;
    };
    if (side(Top, { end(tl, Left, x0, rx, -1), y0 }, { end(tr, Right, x1, rx, 1), y0 }) && tr && drawn(Right))
        path.cubicTo(x1 - 0.45f * rx, y0, x1, y0 + 0.45f * ry, x1, y0 + ry);
    if (side(Right, { x1, end(tr, Top, y0, ry, -1) }, { x1, end(br, Bottom, y1, ry, 1) }) && br && drawn(Bottom))
        path.cubicTo(x1, y1 - 0.45f * ry, x1 - 0.45f * rx, y1, x1 - rx, y1);
    if (side(Bottom, { end(br, Right, x1, rx, 1), y1 }, { end(bl, Left, x0, rx, -1), y1 }) && bl && drawn(Left))
        path.cubicTo(x0 + 0.45f * rx, y1, x0, y1 - 0.45f * ry, x0, y1 - ry);
    if (side(Left, { x0, end(bl, Bottom, y1, ry, 1) }, { x0, end(tl, Top, y0, ry, -1) }) && tl && drawn(Top))
        path.cubicTo(x0, y0 + 0.45f * ry, x0 + 0.45f * rx, y0, x0 + rx, y0);
    return PathShape(std::move(path), r);
}

DrawableShape ODrawable::HitTestShape() const
{
    const float w = IsBorderEnabled() ? mBorder.GetThickness() : 0.0f;
    DrawableShape s = GetShapePath();
    if (w == 0.0f)
        return s;
    if (s.kind != DrawableShape::Kind::Path)
    {
        const juce::Rectangle<float> r = s.rect;
        s.path.clear();
        s.rect = { r.getX() + w, r.getY() + w, std::max(r.getWidth() - 2 * w, 0.0f), std::max(r.getHeight() - 2 * w, 0.0f) };
        return s;
    }
    const juce::Rectangle<float> b = s.path.getBounds();
    s.path.applyTransform(juce::AffineTransform::scale(1.0f - 2 * w / std::max(b.getWidth(), 1.0f),
                                                       1.0f - 2 * w / std::max(b.getHeight(), 1.0f))
                              .translated(w, w));
    s.rect = s.path.getBounds();
    return s;
}

void ODrawable::Draw(juce::Graphics& g)
{
    mBackground.DrawShape(g, BuildFillPath());
    DrawTextPart(g);
    DrawStrokePart(g);
    mForeground.DrawShape(g, BuildFillPath());
}

void ODrawable::DrawTextPart(juce::Graphics& g)
{
    if (!NearestOr(this, &ODrawable::mTextDisplay, true) || mText.IsInvisible())
        return;
    const juce::Rectangle<float> r = GetEffectiveBounds();
    if (r.getX() == 0.0f && r.getY() == 0.0f)
    {
        mText.Draw(g);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::translation(r.getX(), r.getY()));
    mText.Draw(g);
}

void ODrawable::DrawStrokePart(juce::Graphics& g)
{
    if (!IsBorderEnabled() || NearestOr(this, &ODrawable::mBorderSides, All) == None || mBorder.IsInvisible())
        return;
    mBorder.DrawShape(g, BuildStrokePath());
}

void ODrawable::FillShape(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    const DrawableShape s = BuildFillPath();
    g.setColour(colour);
    switch (s.kind)
    {
    case DrawableShape::Kind::Rectangle: g.fillRect(s.rect); break;
    case DrawableShape::Kind::Ellipse: g.fillEllipse(s.rect); break;
    case DrawableShape::Kind::Path: g.fillPath(s.path); break;
    }
}

void ODrawable::StrokeShape(juce::Graphics& g, juce::Colour colour, float thickness, const juce::Rectangle<float>& rect) const
{
    const StrokeDrawable stroke = StrokeDrawable::Override(mBorder, colour, thickness);
    std::optional<juce::Rectangle<float>> area;
    if (rect.getWidth() > 0 && rect.getHeight() > 0)
        area = rect;
    stroke.DrawShape(g, BuildStrokePath(thickness, area));
}

void ODrawable::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                              const std::string& prefix, bool readBounds)
{
    const auto has = [&](const char* start) { return XMLUtils::HasAttributeWithPrefix(prefix + start, node, style); };
    const PrefixedAttributes read(node, style, shared, prefix);
    if (has("bg-"))
        mBackground.SetAttributes(node, style, shared, prefix + "bg-", false);
    if (has("border-"))
        mBorder.SetAttributes(node, style, shared, prefix + "border-", false);
    if (has("text"))
        mText.SetAttributes(node, style, shared, prefix, true);
    if (has("fg-"))
        mForeground.SetAttributes(node, style, shared, prefix + "fg-", false);
    if (const std::string corners = read.Text("rounded-corners"); !corners.empty())
        mRoundedCorners = GetSidesFromAttribute(corners, GetTitle(), 2);
    mCornerSize = read.Number("rounded-corners-size");
    if (mCornerSize && *mCornerSize > 0.0f && GetRoundedCorners() == None)
        mRoundedCorners = All;
    mBorderOffset = read.Number("border-offset");
    if (const std::string sides = read.Text("border-style"); !sides.empty())
        mBorderSides = GetSidesFromAttribute(sides, GetTitle(), 3);
    mBorderEnabled = read.Bool("border");
    if (mBorder.GetThickness() > 0.0f && !IsBorderEnabled() && !mBorderEnabled)
        mBorderEnabled = true;
    mTextDisplay = read.Bool("text-display");
    if (readBounds)
        ReadBounds(node, style, shared, prefix);
    if (prefix.empty())
        ReadTextShortcuts(node, style, shared);
}

void ODrawable::ReadTextShortcuts(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    const PrefixedAttributes read(node, style, shared, "");
    if (Gradient::HasGradientAttributes(node, style, ""))
    {
        Gradient gradient;
        Gradient::ReadFromXml(gradient, node, style, shared, GetTitle(), "");
        mBackground.SetGradient(gradient);
    }
    if (const std::string font = read.Text("font"); !font.empty())
        mText.SetFont(OFont::GetInstance()->GetFont(font));
    if (const auto size = read.Number("fontsize"))
        mText.SetFontSize(*size);
    if (const auto ellipsize = read.Bool("ellipsize"))
        mText.SetEllipsize(*ellipsize);
    if (mText.GetLayoutMode() == 2)
    {
        if (read.Find("fitted-max-lines") != nullptr)
            mText.SetFittedMaxLines(
                XMLUtils::GetAttribute<int>("fitted-max-lines", node, style, 0, shared.mNumberConstants, INT_MAX));
        if (const auto squeeze = read.Number("fitted-horizontal-squeeze"))
            mText.SetFittedMaxAmount(*squeeze);
    }
    if (const auto underline = read.Number("underline"))
        mText.SetUnderline(*underline != 0.0f);
    if (const auto uppercase = read.Number("uppercase"))
        mText.SetCaseMode(*uppercase != 0.0f ? 1 : 0);
    if (const auto spacing = read.Number("text-spacing"))
        mText.SetCharSpacing(*spacing);
}

} // namespace Orvessa::DuzeZeroduzOze
