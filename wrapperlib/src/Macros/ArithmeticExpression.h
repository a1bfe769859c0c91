#pragma once
// Evaluates the short arithmetic and logical expressions of description files (numbers, named
// constants, + - * / % \ ^ m M, count(), comparisons, equalities, logic, parentheses) to one double.

#include <tsl/robin_map.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace Orvessa {

// Lets hash tables keyed by std::string be searched with a view, without building a string.
struct TransparentStringHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>()(text); }
};

// The numeric constants of a description document.
using NumericConstants = tsl::robin_map<std::string, double, TransparentStringHash, std::equal_to<>>;
// A small table a caller fills just before evaluating.
using OrderedNumericConstants = std::map<std::string, double, std::less<>>;

class ArithmeticExpression
{
public:
    // The value of the whole text. Throws CException (message, " in expression:\n", the text and a
    // caret line under the failing position) for malformed text, an unknown constant, a division
    // by zero, a value that is not finite or nesting deeper than kMaxDepth.
    static double Evaluate(std::string_view text, const NumericConstants& constants);
    static double Evaluate(std::string_view text, const OrderedNumericConstants& constants);

    // Far above what descriptions use; keeps hostile text from exhausting the stack.
    static constexpr int kMaxDepth = 200;

private:
    using Lookup = const double* (*)(const void* table, std::string_view name);

    ArithmeticExpression(std::string_view text, Lookup lookup, const void* table);

    double EvaluateAll();
    double ParseOr();
    double ParseAnd();
    double ParseEquality();
    double ParseComparison();
    double ParseAdditive();
    double ParseTerm();
    double ParseFactor();
    double ParseNumber();
    double ParseCount();
    double ParseOperand();
    std::string_view ScanName(std::size_t& length) const;
    void ExpectOperator(std::string_view op);

    // The next character after any spaces (the spaces are passed), or -1 at the end.
    int Peek();
    void Consume();
    double Finite(double value) const;
    [[noreturn]] void Fail(const std::string& message) const;

    std::string_view mText;
    std::size_t mPosition = 0;
    int mDepth = 0;
    Lookup mLookup;
    const void* mTable;
};

} // namespace Orvessa
