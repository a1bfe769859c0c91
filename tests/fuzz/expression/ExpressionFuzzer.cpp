// The expression evaluator on arbitrary text, through its public interface only: evaluating
// either gives a finite value or throws CException, and both kinds of constant table give the
// same answer.

#include "basictools/CException.h"
#include "tests/fuzz/FuzzCheck.h"
#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using Orvessa::ArithmeticExpression;
using Orvessa::CException;

namespace {

// Names of the shapes descriptions use: plain, with digits and dots, and "${...}" forms.
template <typename Table>
Table Constants()
{
    Table table;
    table.emplace("A", 1.0);
    table.emplace("zero", 0.0);
    table.emplace("big", 1e300);
    table.emplace("tiny", 1e-300);
    table.emplace("n.2", -2.5);
    table.emplace("${X}", 7.0);
    table.emplace("X", 3.0);
    table.emplace("a${b}c", 11.0);
    return table;
}

template <typename Table>
std::optional<double> Evaluate(std::string_view text, const Table& constants)
{
    try
    {
        const double value = ArithmeticExpression::Evaluate(text, constants);
        TARSYN_FUZZ_CHECK(std::isfinite(value));
        return value;
    }
    catch (const CException&)
    {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const auto hashed = Constants<Orvessa::NumericConstants>();
    static const auto ordered = Constants<Orvessa::OrderedNumericConstants>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TARSYN_FUZZ_CHECK(Evaluate(text, hashed) == Evaluate(text, ordered));
    return 0;
}
