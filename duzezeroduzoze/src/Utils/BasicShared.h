#pragma once
// The base of every build context of a description: its string, colour and number constants,
// its syntax version, and the lookups of signal sources, slot targets and item lists.

#include "basictools/stlutils/utils.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze {

namespace DeclarativeUI {
class Signals;
class Slots;
} // namespace DeclarativeUI

using ColourConstants = std::map<std::string, juce::Colour, std::less<>>;

class BasicShared
{
public:
    virtual ~BasicShared() = default;

    // The signal holder of the component or action of that name, or null.
    virtual DeclarativeUI::Signals* FindSignalSource(const std::string& name) = 0;
    // The slot holder of the component or action of that name, or null.
    virtual DeclarativeUI::Slots* FindSlotTarget(const std::string& name) = 0;
    // The text with string constants substituted as the syntax version asks.
    virtual std::string GetItemList(const std::string& text);

    void SetSyntaxVersion(int version)
    {
        mSyntaxVersion = version;
        mDollarSyntax = version > 1;
    }

    // Strict substitution ("${NAME}" under syntax 2 and above, resolution under syntax 1).
    std::string Substitute(std::string_view text) const;
    // Lenient substitution: unknown "${NAME}" references stay as written.
    std::string SubstituteLeniently(std::string_view text) const;

    ConstantsMap mStringConstants;
    ColourConstants mColourConstants;
    NumericConstants mNumberConstants;
    int mSyntaxVersion = 1;
    bool mDollarSyntax = false;
};

} // namespace Orvessa::DuzeZeroduzOze
