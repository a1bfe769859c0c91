#pragma once
// The listeners of parameter ids, per instrument slot: an active table that is told of changes
// and a pending one filled while a slot is replaced in the background; and the listener base.

#include "wrapperlib/src/Params/ParamValue.h"

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include <array>
#include <cstdint>

namespace Orvessa::WrapperLib {

class ParamListenerRegistry;

class IParamListener
{
public:
    IParamListener() = default;
    IParamListener(const IParamListener&) = delete;
    IParamListener& operator=(const IParamListener&) = delete;
    // Removes itself from every registry it is registered with.
    virtual ~IParamListener();
    virtual void OnParamChanged(uint32_t id, const ParamValue& value, uint32_t origin) = 0;

private:
    friend class ParamListenerRegistry;
    tsl::robin_map<uint32_t, ParamListenerRegistry*> mRegistrations;
    bool mBeingDestroyed = false;
};

class ParamListenerRegistry
{
public:
    static constexpr uint32_t kSlotCount = 3;

    ParamListenerRegistry() = default;
    ~ParamListenerRegistry();
    ParamListenerRegistry(const ParamListenerRegistry&) = delete;
    ParamListenerRegistry& operator=(const ParamListenerRegistry&) = delete;

    // A listener registered twice for one id is one registration. Ids of slot 3 and above are
    // refused (false).
    bool AddListener(uint32_t id, IParamListener* listener, bool pending);
    void RemoveListener(uint32_t id, IParamListener* listener);
    // Tells the active listeners of the id, in no defined order. Listeners added meanwhile are told
    // next time; listeners removed meanwhile are not told.
    void NotifyParamListeners(uint32_t id, const ParamValue& value, uint32_t origin);
    // Moves the slot's pending registrations into its active table.
    void CommitPending(uint32_t slot);
    void EmptyTable(uint32_t slot, bool pending);
    // Empties every table and refuses removals until EnableRemoval.
    void ClearAll();
    void EnableRemoval() { mRemovalDisabled = false; }

    bool IsRegistered(uint32_t id, const IParamListener* listener, bool pending = false) const;

private:
    using ListenerSet = tsl::robin_set<IParamListener*>;
    using Table = tsl::robin_map<uint32_t, ListenerSet>;

    std::array<std::array<Table, 2>, kSlotCount> mTables;
    bool mRemovalDisabled = false;
};

} // namespace Orvessa::WrapperLib
