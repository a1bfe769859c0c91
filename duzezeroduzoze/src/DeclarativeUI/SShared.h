#pragma once
// The build context handed to every reader of an editor description: the constants of
// BasicShared plus the predefined styles and the named components. A thin form until the
// UI builder brings the full one.

#include "duzezeroduzoze/src/Utils/BasicShared.h"
#include "basictools/xml_tools/xml_tools.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class IParameterControllerGenerator;

class SShared : public BasicShared
{
public:
    // The editor is built as an instrument slot inside another view.
    bool mHosted = false;
    // The host the plug-in runs in, copied from the controller.
    int32_t mHostKind = 0;

    Signals* FindSignalSource(const std::string&) override { return nullptr; }
    Slots* FindSlotTarget(const std::string&) override { return nullptr; }

    std::map<std::string, const XmlNode*, std::less<>> mPredefinedStyles;
    std::map<std::string, juce::Component*, std::less<>> mComponents;
    // Placement checks that children stay inside their parents.
    bool mBoundsChecking = true;

    // ---- Parameter binding
    // Component name, parameter text, internal flag → parameter id, or −1 for an unknown text.
    std::function<int32_t(const std::string&, const std::string&, bool)> mParamIdResolver;
    // An unknown parameter text stops the build instead of being read as a number.
    bool mStrictParamIds = false;
    IParameterControllerGenerator* mParamControllerGenerator = nullptr;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI

namespace Orvessa::DuzeZeroduzOze::UIBuilderUtils {

// The style named by the element's "predefined-style" attribute, or null without one; an
// unknown style throws "Style " + name + " not existing".
const XmlNode* GetStyleNode(const XmlNode* element, const DeclarativeUI::SShared& shared);

} // namespace Orvessa::DuzeZeroduzOze::UIBuilderUtils
