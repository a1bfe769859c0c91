#pragma once
// The base of every painted layer of an editor component: its parent chain (through which it
// inherits its rectangle and its style), its rectangle relative to a reference area, the
// display-scale context, the repaint notice, and the outline record DrawableShape.

#include "basictools/xml_tools/xml_tools.h"
#include "duzezeroduzoze/src/DeclarativeUI/AttributesMap.h"
#include "duzezeroduzoze/src/DeclarativeUI/OrvessaContext.h"
#include "duzezeroduzoze/src/DeclarativeUI/SShared.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

namespace Orvessa::DuzeZeroduzOze {

// Coordinates and lengths that drawables work out are held within a million pixels: no screen
// shows more, sums and products of them stay finite whatever a description says, and JUCE's
// renderer, which counts in 1/256 pixel in an int, can take them. Not a number counts as 0.
inline constexpr double kLongestLength = 1e6;
float GeometryValue(double value);

struct DrawableShape
{
    enum class Kind : int32_t
    {
        Rectangle = 0,
        Ellipse = 1,
        Path = 2,
    };
    Kind kind = Kind::Rectangle;
    juce::Path path;
    juce::Rectangle<float> rect;

    bool operator==(const DrawableShape& other) const;
    juce::Path ToPath() const;
};

// Reads the attributes prefix + key of an element, falling back to its style element: what
// every drawable's SetAttributes needs. Absent attributes give no value.
class PrefixedAttributes
{
public:
    PrefixedAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared, std::string prefix)
        : mNode(node), mStyle(style), mShared(shared), mPrefix(std::move(prefix))
    {
    }
    XmlAttribute* Find(std::string_view key) const;
    // An arithmetic expression over the number constants, refused above the largest float.
    std::optional<float> Number(std::string_view key) const;
    // "0", "1", "false", "true" or a number constant's rounded value.
    std::optional<bool> Bool(std::string_view key) const;
    // The text with the string constants substituted; empty when absent.
    std::string Text(std::string_view key) const;
    DeclarativeUI::SShared& Shared() const { return mShared; }

private:
    const XmlNode* mNode;
    const XmlNode* mStyle;
    DeclarativeUI::SShared& mShared;
    std::string mPrefix;
};

class IDrawable : public AttributesHolder
{
public:
    class RepaintHandler
    {
    public:
        virtual ~RepaintHandler() = default;
        virtual void RepaintDrawable(IDrawable& changed) = 0;
    };

    explicit IDrawable(std::string title = {}) : mTitle(std::move(title)) {}

    virtual void Draw(juce::Graphics& g) = 0;
    virtual void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                               const std::string& prefix, bool readBounds) = 0;
    virtual void ReadBounds(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared,
                            const std::string& prefix);
    virtual void SetArea(const juce::Rectangle<float>& area);
    virtual void SetBounds(const juce::Rectangle<float>& bounds);
    virtual void SetParent(IDrawable* parent) { mParent = parent; }
    virtual IDrawable* GetParent() const { return mParent; }
    virtual void SetContext(DeclarativeUI::OrvessaContext* context) { mContext = context; }
    virtual void SetRepaintHandler(RepaintHandler* handler) { mRepaintHandler = handler; }

    const std::string& GetTitle() const { return mTitle; }
    void SetTitle(const std::string& title) { mTitle = title; }
    juce::Rectangle<float> GetEffectiveBounds() const;
    // The first context from this drawable up its chain, or null.
    DeclarativeUI::OrvessaContext* FindContext() const;
    // The display scale of that context, 1 without one.
    float GetScaleFactor() const;
    juce::Rectangle<float> GetNearestArea() const;

protected:
    // Tells the first repaint handler up the chain that this drawable changed.
    void AnnounceChange();

    // The nearest set value of an optional member along the parent chain.
    template <typename D, typename T>
    static const std::optional<T>* Nearest(const D* start, std::optional<T> D::*member)
    {
        for (const D* d = start; d != nullptr; d = static_cast<const D*>(d->GetParent()))
            if ((d->*member).has_value())
                return &(d->*member);
        return nullptr;
    }
    // The drawable on the chain that holds the nearest value (for its scale factor).
    template <typename D, typename T>
    static const D* Holder(const D* start, std::optional<T> D::*member)
    {
        for (const D* d = start; d != nullptr; d = static_cast<const D*>(d->GetParent()))
            if ((d->*member).has_value())
                return d;
        return nullptr;
    }
    // The nearest value, or `fallback` when no drawable on the chain sets one.
    template <typename D, typename T>
    static T NearestOr(const D* start, std::optional<T> D::*member, T fallback)
    {
        const auto* value = Nearest(start, member);
        return value != nullptr ? **value : fallback;
    }
    // The setter rule: nothing when set and equal, else store and announce.
    template <typename T>
    void SetProperty(std::optional<T>& member, const T& value)
    {
        if (member.has_value() && *member == value)
            return;
        member = value;
        AnnounceChange();
    }
    // A table entry for an inherited property: reads the nearest value (`fallback` when none),
    // writes the drawable's own value by the setter rule.
    template <typename D, typename T>
    static void DefInherited(AttributesMap& map, std::string_view name, std::optional<T> D::*member, T fallback,
                             AttributeValue declared, AttributesMap::Parser parser = nullptr)
    {
        map.DefAccessors(
            name,
            [member, fallback](const AttributesHolder& h) -> AttributeValue {
                return NearestOr(&AttributesMap::Cast<D>(h), member, fallback);
            },
            [member](AttributesHolder& h, const AttributeValue& v) {
                D& d = AttributesMap::Cast<D>(h);
                d.SetProperty(d.*member, AttributesMap::FromValue<T>(v));
            },
            std::move(declared), 0, std::move(parser));
    }

    IDrawable* mParent = nullptr;
    RepaintHandler* mRepaintHandler = nullptr;
    DeclarativeUI::OrvessaContext* mContext = nullptr;
    std::string mTitle;
    std::optional<juce::Rectangle<float>> mArea;
    std::optional<juce::Rectangle<float>> mRelativeBounds;
    std::optional<juce::Rectangle<float>> mAbsoluteBounds;
};

} // namespace Orvessa::DuzeZeroduzOze
