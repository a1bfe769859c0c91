#pragma once
// Loads named items from any number of threads, each name once per process; different
// names load in parallel. Derived classes read the item named by currentName in LoadItem.

#include <cstdint>
#include <string>

namespace Orvessa {

class MultiThreadLoader
{
public:
    virtual ~MultiThreadLoader();

    // The stored status of the name, loading it first if no load has succeeded yet.
    // 0 means "not loaded" (the next call tries again); 2 means LoadItem threw.
    int32_t Load(const std::string& name, void* argument);

protected:
    // Loads the item named by currentName; its result becomes the name's status.
    virtual int32_t LoadItem(void* argument) = 0;
    // Asked, under the name's lock, of a name already loaded: true when what the load made has
    // since gone, so that the name is loaded again.
    virtual bool IsItemGone() const { return false; }

    std::string currentName;
};

} // namespace Orvessa
