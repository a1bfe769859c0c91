#include "wrapperlib/src/Params/ParamListenerRegistry.h"

#include "basictools/logging/CLog.h"
#include "wrapperlib/src/Params/ParamIds.h"

#include <vector>

namespace Orvessa::WrapperLib {

namespace {

constexpr size_t kActive = 0;
constexpr size_t kPending = 1;

} // namespace

IParamListener::~IParamListener()
{
    mBeingDestroyed = true;
    // Copied: removal must not change the map being walked.
    const auto registrations = mRegistrations;
    for (const auto& [id, registry] : registrations)
        registry->RemoveListener(id, this);
    mRegistrations.clear();
}

ParamListenerRegistry::~ParamListenerRegistry()
{
    ClearAll();
}

bool ParamListenerRegistry::AddListener(uint32_t id, IParamListener* listener, bool pending)
{
    const uint32_t slot = InternalParamIds::SlotOf(id);
    if (slot >= kSlotCount || listener == nullptr)
        return false;
    if (!listener->mRegistrations.emplace(id, this).second)
        return true;
    mTables[slot][pending ? kPending : kActive][id].insert(listener);
    return true;
}

void ParamListenerRegistry::RemoveListener(uint32_t id, IParamListener* listener)
{
    if (mRemovalDisabled)
        return;
    const uint32_t slot = InternalParamIds::SlotOf(id);
    if (slot < kSlotCount)
    {
        for (Table& table : mTables[slot])
        {
            auto found = table.find(id);
            if (found == table.end() || found.value().erase(listener) == 0)
                continue;
            if (!listener->mBeingDestroyed)
                listener->mRegistrations.erase(id);
            if (found->second.empty())
                table.erase(found);
            return;
        }
    }
    CLog::GetInstance()->LogMessage("internal", CLog::kWarning, "Param ", id, ":could not find listener to remove ");
}

void ParamListenerRegistry::NotifyParamListeners(uint32_t id, const ParamValue& value, uint32_t origin)
{
    const uint32_t slot = InternalParamIds::SlotOf(id);
    if (slot >= kSlotCount)
        return;
    const Table& active = mTables[slot][kActive];
    const auto found = active.find(id);
    if (found == active.end())
        return;
    const std::vector<IParamListener*> listeners(found->second.begin(), found->second.end());
    for (IParamListener* listener : listeners)
    {
        // A listener that an earlier one removed (or destroyed) in this pass is not called.
        if (IsRegistered(id, listener))
            listener->OnParamChanged(id, value, origin);
    }
}

bool ParamListenerRegistry::IsRegistered(uint32_t id, const IParamListener* listener, bool pending) const
{
    const uint32_t slot = InternalParamIds::SlotOf(id);
    if (slot >= kSlotCount)
        return false;
    const Table& table = mTables[slot][pending ? kPending : kActive];
    const auto found = table.find(id);
    return found != table.end() && found->second.count(const_cast<IParamListener*>(listener)) != 0;
}

void ParamListenerRegistry::CommitPending(uint32_t slot)
{
    if (slot >= kSlotCount)
        return;
    Table& pending = mTables[slot][kPending];
    Table& active = mTables[slot][kActive];
    for (auto& [id, listeners] : pending)
        active[id].insert(listeners.begin(), listeners.end());
    pending.clear();
}

void ParamListenerRegistry::EmptyTable(uint32_t slot, bool pending)
{
    if (slot >= kSlotCount)
        return;
    Table& table = mTables[slot][pending ? kPending : kActive];
    for (const auto& [id, listeners] : table)
    {
        for (IParamListener* listener : listeners)
        {
            // Only the registrations of this table go: the listener may still listen elsewhere.
            if (!listener->mBeingDestroyed)
            {
                const auto registration = listener->mRegistrations.find(id);
                if (registration != listener->mRegistrations.end() && registration->second == this)
                    listener->mRegistrations.erase(registration);
            }
        }
    }
    table.clear();
}

void ParamListenerRegistry::ClearAll()
{
    for (uint32_t slot = 0; slot < kSlotCount; ++slot)
    {
        EmptyTable(slot, false);
        EmptyTable(slot, true);
    }
    mRemovalDisabled = true;
}

} // namespace Orvessa::WrapperLib
