#pragma once
// The registries of named signals and named slots that every wired editor object carries. Names
// are created on demand through the owner's creation hooks, so an object only builds the signals
// and slots that something asks for.

#include "duzezeroduzoze/src/DeclarativeUI/SignalInfo.h"

#include <boost/signals2/connection.hpp>
#include <tsl/robin_map.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class Signals;
class Slots;

inline constexpr const char* kDescriptionCategory = "description";
inline constexpr const char* kInternalCategory = "internal";
inline constexpr const char* kGuiCategory = "gui";

namespace Detail {
// Lets a lookup by a view find a std::string key without building one.
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view> {}(name); }
};
using EntryMap = tsl::robin_map<std::string, SignalInfo, NameHash, std::equal_to<>>;

void LogSecondRegistration(const char* what, std::string_view name);
} // namespace Detail

// Source registry, signal name, destination registry, slot name.
using ConnectionKey = std::tuple<const Signals*, std::string, const Slots*, std::string>;

class Signals
{
public:
    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    virtual ~Signals() = default;

    // The first registration of a name stays; a second one is logged and dropped.
    template <typename Sig>
    void RegisterSignal(std::string_view name, Signal<Sig>* signal)
    {
        if (mEntries.find(name) != mEntries.end())
        {
            Detail::LogSecondRegistration("[RegisterSignal] signal is registered for the second time : ", name);
            return;
        }
        mEntries.emplace(std::string(name), SignalInfo { std::string(name), KindOfSignature<Sig>(), signal });
    }

    // Finds the entry, asking the creation hook for a missing name; `out` is untouched on failure.
    bool GetSignal(const std::string& name, SignalInfo& out);
    // The kind of a signal; throws CException when it cannot be found.
    int32_t GetSignalType(const std::string& name);

    // The connector's table of the live connections made from this registry.
    std::map<ConnectionKey, boost::signals2::connection>& GetConnections() { return mConnections; }

protected:
    // Creates and registers the signal of that name when the owner offers it.
    virtual bool RegisterSignalImpl(const std::string& name);

private:
    Detail::EntryMap mEntries;
    std::map<ConnectionKey, boost::signals2::connection> mConnections;
};

class Slots
{
public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots() = default;

    // The callable is copied; the first registration of a name stays.
    template <typename Sig>
    void RegisterSlot(std::string_view name, const SlotFunction<Sig>& slot)
    {
        if (mEntries.find(name) != mEntries.end())
        {
            Detail::LogSecondRegistration("[RegisterSlot] slot is registered for the second time : ", name);
            return;
        }
        mEntries.emplace(std::string(name), SignalInfo { std::string(name), KindOfSignature<Sig>(), slot });
    }

    bool GetSlot(const std::string& name, SignalInfo& out);
    int32_t GetSlotType(const std::string& name);

    // Expires when the owner ends its incoming connections; every connection into a slot watches it.
    std::weak_ptr<const void> GetLifetime() const { return mLifetime; }

protected:
    virtual bool RegisterSlotImpl(const std::string& name);

    // Ends every connection into this object's slots. Owners call it first in their destructor,
    // so that no emission reaches a half-destroyed object.
    void EndIncomingConnections() { mLifetime.reset(); }

private:
    Detail::EntryMap mEntries;
    std::shared_ptr<const void> mLifetime = std::make_shared<const char>('\0');
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
