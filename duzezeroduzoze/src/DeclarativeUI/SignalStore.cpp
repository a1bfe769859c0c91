#include "duzezeroduzoze/src/DeclarativeUI/SignalStore.h"

#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

bool SignalStore::Create(Signals& signals, std::string_view name, int32_t kind)
{
    if (mSignals.find(name) != mSignals.end())
        return true;
    return SignalConnector::CallWithSignature(kind, [&]<typename Sig>() {
        auto signal = std::make_shared<Signal<Sig>>();
        signals.RegisterSignal<Sig>(name, signal.get());
        mSignals.emplace(std::string(name), Owned { kind, std::move(signal) });
        return true;
    });
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
