#include "duzezeroduzoze/src/DeclarativeUI/SignalConnector.h"

#include "basictools/logging/LogText.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

namespace {

// Logs a description error; `function` (when given) leads the line as its source location.
template <typename... Args>
void LogDescription(std::string_view function, int line, const Args&... args)
{
    CLog* log = CLog::GetInstance();
    if (!log->IsEnabled(kDescriptionCategory, CLog::kError))
        return;
    if (function.empty())
        log->LogMessage(kDescriptionCategory, CLog::kError, args...);
    else
        log->LogMessage(kDescriptionCategory, CLog::kError, LogText::Location(__FILE__, line, function), args...);
}

constexpr bool IsQuote(char c)
{
    return c == '\'' || c == '`';
}

// A slot name without the argument list of an adapter text.
std::string SlotNameOf(const std::string& slotText)
{
    if (slotText.empty() || slotText.back() != ')')
        return slotText;
    return slotText.substr(0, slotText.find('('));
}

template <typename T>
constexpr const char* TypeName()
{
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

// Reads a number as the C library does from the token's start; the rest of the token is ignored.
template <typename T>
bool ReadNumber(std::string_view token, T& value, const char*& error)
{
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    if constexpr (std::is_same_v<T, int>)
    {
        const long read = std::strtol(text.c_str(), &end, 10);
        if (end != text.c_str()
            && (errno == ERANGE || read < std::numeric_limits<int>::min() || read > std::numeric_limits<int>::max()))
        {
            error = "value out of range";
            return false;
        }
        value = static_cast<int>(read);
    }
    else
    {
        if constexpr (std::is_same_v<T, float>)
            value = std::strtof(text.c_str(), &end);
        else
            value = std::strtod(text.c_str(), &end);
        // Underflow still reads a (tiny) number; only overflow is out of range.
        if (end != text.c_str() && errno == ERANGE && std::isinf(value))
        {
            error = "value out of range";
            return false;
        }
    }
    if (end == text.c_str())
    {
        error = "no number found";
        return false;
    }
    return true;
}

template <typename Sig>
struct ArgumentsOf;
template <typename... A>
struct ArgumentsOf<void(A...)>
{
    using Values = std::tuple<std::decay_t<A>...>;
    static constexpr int kCount = static_cast<int>(sizeof...(A));

    // Whether argument `k` (from 1) has the type T.
    template <typename T>
    static constexpr bool Is(int k)
    {
        int index = 0;
        return ((++index == k && std::is_same_v<std::decay_t<A>, T>) || ...);
    }
};

// Argument `k` (from 1) of the emitted values, known to have the type T.
template <typename T, typename... A>
const T& PickArgument(int k, const A&... values)
{
    const T* picked = nullptr;
    int index = 0;
    (
        [&](const auto& value) {
            ++index;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, T>)
                if (index == k)
                    picked = &value;
        }(values),
        ...);
    return *picked;
}

// Calls the slot with, for each of its arguments, a signal argument or the stored constant.
// Built once per connection; emission reads no text and copies no string.
template <typename SignalSig, typename SlotSig>
class Adapter;
template <typename... S, typename... T>
class Adapter<void(S...), void(T...)>
{
public:
    using Constants = std::tuple<std::decay_t<T>...>;
    using Sources = std::array<int, sizeof...(T)>;

    Adapter(SlotFunction<void(T...)> slot, Constants constants, Sources sources)
        : mSlot(std::move(slot)), mConstants(std::move(constants)), mSources(sources)
    {
    }

    void operator()(S... values) const { Call(std::index_sequence_for<T...> {}, values...); }

private:
    template <std::size_t... J>
    void Call(std::index_sequence<J...>, const std::decay_t<S>&... values) const
    {
        mSlot(Argument<J>(values...)...);
    }

    template <std::size_t J>
    const std::tuple_element_t<J, Constants>& Argument(const std::decay_t<S>&... values) const
    {
        using Value = std::tuple_element_t<J, Constants>;
        if (mSources[J] == 0)
            return std::get<J>(mConstants);
        if constexpr ((std::is_same_v<std::decay_t<S>, Value> || ...))
            return PickArgument<Value>(mSources[J], values...);
        else
            return std::get<J>(mConstants);
    }

    SlotFunction<void(T...)> mSlot;
    Constants mConstants;
    Sources mSources;
};

// Reads entry `position` (from 1) of the list for a slot argument of type T.
template <typename T, typename SignalArguments>
bool ReadEntry(std::string_view token, int position, const SignalInfo& signal, const SignalInfo& slot, T& constant,
               int& source)
{
    source = 0;
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3')
    {
        const int k = token[1] - '0';
        if (k > SignalArguments::kCount)
        {
            LogDescription({}, __LINE__, "Can't connect argument ", token, " of signal ", signal.name, " to argument ",
                           position, " of slot ", slot.name, ": signal has ", SignalArguments::kCount, " arguments.");
            return false;
        }
        if (!SignalArguments::template Is<T>(k))
        {
            LogDescription({}, __LINE__, "Can't connect argument ", token, " of signal ", signal.name, " to argument ",
                           position, " of slot ", slot.name, ": not the same type");
            return false;
        }
        source = k;
        return true;
    }
    if constexpr (std::is_same_v<T, std::string>)
    {
        if (token.size() < 2 || !IsQuote(token.front()) || token.back() != token.front())
        {
            LogDescription({}, __LINE__, "Bad value ", token, " for argument ", position, " of slot ", slot.name,
                           ": Strings need to be between single quotes ' or back quotes `.");
            return false;
        }
        constant.assign(token.substr(1, token.size() - 2));
        return true;
    }
    else
    {
        const char* error = "";
        if (!ReadNumber(token, constant, error))
        {
            LogDescription({}, __LINE__, "Bad value '", token, "' for argument ", position, " of slot ", slot.name,
                           ". Expected a ", TypeName<T>(), ".\n(exception: ", error, ")");
            return false;
        }
        return true;
    }
}

} // namespace

void SignalConnector::LogSignatureUnknown()
{
    LogDescription("CallWithSignature", __LINE__, "This signal type does not exist");
}

void SignalConnector::LogInternal(std::string_view text, std::string_view name)
{
    CLog::GetInstance()->LogMessage(kInternalCategory, CLog::kError, text, name);
}

bool SignalConnector::TokenizeAdapterArgs(std::string_view arguments, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    while (!arguments.empty() && arguments.back() == ' ')
        arguments.remove_suffix(1);
    if (arguments.empty())
        return true;
    auto refuse = [&](const auto&... ending) {
        LogDescription("TokenizeAdapterArgs", __LINE__, "Bad argument list: ", slotName, "(", arguments, ")", ending...);
        return false;
    };
    if (arguments.back() == ',')
        return refuse(": missing argument after last comma");

    std::size_t p = arguments.find_first_not_of(' ');
    while (true)
    {
        std::size_t end = 0;
        const char first = arguments[p];
        if (IsQuote(first))
        {
            const std::size_t closing = arguments.find(first, p + 1);
            if (closing == std::string_view::npos)
                return refuse(": mismatched ", first, " quote.");
            end = closing + 1;
        }
        else if (first == ',')
            return refuse(": missing argument before comma.");
        else
            end = std::min(arguments.find_first_of(" ,", p), arguments.size());
        const std::string_view token = arguments.substr(p, end - p);
        tokens.push_back(token);
        if (end == arguments.size())
            return true;
        p = arguments.find_first_not_of(' ', end);
        if (arguments[p] != ',')
            return refuse(": missing comma after ", token);
        p = arguments.find_first_not_of(' ', p + 1);
    }
}

template <typename SignalSig, typename SlotSig>
bool SignalConnector::ConnectWithAdapter(Signals& source, Slots& destination, const SignalInfo& signal,
                                         const SignalInfo& slot, std::string_view arguments)
{
    using SignalArguments = ArgumentsOf<SignalSig>;
    using SlotArguments = ArgumentsOf<SlotSig>;
    using Connection = Adapter<SignalSig, SlotSig>;

    std::vector<std::string_view> tokens;
    if (!TokenizeAdapterArgs(arguments, tokens, slot.name))
        return false;
    SlotFunction<SlotSig> callable = boost::any_cast<SlotFunction<SlotSig>>(slot.value);
    // An empty callable would throw from every emission: refuse it now.
    if (!callable)
    {
        LogInternal("[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ", {});
        return false;
    }
    if (static_cast<int>(tokens.size()) != SlotArguments::kCount)
    {
        LogDescription("ParseAdapterArgs", __LINE__, "Bad number of arguments for slot ", slot.name, ". Expected ",
                       SlotArguments::kCount, ", got ", tokens.size(), ".");
        return false;
    }
    typename Connection::Constants constants {};
    typename Connection::Sources sources {};
    const bool read = [&]<std::size_t... J>(std::index_sequence<J...>) {
        return (ReadEntry<std::tuple_element_t<J, typename Connection::Constants>, SignalArguments>(
                    tokens[J], static_cast<int>(J) + 1, signal, slot, std::get<J>(constants), sources[J])
                && ...);
    }(std::make_index_sequence<SlotArguments::kCount> {});
    if (!read)
        return false;
    const SlotFunction<SignalSig> adapter = Connection(std::move(callable), std::move(constants), sources);
    return Connect<SignalSig>(source, destination, signal, slot, adapter);
}

bool SignalConnector::LookUp(const std::string& signalName, const std::string& slotName, SignalInfo& signal,
                             SignalInfo& slot, std::string_view function)
{
    if (!mSource.GetSignal(signalName, signal))
    {
        LogDescription(function, __LINE__, "The signal ", signalName, " does not exist in this component");
        return false;
    }
    if (!mDestination.GetSlot(slotName, slot))
    {
        LogDescription(function, __LINE__, "The slot ", slotName, " does not exist in this component");
        return false;
    }
    return true;
}

bool SignalConnector::CheckConnection(const std::string& signalName, const std::string& slotName, SignalInfo& signal,
                                      SignalInfo& slot)
{
    if (!LookUp(signalName, slotName, signal, slot, __func__))
        return false;
    if (signal.kind != slot.kind)
    {
        auto name = [](int32_t kind) {
            return kind >= 0 && kind < static_cast<int32_t>(kSignalTypeNames.size()) ? kSignalTypeNames[kind]
                                                                                       : std::string_view("?");
        };
        LogDescription(__func__, __LINE__, "The signal type ", name(signal.kind), " is not compatible with the slot type ",
                       name(slot.kind));
        return false;
    }
    return true;
}

bool SignalConnector::ConnectWithAdapter(const std::string& signalName, const std::string& slotText)
{
    SignalInfo signal;
    SignalInfo slot;
    if (slotText.empty() || slotText.back() != ')')
    {
        if (!CheckConnection(signalName, slotText, signal, slot))
            return false;
        return CallWithSignature(signal.kind, [&]<typename Sig>() {
            const SlotFunction<Sig> callable = boost::any_cast<SlotFunction<Sig>>(slot.value);
            if (!callable)
            {
                LogInternal("[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ", {});
                return false;
            }
            return Connect<Sig>(mSource, mDestination, signal, slot, callable);
        });
    }

    const std::size_t open = slotText.find('(');
    if (open == std::string::npos)
    {
        LogDescription({}, __LINE__, " Bad slot name '", slotText, "' : Missing parenthesis.");
        return false;
    }
    const std::string slotName = slotText.substr(0, open);
    const std::string_view arguments = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);
    if (!LookUp(signalName, slotName, signal, slot, __func__))
        return false;
    return CallWithSignature(signal.kind, [&]<typename SignalSig>() {
        return CallWithSignature(slot.kind, [&]<typename SlotSig>() {
            return ConnectWithAdapter<SignalSig, SlotSig>(mSource, mDestination, signal, slot, arguments);
        });
    });
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = SlotNameOf(slotText);
    SignalInfo signal;
    SignalInfo slot;
    if (!LookUp(signalName, slotName, signal, slot, "operator()"))
        return false;
    auto& connections = mSource.GetConnections();
    const auto found = connections.find(ConnectionKey { &mSource, signal.name, &mDestination, slot.name });
    if (found == connections.end())
    {
        LogInternal("[SignalConnector::Disconnect] connection does not exist ", signal.name);
        return false;
    }
    found->second.disconnect();
    connections.erase(found);
    return true;
}

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
