#pragma once
// The engine library's one entry point and the factory it returns: names the engine and creates
// processors. Both deliverables include this header; the bundle reads the three strings directly
// from the object, right after its table pointer.

#include "engine/interface/ProcessorInterface.h"

#include <cstddef>
#include <cstdint>

namespace Orvessa::Processor {

inline constexpr size_t kFactoryStringSize = 256;

class IProcessorFactory
{
public:
    // Level of the processor interface the factory's processors implement.
    virtual uint32_t GetInterfaceVersion() = 0; // 0
    // A new processor owned by the caller (released only through its deleting destructor),
    // or null when its memory could not be obtained.
    virtual IProcessor* CreateProcessor() = 0; // 1
    virtual ~IProcessorFactory() = default; // 2, 3

    // NUL-terminated; the bytes after the terminator are unspecified.
    char version[kFactoryStringSize];
    char vendor[kFactoryStringSize];
    char name[kFactoryStringSize];
};

// The exported entry: each call returns a new factory that the caller deletes.
using GetProcessorFactoryFunction = IProcessorFactory* (*)();
inline constexpr const char* kGetProcessorFactorySymbol = "GetProcessorFactory";
// Looked up by the bundle as well; an engine may leave it out.
inline constexpr const char* kGetPreProcessorFactorySymbol = "GetPreProcessorFactory";

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(IProcessorFactory, version) == 8);
static_assert(offsetof(IProcessorFactory, vendor) == 264);
static_assert(offsetof(IProcessorFactory, name) == 520);
static_assert(sizeof(IProcessorFactory) == 776);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

} // namespace Orvessa::Processor
