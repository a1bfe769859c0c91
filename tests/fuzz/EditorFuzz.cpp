#include "tests/fuzz/EditorFuzz.h"

#include "basictools/CException.h"
#include "basictools/resources/Resources.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace EditorFuzz {

void Initialise()
{
    static const bool done = [] {
        unsetenv("DISPLAY");
        juce::MessageManager::getInstance();
        Orvessa::Resources::GetInstance()->AddNewResourcesPath(std::string(TARSYN_GUI_RESOURCES_DIR) + "/");
        return true;
    }();
    (void)done;
}

Orvessa::DuzeZeroduzOze::DeclarativeUI::SShared MakeShared()
{
    Orvessa::DuzeZeroduzOze::DeclarativeUI::SShared shared;
    shared.SetSyntaxVersion(2);
    shared.mStringConstants["NAME"] = "panel";
    shared.mStringConstants["B"] = "LUE";
    shared.mStringConstants["NESTED"] = "${NAME}-${B}";
    shared.mColourConstants["BLUE"] = juce::Colour(0xFF0000FFu);
    shared.mColourConstants["remix-bg"] = juce::Colour(0xFF808080u);
    shared.mNumberConstants["W"] = 120.0;
    shared.mNumberConstants["BIG"] = 3.0e38;
    shared.mNumberConstants["ONE"] = 1.0;
    return shared;
}

std::unique_ptr<Orvessa::XmlDocumentHolder> ParseElement(const uint8_t* data, std::size_t size)
{
    Initialise();
    try
    {
        auto holder = Orvessa::ParseXmlString(std::string(reinterpret_cast<const char*>(data), size), true);
        const Orvessa::XmlNode* root = holder->GetRoot();
        return root != nullptr && root->type() == rapidxml::node_element ? std::move(holder) : nullptr;
    }
    catch (const Orvessa::CException&)
    {
        return nullptr;
    }
}

} // namespace EditorFuzz
