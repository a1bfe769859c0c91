#pragma once
// The interface of a factory class that maps state saved by an older plug-in format onto the
// classes of this module, with its published identifier. The SDK copy we build against predates it.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace Steinberg {

class IPluginCompatibility : public FUnknown
{
public:
    // Writes a UTF-8 JSON text describing which classes replace which older ones.
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)

} // namespace Steinberg
