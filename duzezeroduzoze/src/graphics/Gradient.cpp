#include "duzezeroduzoze/src/graphics/Gradient.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"
#include "duzezeroduzoze/src/graphics/BlurredShadow.h"
#include "duzezeroduzoze/src/graphics/IDrawable.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Orvessa::DuzeZeroduzOze {

namespace {

const NumericConstants& NoConstants()
{
    static const NumericConstants none;
    return none;
}

constexpr const char* kGradientAttributes[] = { "gradient-color", "gradient-direction", "gradient-size",
                                                "gradient-type",  "mirror-gradient",    "radial-gradient" };

} // namespace

bool Gradient::HasGradientAttributes(const XmlNode* element, const XmlNode* style, const std::string& prefix)
{
    for (const char* name : kGradientAttributes)
        if (XMLUtils::FindPrefixedAttribute(name, prefix, element, style) != nullptr)
            return true;
    return false;
}

std::array<float, 4> Gradient::ParseGradientDirection(const std::string& text, const std::string& componentName)
{
    if (text == "up")
        return { 0, 1, 0, 0 };
    if (text == "down")
        return { 0, 0, 0, 1 };
    if (text == "left")
        return { 1, 0, 0, 0 };
    if (text == "right")
        return { 0, 0, 1, 0 };
    std::vector<std::string> pieces;
    SplitString(text, pieces, ",");
    if (pieces.size() != 4)
        ORV_THROW("[Gradient] GradientDirection must explicit x0, y0, x1 & y1 coordinates for component " + componentName);
    std::array<float, 4> points {};
    for (size_t i = 0; i < 4; ++i)
    {
        const double value = ArithmeticExpression::Evaluate(pieces[i], NoConstants());
        // A coordinate beyond the float range would become infinite geometry.
        if (std::fabs(value) > std::numeric_limits<float>::max())
            ORV_THROW("[Gradient] GradientDirection coordinate out of range for component " + componentName);
        points[i] = static_cast<float>(value);
    }
    return points;
}

std::vector<Gradient::Stop> Gradient::ParseGradientColours(const std::string& text, const BasicShared* shared)
{
    std::vector<Stop> stops;
    if (text.empty())
        return stops;
    const auto colourOf = [&](const std::string& colour) {
        return shared != nullptr ? OColour::GetColour(*shared, colour) : OColour::ParseColourValue(colour);
    };
    if (text.find(';') == std::string::npos)
    {
        stops.push_back({ 1.0f, colourOf(text) });
        return stops;
    }
    std::vector<std::string> pieces;
    SplitString(text, pieces, ";");
    for (const std::string& piece : pieces)
    {
        const size_t comma = piece.find(',');
        if (comma == std::string::npos)
            ORV_THROW("Bad syntax for gradient-color attribute. Expected \"rel_pos,color;rel_pos,color;...\"");
        const double position = ArithmeticExpression::Evaluate(piece.substr(0, comma),
                                                               shared != nullptr ? shared->mNumberConstants : NoConstants());
        if (std::fabs(position) > std::numeric_limits<float>::max())
            ORV_THROW("gradient-color attribute malformed. Position out of range.");
        stops.push_back({ static_cast<float>(position), colourOf(piece.substr(comma + 1)) });
    }
    if (stops.size() < 2 || stops.front().position != 0.0f || stops.back().position != 1.0f)
        ORV_THROW("gradient-color attribute malformed. You must define at least 2 positions & colors. First position must be "
                  "0.0 and last one must be 1.0.");
    return stops;
}

std::string Gradient::ToString(const std::vector<Stop>& stops)
{
    if (stops.empty())
        return {};
    if (stops.size() == 1)
        return stops.front().colour.toDisplayString(true).toStdString();
    std::string text;
    for (const Stop& stop : stops)
    {
        char position[64];
        std::snprintf(position, sizeof(position), "%f", stop.position);
        if (!text.empty())
            text += ";";
        text += std::string(position) + "," + stop.colour.toDisplayString(true).toStdString();
    }
    return text;
}

bool Gradient::operator!=(const Gradient& other) const
{
    if (mX0 != other.mX0 || mY0 != other.mY0 || mX1 != other.mX1 || mY1 != other.mY1 || mSize != other.mSize
        || mMirror != other.mMirror || mType != other.mType)
        return true;
    if ((mStops.size() == 1) != (other.mStops.size() == 1))
        return true;
    if (mStops.size() == 1)
        return mStops.front().colour != other.mStops.front().colour;
    if (mStops.size() != other.mStops.size())
        return true;
    for (size_t i = 0; i < mStops.size(); ++i)
        if (mStops[i].position != other.mStops[i].position || mStops[i].colour != other.mStops[i].colour)
            return true;
    return false;
}

void Gradient::ReadFromXml(Gradient& gradient, const XmlNode* element, const XmlNode* style, const BasicShared& shared,
                           const std::string& name, const std::string& prefix)
{
    gradient.mStops = ParseGradientColours(
        XMLUtils::GetPrefixedAttributeString(shared, "gradient-color", prefix, element, style, ""), &shared);
    gradient.mSize = XMLUtils::GetAttribute<float>(prefix + "gradient-size", element, style, 1.0f, shared.mNumberConstants,
                                                   std::numeric_limits<float>::max());
    const XmlAttribute* mirror = XMLUtils::FindPrefixedAttribute("mirror-gradient", prefix, element, style);
    gradient.mMirror = mirror != nullptr
        && XMLUtils::GetBoolValue({ mirror->value(), mirror->value_size() }, { element->name(), element->name_size() },
                                  prefix + "mirror-gradient", shared.mNumberConstants);
    const auto points = ParseGradientDirection(
        XMLUtils::GetPrefixedAttributeString(shared, "gradient-direction", prefix, element, style, "down"), name);
    gradient.mX0 = points[0];
    gradient.mY0 = points[1];
    gradient.mX1 = points[2];
    gradient.mY1 = points[3];
    const std::string type = XMLUtils::GetPrefixedAttributeString(shared, "gradient-type", prefix, element, style, "");
    if (type == "linear")
        gradient.mType = Type::Linear;
    else if (type == "radial")
        gradient.mType = Type::Radial;
    else if (type == "angular")
        gradient.mType = Type::Angular;
    else if (type.empty())
        gradient.mType = XMLUtils::GetAttributeBool(prefix + "radial-gradient", element, style, false, shared.mNumberConstants)
            ? Type::Radial
            : Type::Linear;
    else
        ORV_THROW("Unknown gradient-type value. Authorized values are: linear, radial & angular.");
}

juce::ColourGradient Gradient::ToColourGradient(const Gradient& gradient, const juce::Rectangle<float>& area,
                                                const juce::Colour& plainColour)
{
    juce::ColourGradient result;
    result.isRadial = gradient.mType == Type::Radial;
    if (gradient.mStops.empty())
    {
        const float brightness = plainColour.getBrightness();
        result.addColour(0.0, plainColour.withBrightness(brightness * 0.9f));
        result.addColour(1.0, plainColour.withBrightness(std::min(1.0f, brightness * 1.1f)));
    }
    else if (gradient.mStops.size() == 1)
    {
        result.addColour(0.0, plainColour);
        result.addColour(1.0, gradient.mStops.front().colour);
    }
    else
        for (const Stop& stop : gradient.mStops)
            result.addColour(juce::jlimit(0.0, 1.0, static_cast<double>(stop.position)), stop.colour);

    // Worked out in double and held in the drawables' range, so that the points stay finite.
    const double w = area.getWidth(), h = area.getHeight(), x = area.getX(), y = area.getY();
    const double x0 = gradient.mX0 * w, y0 = gradient.mY0 * h, x1 = gradient.mX1 * w, y1 = gradient.mY1 * h;
    const auto point = [](double px, double py) { return juce::Point<float>(GeometryValue(px), GeometryValue(py)); };
    if (!gradient.mMirror)
    {
        result.point2 = point(x + x1, y + y1);
        result.point1 = point(x + x1 + (x0 - x1) * gradient.mSize, y + y1 + (y0 - y1) * gradient.mSize);
        return result;
    }
    result.point1 = point(x + 2 * x0 - x1, y + 2 * y0 - y1);
    result.point2 = point(x + x1, y + y1);
    std::vector<std::pair<double, juce::Colour>> points;
    for (int i = 0; i < result.getNumColours(); ++i)
        points.emplace_back(result.getColourPosition(i), result.getColour(i));
    result.clearColours();
    const double half = gradient.mSize / 2.0;
    for (auto it = points.rbegin(); it != points.rend(); ++it)
    {
        const double r = it->first * half + (0.5 - half);
        result.addColour(juce::jlimit(0.0, 1.0, 0.5 - r), it->second);
        result.addColour(juce::jlimit(0.0, 1.0, 0.5 + r), it->second);
    }
    return result;
}

void Gradient::FillPath(juce::Graphics& g, const juce::Path& path, const juce::ColourGradient& gradient, Type type)
{
    if (type == Type::Linear || type == Type::Radial)
    {
        g.setGradientFill(gradient);
        g.fillPath(path);
        return;
    }
    if (type != Type::Angular)
        return;
    const auto pixels = PixelContainer(path.getBounds());
    if (!pixels)
        return;
    const juce::Rectangle<int> area = pixels->getIntersection(g.getClipBounds());
    if (area.isEmpty())
        return;
    juce::Image sweep(juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
    {
        juce::Image::BitmapData pixels(sweep, juce::Image::BitmapData::writeOnly);
        const juce::Point<float> centre = gradient.point1;
        const float from = std::atan2(gradient.point2.x - centre.x, centre.y - gradient.point2.y);
        constexpr float kTurn = juce::MathConstants<float>::twoPi;
        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const float px = area.getX() + x + 0.5f - centre.x;
                const float py = area.getY() + y + 0.5f - centre.y;
                // Clockwise on screen from "up", relative to the direction of point 2.
                float turn = (std::atan2(px, -py) - from) / kTurn;
                turn -= std::floor(turn);
                pixels.setPixelColour(x, y, gradient.getColourAtPosition(turn));
            }
    }
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(path);
    g.drawImageAt(sweep, area.getX(), area.getY());
}

} // namespace Orvessa::DuzeZeroduzOze
