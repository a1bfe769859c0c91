#include "duzezeroduzoze/src/OLookAndFeel.h"

#include "basictools/CException.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/OFont.h"

namespace Orvessa::DuzeZeroduzOze {

OLookAndFeel::OLookAndFeel()
    : BaseLookAndFeel("")
{
}

OLookAndFeel::~OLookAndFeel()
{
    OColour::DestroyInstance();
    OFont::DestroyInstance();
}

bool OLookAndFeel::InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    BaseLookAndFeel::InitFromXML(node, shared, [](const std::string& name, juce::Colour colour) {
        OColour::GetInstance()->SetColour(name, colour);
    });
    for (const auto& [key, ids] : LookAndFeelColourKeys())
    {
        const juce::Colour colour = NamedColour(key);
        for (const int id : ids)
            setColour(id, colour);
    }
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze
