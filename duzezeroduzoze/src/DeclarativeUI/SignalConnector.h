#pragma once
// Joins a named signal of one object to a named slot of another from a connection text: a bare
// slot name for equal signatures, or a slot name with an argument list ("SetValue($2, 'x')") that
// lets any signature drive any other through an adapter. Also takes such connections apart.

#include "duzezeroduzoze/src/DeclarativeUI/Signals.h"

#include "basictools/logging/CLog.h"

#include <string>
#include <string_view>
#include <vector>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

class SignalConnector
{
public:
    SignalConnector(Signals& source, Slots& destination) : mSource(source), mDestination(destination) {}
    virtual ~SignalConnector() = default;

    // Connects the source's signal to the destination's slot text; false (logged) when refused.
    bool ConnectWithAdapter(const std::string& signalName, const std::string& slotText);
    // Removes the connection made for that signal and slot, whatever its argument list.
    bool Disconnect(const std::string& signalName, const std::string& slotText);

    // Splits an argument list into entries, views into `arguments`; false (logged) when malformed.
    static bool TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

    // Calls `operation.template operator()<Sig>()` for the signature of `kind`.
    template <typename Operation>
    static bool CallWithSignature(int32_t kind, Operation&& operation);

    // Attaches `callable` to the signal of `signal` and records the connection in the source's table.
    template <typename Sig>
    static bool Connect(Signals& source, Slots& destination, const SignalInfo& signal, const SignalInfo& slot,
                        const SlotFunction<Sig>& callable);

private:
    // Finds both entries; a missing one is logged with `function` as the line's location.
    bool LookUp(const std::string& signalName, const std::string& slotName, SignalInfo& signal, SignalInfo& slot,
                std::string_view function);
    bool CheckConnection(const std::string& signalName, const std::string& slotName, SignalInfo& signal,
                         SignalInfo& slot);

    // The adapter member of one (signal signature, slot signature) pair.
    template <typename SignalSig, typename SlotSig>
    static bool ConnectWithAdapter(Signals& source, Slots& destination, const SignalInfo& signal,
                                   const SignalInfo& slot, std::string_view arguments);

    static void LogSignatureUnknown();
    static void LogInternal(std::string_view text, std::string_view name);

    Signals& mSource;
    Slots& mDestination;
};

namespace Detail {
// The callable, inert once its owner has ended its incoming connections. A check of our own
// rather than the signal library's tracking, which allocates at every emission.
template <typename... A>
SlotFunction<void(A...)> Guarded(const SlotFunction<void(A...)>& callable, std::weak_ptr<const void> lifetime)
{
    return [callable, lifetime = std::move(lifetime)](A... values) {
        if (!lifetime.expired())
            callable(values...);
    };
}
} // namespace Detail

template <typename Operation>
bool SignalConnector::CallWithSignature(int32_t kind, Operation&& operation)
{
    switch (kind)
    {
    case e_void_void: return operation.template operator()<SignatureOf<e_void_void>::type>();
    case e_void_int: return operation.template operator()<SignatureOf<e_void_int>::type>();
    case e_void_int_int: return operation.template operator()<SignatureOf<e_void_int_int>::type>();
    case e_void_int_int_int: return operation.template operator()<SignatureOf<e_void_int_int_int>::type>();
    case e_void_int_float: return operation.template operator()<SignatureOf<e_void_int_float>::type>();
    case e_void_string: return operation.template operator()<SignatureOf<e_void_string>::type>();
    case e_void_string_string: return operation.template operator()<SignatureOf<e_void_string_string>::type>();
    case e_void_string_int: return operation.template operator()<SignatureOf<e_void_string_int>::type>();
    case e_void_string_int_int: return operation.template operator()<SignatureOf<e_void_string_int_int>::type>();
    case e_void_double: return operation.template operator()<SignatureOf<e_void_double>::type>();
    case e_void_double_double: return operation.template operator()<SignatureOf<e_void_double_double>::type>();
    case e_void_double_int: return operation.template operator()<SignatureOf<e_void_double_int>::type>();
    case e_void_string_double: return operation.template operator()<SignatureOf<e_void_string_double>::type>();
    default: LogSignatureUnknown(); return false;
    }
}

template <typename Sig>
bool SignalConnector::Connect(Signals& source, Slots& destination, const SignalInfo& signal, const SignalInfo& slot,
                              const SlotFunction<Sig>& callable)
{
    auto* target = boost::any_cast<Signal<Sig>*>(signal.value);
    if (target == nullptr)
    {
        LogInternal("[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ", {});
        return false;
    }
    // A destination that has ended its incoming connections takes no new ones.
    const std::weak_ptr<const void> lifetime = destination.GetLifetime();
    if (lifetime.expired())
    {
        LogInternal("[SignalConnector::Connect] the slot's owner is being destroyed ", slot.name);
        return false;
    }
    boost::signals2::connection& handle =
        source.GetConnections()[ConnectionKey { &source, signal.name, &destination, slot.name }];
    if (handle.connected())
    {
        LogInternal("[SignalConnector::Connect] connection already exists ", signal.name);
        return false;
    }
    handle = target->connect(Detail::Guarded(callable, lifetime));
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
