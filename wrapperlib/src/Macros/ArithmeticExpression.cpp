#include "wrapperlib/src/Macros/ArithmeticExpression.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace Orvessa {

namespace {

template <typename Table>
const double* FindConstant(const void* table, std::string_view name)
{
    const Table& constants = *static_cast<const Table*>(table);
    const auto found = constants.find(name);
    return found == constants.end() ? nullptr : &found->second;
}

constexpr double FromBool(bool value)
{
    return value ? 1.0 : 0.0;
}

bool IsDigit(int c)
{
    return c >= '0' && c <= '9';
}

} // namespace

double ArithmeticExpression::Evaluate(std::string_view text, const NumericConstants& constants)
{
    return ArithmeticExpression(text, &FindConstant<NumericConstants>, &constants).EvaluateAll();
}

double ArithmeticExpression::Evaluate(std::string_view text, const OrderedNumericConstants& constants)
{
    return ArithmeticExpression(text, &FindConstant<OrderedNumericConstants>, &constants).EvaluateAll();
}

ArithmeticExpression::ArithmeticExpression(std::string_view text, Lookup lookup, const void* table)
    : mText(text)
    , mLookup(lookup)
    , mTable(table)
{
}

double ArithmeticExpression::EvaluateAll()
{
    mPosition = 0;
    const double value = ParseOr();
    if (Peek() != -1)
        Fail("Unknown character or missing operator");
    return value;
}

double ArithmeticExpression::ParseOr()
{
    double left = ParseAnd();
    for (int c = Peek(); c == '|' || c == 'o'; c = Peek())
    {
        ExpectOperator(c == '|' ? "||" : "or");
        const double right = ParseAnd();
        left = FromBool(left != 0.0 || right != 0.0);
    }
    return left;
}

double ArithmeticExpression::ParseAnd()
{
    double left = ParseEquality();
    for (int c = Peek(); c == '&' || c == 'a'; c = Peek())
    {
        ExpectOperator(c == '&' ? "&&" : "and");
        const double right = ParseEquality();
        left = FromBool(left != 0.0 && right != 0.0);
    }
    return left;
}

double ArithmeticExpression::ParseEquality()
{
    double left = ParseComparison();
    for (int c = Peek(); c == '=' || c == '!' || c == 'e' || c == 'n'; c = Peek())
    {
        const bool equal = c == '=' || c == 'e';
        ExpectOperator(c == '=' ? "==" : c == '!' ? "!=" : c == 'e' ? "eq" : "ne");
        const double right = ParseComparison();
        left = FromBool((left == right) == equal);
    }
    return left;
}

double ArithmeticExpression::ParseComparison()
{
    double left = ParseAdditive();
    for (int first = Peek(); first == '<' || first == '>' || first == 'l' || first == 'g'; first = Peek())
    {
        Consume();
        const int next = Peek();
        bool orEqual = false;
        if (first == '<' || first == '>')
        {
            if (next == '=')
            {
                Consume();
                orEqual = true;
            }
        }
        else if (next == 'e' || next == 't')
        {
            Consume();
            orEqual = next == 'e';
        }
        else
        {
            std::string seen(1, static_cast<char>(first));
            if (next != -1)
                seen += static_cast<char>(next);
            Fail("Unknown operator '" + seen + "', did you mean " + (first == 'l' ? "'lt' or 'le'" : "'gt' or 'ge'")
                 + " ?");
        }
        const bool less = first == '<' || first == 'l';
        const double right = ParseAdditive();
        left = FromBool(less ? (orEqual ? left <= right : left < right) : (orEqual ? left >= right : left > right));
    }
    return left;
}

double ArithmeticExpression::ParseAdditive()
{
    double left = ParseTerm();
    for (int c = Peek(); c == '+' || c == '-'; c = Peek())
    {
        Consume();
        const double right = ParseTerm();
        left = Finite(c == '+' ? left + right : left - right);
    }
    return left;
}

double ArithmeticExpression::ParseTerm()
{
    double left = ParseFactor();
    for (int c = Peek(); c == '*' || c == '/' || c == '%' || c == '\\' || c == '^' || c == 'm' || c == 'M'; c = Peek())
    {
        Consume();
        const double right = ParseFactor();
        if ((c == '/' || c == '%' || c == '\\') && right == 0.0)
            Fail("Division by zero");
        switch (c)
        {
        case '*':
            left = Finite(left * right);
            break;
        case '/':
            left = Finite(left / right);
            break;
        case '%':
            left = Finite(std::fmod(left, right));
            break;
        case '\\':
            left = Finite(std::floor(left / right));
            break;
        case '^':
            left = Finite(std::pow(left, right));
            break;
        case 'm':
            left = std::min(left, right);
            break;
        default:
            left = std::max(left, right);
            break;
        }
    }
    return left;
}

double ArithmeticExpression::ParseFactor()
{
    if (mDepth >= kMaxDepth)
        Fail("Expression nested too deeply");
    ++mDepth;
    struct Leave
    {
        int& depth;
        ~Leave() { --depth; }
    } leave { mDepth };

    const int c = Peek();
    switch (c)
    {
    case '+':
        Consume();
        return ParseFactor();
    case '!':
        Consume();
        return FromBool(ParseFactor() == 0.0);
    case '(':
    {
        Consume();
        const double value = ParseOr();
        if (Peek() != ')')
            Fail("Mismatched parentheses");
        Consume();
        return value;
    }
    case '-':
        Consume();
        return -ParseFactor();
    case -1:
        Fail("Unexpected end");
    default:
        if (IsDigit(c) || c == '.')
            return ParseNumber();
        return mText.substr(mPosition).starts_with("count(") ? ParseCount() : ParseOperand();
    }
}

double ArithmeticExpression::ParseCount()
{
    // The argument list is raw text, never evaluated: commas are counted, nothing else.
    mPosition += 6;
    const std::size_t close = mText.find(')', mPosition);
    if (close == std::string_view::npos)
        Fail("Mismatched parentheses for count().");
    const std::string_view arguments = mText.substr(mPosition, close - mPosition);
    mPosition = close + 1;
    if (arguments.empty())
        return 0.0;
    return static_cast<double>(std::count(arguments.begin(), arguments.end(), ',') + 1);
}

double ArithmeticExpression::ParseNumber()
{
    // Spaces may stand between digits, so the number is built while it is read.
    double value = 0.0;
    for (int c = Peek(); IsDigit(c); c = Peek())
    {
        value = value * 10.0 + (c - '0');
        Consume();
    }
    if (Peek() == '.')
    {
        Consume();
        double weight = 0.1;
        for (int c = Peek(); IsDigit(c); c = Peek())
        {
            value += (c - '0') * weight;
            weight *= 0.1;
            Consume();
        }
    }
    return Finite(value);
}

double ArithmeticExpression::ParseOperand()
{
    Peek();
    std::size_t length = 0;
    const std::string_view name = ScanName(length);
    if (length == 0)
        Fail("Missing operand");
    const double* value = mLookup(mTable, name);
    if (value == nullptr)
        Fail("Unknown constant: " + std::string(name));
    mPosition += length;
    return Finite(*value);
}

std::string_view ArithmeticExpression::ScanName(std::size_t& length) const
{
    const std::string_view rest = mText.substr(mPosition);
    if (rest.starts_with("${"))
    {
        const std::size_t close = rest.find('}', 2);
        if (close == std::string_view::npos)
        {
            length = 2;
            return rest.substr(2);
        }
        length = close + 1;
        return rest.substr(2, close - 2);
    }
    static constexpr std::string_view kDelimiters = " !$%&()*+-/<=>\\{|";
    std::size_t end = 0;
    for (;;)
    {
        end = rest.find_first_of(kDelimiters, end);
        if (end == std::string_view::npos)
        {
            end = rest.size();
            break;
        }
        // "$" and "{" open a part of the name that runs to the next "}".
        if (rest[end] != '$' && rest[end] != '{')
            break;
        const std::size_t close = rest.find('}', end);
        end = close == std::string_view::npos ? end + 1 : close + 1;
    }
    length = end;
    return rest.substr(0, end);
}

void ArithmeticExpression::ExpectOperator(std::string_view op)
{
    const std::size_t start = mPosition;
    for (const char expected : op)
    {
        if (Peek() != static_cast<unsigned char>(expected))
            Fail("Unknown operator '" + std::string(mText.substr(start, mPosition - start)) + "', did you mean '"
                 + std::string(op) + "' ?");
        Consume();
    }
}

int ArithmeticExpression::Peek()
{
    while (mPosition < mText.size() && mText[mPosition] == ' ')
        ++mPosition;
    return mPosition < mText.size() ? static_cast<unsigned char>(mText[mPosition]) : -1;
}

void ArithmeticExpression::Consume()
{
    if (Peek() != -1)
        ++mPosition;
}

double ArithmeticExpression::Finite(double value) const
{
    // A NaN or an infinity would reach a parameter silently; refuse it where it appears.
    if (!std::isfinite(value))
        Fail("Value out of range");
    return value;
}

void ArithmeticExpression::Fail(const std::string& message) const
{
    std::string text = message;
    text.append(" in expression:\n").append(mText).append("\n").append(mPosition, ' ').append("^\n");
    ORV_THROW(text);
}

} // namespace Orvessa
