#pragma once
// The thirteen signatures that signals and slots may have, their kind numbers and printable
// names, and the registry entry that holds one named signal or slot.

#include <boost/any.hpp>
#include <boost/signals2/signal.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Orvessa::DuzeZeroduzOze::DeclarativeUI {

// The numbering is fixed by the descriptions and tools that store kinds; it is not grouped by type.
enum ESignalType : int32_t
{
    e_void_void = 0,
    e_void_int = 1,
    e_void_int_int = 2,
    e_void_int_int_int = 3,
    e_void_int_float = 4,
    e_void_string = 5,
    e_void_string_string = 6,
    e_void_string_int = 7,
    e_void_string_int_int = 8,
    e_void_double = 9,
    e_void_double_double = 10,
    e_void_double_int = 11,
    e_void_string_double = 12,
    // Names no signature: nothing is registered with it and nothing connects to it.
    e_void_bytes = 13,
};

inline constexpr int kSignatureKindCount = 13;

// The enumerator names, indexed by kind number.
inline constexpr std::array<std::string_view, 14> kSignalTypeNames = {
    "e_void_void",          "e_void_int",           "e_void_int_int",     "e_void_int_int_int",
    "e_void_int_float",     "e_void_string",        "e_void_string_string", "e_void_string_int",
    "e_void_string_int_int", "e_void_double",       "e_void_double_double", "e_void_double_int",
    "e_void_string_double", "e_void_bytes",
};

template <int Kind>
struct SignatureOf;
template <> struct SignatureOf<e_void_void> { using type = void(); };
template <> struct SignatureOf<e_void_int> { using type = void(int); };
template <> struct SignatureOf<e_void_int_int> { using type = void(int, int); };
template <> struct SignatureOf<e_void_int_int_int> { using type = void(int, int, int); };
template <> struct SignatureOf<e_void_int_float> { using type = void(int, float); };
template <> struct SignatureOf<e_void_string> { using type = void(const std::string&); };
template <> struct SignatureOf<e_void_string_string> { using type = void(const std::string&, const std::string&); };
template <> struct SignatureOf<e_void_string_int> { using type = void(const std::string&, int); };
template <> struct SignatureOf<e_void_string_int_int> { using type = void(const std::string&, int, int); };
template <> struct SignatureOf<e_void_double> { using type = void(double); };
template <> struct SignatureOf<e_void_double_double> { using type = void(double, double); };
template <> struct SignatureOf<e_void_double_int> { using type = void(double, int); };
template <> struct SignatureOf<e_void_string_double> { using type = void(const std::string&, double); };

namespace Detail {
template <typename Sig, int Kind = 0>
constexpr ESignalType FindKind()
{
    if constexpr (Kind == kSignatureKindCount)
        return e_void_bytes;
    else if constexpr (std::is_same_v<Sig, typename SignatureOf<Kind>::type>)
        return static_cast<ESignalType>(Kind);
    else
        return FindKind<Sig, Kind + 1>();
}
} // namespace Detail

// The kind of a signature; only the thirteen signatures above have one.
template <typename Sig>
constexpr ESignalType KindOfSignature()
{
    constexpr ESignalType kind = Detail::FindKind<Sig>();
    static_assert(kind != e_void_bytes, "not one of the signal signatures");
    return kind;
}

template <typename Sig>
using Signal = boost::signals2::signal<Sig>;

template <typename Sig>
using SlotFunction = std::function<Sig>;

// One registry entry. A signal entry holds the address of a Signal<Sig>, owned elsewhere; a slot
// entry holds its own SlotFunction<Sig>, of exactly the kind's signature.
struct SignalInfo
{
    std::string name;
    int32_t kind = e_void_void;
    boost::any value;
};

} // namespace Orvessa::DuzeZeroduzOze::DeclarativeUI
