#pragma once
// The signal objects a wired object offers by name, made the first time a connection asks for
// one and owned until the object goes: components, parameter bindings and mouse groups keep
// their signals here instead of as one member per name.

#include "duzezeroduzoze/src/DeclarativeUI/ComponentNames.h"
#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include <tsl/robin_map.h>

#include <memory>
#include <string>
#include <string_view>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SignalStore
{
public:
    // Makes the signal `name` of `kind` and registers it in `signals`; a signal made earlier under
    // that name is kept, since the registry already points at it. False for a kind outside the
    // thirteen signatures.
    bool Create(Signals& signals, std::string_view name, int32_t kind);
    // The same for a name of `table`; false for any other name.
    template <size_t N>
    bool CreateFromTable(Signals& signals, const std::array<ComponentNames::NamedKind, N>& table, std::string_view name)
    {
        const auto kind = ComponentNames::Find(table, name);
        return kind.has_value() && Create(signals, name, *kind);
    }

    // The signal to emit, null until something asked for it (or when it has another signature),
    // so that an object emits only what is connected.
    template <typename Sig>
    Signal<Sig>* Find(std::string_view name) const
    {
        const auto it = mSignals.find(name);
        if (it == mSignals.end() || it->second.kind != KindOfSignature<Sig>())
            return nullptr;
        return static_cast<Signal<Sig>*>(it->second.object.get());
    }

    // Destroys every signal object; the registry's entries for them must not be used afterwards.
    void Clear() { mSignals.clear(); }

private:
    struct Owned
    {
        int32_t kind = -1;
        std::shared_ptr<void> object;
    };
    tsl::robin_map<std::string, Owned, Detail::NameHash, std::equal_to<>> mSignals;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
