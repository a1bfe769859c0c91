#include "wrapperlib/src/VST3/PluginCompatibility.h"

#include "basictools/logging/CLog.h"
#include "basictools/logging/LogText.h"
#include "wrapperlib/src/VST3/PluginClassIds.h"

#include <cctype>
#include <cstdio>

namespace Steinberg {
DEF_CLASS_IID(IPluginCompatibility)
}

namespace Orvessa::WrapperLib {

using namespace Steinberg;
using LogText::Log;

namespace {

std::string IdText(const FUID& id)
{
    char8 text[33] = {};
    id.toString(text);
    return text;
}

// The identifier VST3 hosts derive for a VST2 plug-in: "VST", its unique identifier and the
// first nine characters of its lower-cased name, as hexadecimal digits.
std::string OldIdentifier(const std::string& pluginName)
{
    std::string lower = pluginName;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char text[40] = {};
    int length = std::snprintf(text, sizeof(text), "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', kVst2UniqueId);
    for (size_t i = 0; i < 9; ++i)
    {
        const unsigned byte = i < lower.size() ? static_cast<unsigned char>(lower[i]) : 0u;
        length += std::snprintf(text + length, sizeof(text) - static_cast<size_t>(length), "%02X", byte);
    }
    FUID id;
    id.fromString(text);
    return IdText(id);
}

} // namespace

std::string PluginCompatibility::CompatibilityJson(const std::string& pluginName)
{
    std::string json = "[{\"New\": \"";
    json += IdText(kProcessorClassId);
    json += "\",\"Old\": [\"";
    json += OldIdentifier(pluginName);
    json += "\"],},]";
    return json;
}

tresult PluginCompatibility::WriteCompatibilityJson(IBStream* stream, const std::string& pluginName)
{
    const std::string json = CompatibilityJson(pluginName);
    if (stream == nullptr)
    {
        Log("parameters", CLog::kError, "[VST2 -> VST3] Failed to open the stream");
        return kResultFalse;
    }
    int32 written = 0;
    tresult result = stream->write(const_cast<char*>(json.data()), static_cast<int32>(json.size()), &written);
    if (result == kResultOk && written != static_cast<int32>(json.size()))
        result = kResultFalse;
    if (result != kResultOk)
    {
        Log("parameters", CLog::kError, "[VST2 -> VST3] Failed to write into the stream");
        return result;
    }
    return kResultOk;
}

tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON(IBStream* stream)
{
    return WriteCompatibilityJson(stream, kPluginName);
}

tresult PLUGIN_API PluginCompatibility::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginCompatibility::iid))
    {
        addRef();
        *obj = static_cast<IPluginCompatibility*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Orvessa::WrapperLib
