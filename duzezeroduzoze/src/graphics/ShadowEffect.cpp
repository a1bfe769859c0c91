#include "duzezeroduzoze/src/graphics/ShadowEffect.h"

#include "basictools/CException.h"
#include "basictools/logging/CLog.h"
#include "duzezeroduzoze/src/OColour.h"
#include "duzezeroduzoze/src/Utils/XMLUtils.h"

#include <cmath>
#include <limits>
#include <vector>

namespace Orvessa::DuzeZeroduzOze {

void ShadowEffect::ReadAttributes(ShadowEffect& effect, const XmlNode* node, const XmlNode* style,
                                  DeclarativeUI::SShared& shared, const std::string& prefix)
{
    const XmlAttribute* enabled = XMLUtils::FindAttribute(prefix + "shadow", node, style);
    effect.mEnabled = enabled != nullptr
        && XMLUtils::GetBoolValue({ enabled->value(), enabled->value_size() }, { node->name(), node->name_size() },
                                  prefix + "shadow", shared.mNumberConstants);
    if (const auto colour = OColour::FindColourAttribute(prefix + "shadow-color", node, style, shared))
        effect.mColour = *colour;
    effect.mRadius = XMLUtils::GetAttribute<float>(prefix + "shadow-radius", node, style, effect.mRadius,
                                                   shared.mNumberConstants, std::numeric_limits<float>::max());
    const std::string offset = XMLUtils::GetStringAttribute(shared, prefix + "shadow-offset", node, style, "");
    if (offset.empty())
        return;
    std::vector<std::string> pieces;
    SplitString(offset, pieces, ",");
    if (pieces.size() != 2)
        throw CException("[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"" + offset + "\".",
                         "duzezeroduzoze/src/graphics/ShadowEffect", 108);
    int xy[2];
    for (int i = 0; i < 2; ++i)
    {
        const double value = std::trunc(XMLUtils::EvaluateNumber(shared, pieces[static_cast<size_t>(i)]));
        // An offset no screen could show keeps the one the record holds.
        if (!(std::fabs(value) < (1 << 24)))
        {
            CLog::GetInstance()->LogMessage("gui", CLog::kWarning, "[ShadowEffect] shadow offset out of range, kept: ", offset);
            return;
        }
        xy[i] = static_cast<int>(value);
    }
    effect.mOffset = { xy[0], xy[1] };
}

} // namespace Orvessa::DuzeZeroduzOze
