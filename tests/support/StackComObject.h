#pragma once
// A host object that a test keeps on its stack and hands to the plug-in: no reference counting,
// and no interface beyond the one it implements.

#include "pluginterfaces/base/funknown.h"

namespace TestSupport {

template <typename Interface>
class StackComObject : public Interface
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

} // namespace TestSupport
