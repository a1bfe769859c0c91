#pragma once
// The two plug-in interfaces that hosts of the NKS standard query for: answers to host queries
// and the parameter metadata, as COM-style interfaces on the VST3 base.

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace nks {

class INKS1Plugin : public Steinberg::FUnknown
{
public:
    // Answers one host query; false when the plug-in has no answer.
    virtual bool PLUGIN_API AnswerNKSHostQuery(Steinberg::int32 query, Steinberg::int32 value,
                                               Steinberg::int32& answer) = 0;
    static const Steinberg::FUID iid;
};

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    // Writes the metadata into `stream`: 0 on success, 1 otherwise.
    virtual Steinberg::int32 PLUGIN_API GetNKSMetadata(Steinberg::IBStream* stream) = 0;
    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKS1Plugin, 0x4E4B5331, 0x506C7567, 0x696E4166, 0x30303031)
DECLARE_CLASS_IID(INKSMetadataPlugin, 0x4E4B534D, 0x65746144, 0x61746150, 0x30303031)

} // namespace nks
