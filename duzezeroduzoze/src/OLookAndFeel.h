#pragma once
// The editor's process-wide look-and-feel: its "colour" elements write the named colour table,
// and destroying it ends the colour table and the font cache with it.

#include "basictools/Singleton.h"
#include "duzezeroduzoze/src/BaseLookAndFeel.h"

namespace Orvessa::DuzeZeroduzOze {

class OLookAndFeel : public BaseLookAndFeel, public CSingleton<OLookAndFeel>
{
public:
    ~OLookAndFeel() override;
    using BaseLookAndFeel::InitFromXML;
    bool InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared) override;

private:
    friend class CSingleton<OLookAndFeel>;
    OLookAndFeel();
};

} // namespace Orvessa::DuzeZeroduzOze
