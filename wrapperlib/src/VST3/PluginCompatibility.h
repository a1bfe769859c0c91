#pragma once
// Tells a host which class of this module replaces the plug-in's older VST2 version, so that a
// project saved with that version opens with this one.

#include "platform/vst3/IPluginCompatibility.h"

#include "base/source/fobject.h"

#include <string>

namespace Orvessa::WrapperLib {

class PluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    PluginCompatibility() = default;

    // The one-line JSON text for `pluginName`: the audio module's class identifier as "New" and
    // the identifier VST3 hosts give the VST2 plug-in as the one "Old" entry.
    static std::string CompatibilityJson(const std::string& pluginName);
    // Writes that text to `stream` in one call. Anything but the whole text written is an error,
    // logged and answered with the stream's result (kResultFalse for a short write).
    static Steinberg::tresult WriteCompatibilityJson(Steinberg::IBStream* stream, const std::string& pluginName);

    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

    // Only FUnknown and IPluginCompatibility are offered.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    REFCOUNT_METHODS(Steinberg::FObject)
    OBJ_METHODS(PluginCompatibility, Steinberg::FObject)
};

} // namespace Orvessa::WrapperLib
