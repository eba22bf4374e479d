// The console expression evaluator: a recursive-descent parser over the line's characters.
#include "engine/console/evaluator.h"

#include "engine/foundation/core/memory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace XK {

namespace {

// The constants live in the same table: 13 of the 500 slots go to them, leaving 487 for assigned
// names.
constexpr int kVariableSlots = 500;
constexpr int kNameLength = 255;
// Deeper nesting of brackets, signs and calls is bad syntax rather than a deep recursion.
constexpr int kMaxDepth = 256;

struct Variable {
    double value;
    char* name;  // upper case; null marks a free slot
};

// Names and values outlast a single evaluation, until xk_Eval_Shutdown(). g_lock guards the table
// and g_initialised, and is held for a whole evaluation.
Variable g_variables[kVariableSlots];
bool g_initialised = false;
std::mutex g_lock;

struct Constant {
    const char* name;
    double value;
};

constexpr Constant kConstants[] = {
    {"PI", 3.14159265359},
    {"PIMUL2", 6.28318530718},
    {"PIDIV2", 1.570796},
    {"EPSILON", 1.1920928955078125e-07},
    {"INVEPSILON", 8388608.0},
    {"E", 2.718282},
    {"ROOT2", 1.414214},
    {"ROOT3", 1.732051},
    {"GOLDEN", 1.618034},
    {"DTOR", 0.01745329251994},
    {"RTOD", 57.29577951308},
    {"SCALAR_MAX", 3.4028234663852886e+38},
    {"SCALAR_MIN", -3.4028234663852886e+38},
};

constexpr double kDegreesToRadians = static_cast<double>(0.017453292f);
constexpr double kRadiansToDegrees = static_cast<double>(57.29578f);

// Truncation toward zero that stays defined for values outside the int range.
int64_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    // The limits sit just inside the int64_t range, about 9.22e18, because converting a double
    // beyond it is undefined.
    if (value >= 9.2e18)
        return INT64_MAX;
    if (value <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(value);
}

// Saturates rather than wraps: 3e9 gives 2147483647, and 3.9 gives 3.
int TruncateInt(double value)
{
    const int64_t t = Truncate(value);
    return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : static_cast<int>(t);
}

// Remainder by floor, so a non-zero result takes the sign of b, unlike std::fmod(): for -1 and 3
// the quotient floors to -1 and the result is 2. It is worked out in float.
double Fmod(double a, double b)
{
    const float fa = static_cast<float>(a);
    const float fb = static_cast<float>(b);
    return static_cast<double>(fa - fb * std::floor(fa / fb));
}

struct Function {
    const char* name;
    int arguments;
    double (*apply)(double a, double b);
};

// Names are upper case because Look() upper-cases the input before the comparison. SIN, COS and
// TAN take degrees, and ASIN, ACOS, ATAN and ATAN2 return them; one-argument entries ignore b.
const Function kFunctions[] = {
    {"SIN", 1, [](double a, double) { return std::sin(a * kDegreesToRadians); }},
    {"COS", 1, [](double a, double) { return std::cos(a * kDegreesToRadians); }},
    {"TAN", 1, [](double a, double) { return std::tan(a * kDegreesToRadians); }},
    {"ASIN", 1, [](double a, double) { return std::asin(a) * kRadiansToDegrees; }},
    {"ACOS", 1, [](double a, double) { return std::acos(a) * kRadiansToDegrees; }},
    {"ATAN", 1, [](double a, double) { return std::atan(a) * kRadiansToDegrees; }},
    {"ATAN2", 2, [](double a, double b) { return std::atan2(a, b) * kRadiansToDegrees; }},
    {"SINH", 1, [](double a, double) { return std::sinh(a); }},
    {"COSH", 1, [](double a, double) { return std::cosh(a); }},
    {"TANH", 1, [](double a, double) { return std::tanh(a); }},
    {"EXP", 1, [](double a, double) { return std::exp(a); }},
    {"LOG", 1, [](double a, double) { return std::log(a); }},
    {"LOG10", 1, [](double a, double) { return std::log10(a); }},
    {"POW", 2, [](double a, double b) { return std::pow(a, b); }},
    {"SQRT", 1, [](double a, double) { return std::sqrt(a); }},
    {"CEIL", 1, [](double a, double) { return std::ceil(a); }},
    {"FLOOR", 1, [](double a, double) { return std::floor(a); }},
    {"LDEXP", 2, [](double a, double b) { return std::ldexp(a, TruncateInt(b)); }},
    {"FMOD", 2, [](double a, double b) { return Fmod(a, b); }},
    {"SQR", 1, [](double a, double) { return a * a; }},
};

void FreeSlot(int slot)
{
    xk_Mem_FreeIfSet(g_variables[slot].name);
    g_variables[slot] = {};
}

// A new variable in the first free slot; -1 when the table is full or the name cannot be stored.
int DefineVariable(const char* name, double value)
{
    for (int slot = 0; slot < kVariableSlots; ++slot) {
        if (g_variables[slot].name)
            continue;
        // Each name gets its own copy: the parser passes a buffer on its stack, and FreeSlot()
        // frees every slot's name alike, constants included.
        const size_t length = std::strlen(name);
        char* copy = static_cast<char*>(xk_Mem_Alloc(length + 1, 0));
        if (!copy)
            return -1;
        std::memcpy(copy, name, length + 1);
        g_variables[slot] = {value, copy};
        return slot;
    }
    return -1;
}

int FindVariable(const char* name)
{
    for (int slot = 0; slot < kVariableSlots; ++slot)
        if (g_variables[slot].name && std::strcmp(g_variables[slot].name, name) == 0)
            return slot;
    return -1;
}

void InitialiseLocked()
{
    if (g_initialised)
        return;
    for (int slot = 0; slot < kVariableSlots; ++slot)
        FreeSlot(slot);
    for (const Constant& constant : kConstants)
        DefineVariable(constant.name, constant.value);
    g_initialised = true;
}

// One-shot parser for a single text, run with g_lock held and the constants loaded. Precedence
// follows the call chain: Expression() for comparison, assignment and choice, then Sum(),
// Product() and Unary(), which reaches numbers, names, calls and brackets. Values are computed
// while parsing, and the first error stops the loops through More() and unwinds.
class Parser {
public:
    Parser(const char* text, size_t length) : m_cursor(text), m_left(length) {}

    double Run()
    {
        if (m_left == 0)
            return 0.0;
        double value = Expression();
        if (m_error == 0 && m_left > 0)
            Fail(XK_EVAL_BAD_SYNTAX);
        if (m_error == 0 && m_pending)
            Fail(XK_EVAL_UNKNOWN_VARIABLE);
        if (m_error != 0) {
            // A failed expression defines nothing.
            for (int i = 0; i < m_createdCount; ++i)
                FreeSlot(m_created[i]);
            value = 0.0;
        }
        return value;
    }

    int Error() const { return m_error; }

private:
    void Fail(int code)
    {
        if (m_error == 0)
            m_error = code;
    }

    bool More() const { return m_left > 0 && m_error == 0; }

    // The next character after blanks, upper-cased; the end of the text here is bad syntax.
    char Look()
    {
        while (m_left > 0 && (*m_cursor == ' ' || *m_cursor == '\t')) {
            ++m_cursor;
            --m_left;
        }
        if (m_left == 0) {
            Fail(XK_EVAL_BAD_SYNTAX);
            return 0;
        }
        const char c = *m_cursor;
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }

    void Consume()
    {
        ++m_cursor;
        --m_left;
    }

    // Consumes the next character when it is in the set; returns it either way.
    char Test(const char* set)
    {
        const char c = Look();
        // The test on c is needed because strchr() also matches the terminator, so a 0 from Look()
        // would count as found.
        if (c && std::strchr(set, c))
            Consume();
        return c;
    }

    static bool IsIn(char c, const char* set) { return c && std::strchr(set, c); }

    // Takes at most one operator at this level, so "1<2<3" leaves "<3" over and Run() rejects it;
    // chaining needs brackets. Comparisons give 1 or 0.
    double Expression()
    {
        const double left = Sum();
        if (!More())
            return left;
        const char op = Test("=!<>?");
        switch (op) {
        case '=':
            if (Look() == '=') {
                Consume();
                return left == Sum() ? 1.0 : 0.0;
            }
            return Assign();
        case '!':
            if (Test("=") != '=') {
                Fail(XK_EVAL_BAD_SYNTAX);
                return 0.0;
            }
            return left != Sum() ? 1.0 : 0.0;
        case '<':
            if (Look() == '=') {
                Consume();
                return left <= Sum() ? 1.0 : 0.0;
            }
            return left < Sum() ? 1.0 : 0.0;
        case '>':
            if (Look() == '=') {
                Consume();
                return left >= Sum() ? 1.0 : 0.0;
            }
            return left > Sum() ? 1.0 : 0.0;
        case '?': {
            // Both branches are evaluated, so an unknown name fails the line even in the branch
            // not taken. Each is a Sum(), and so is the condition: "(2>1)?5:6" needs its brackets
            // and gives 5.
            const double whenTrue = Sum();
            Test(":");
            const double whenFalse = Sum();
            return left != 0.0 ? whenTrue : whenFalse;
        }
        default:
            return left;
        }
    }

    double Assign()
    {
        // Cleared before the right side is parsed, so that an unknown name there raises it again.
        // In "X = Y" with both new, X is excused, Y sets the mark, and Run() fails the line and
        // frees both slots.
        m_pending = false;
        const double value = Sum();
        if (m_target < 0) {
            Fail(XK_EVAL_BAD_SYNTAX);
            return 0.0;
        }
        g_variables[m_target].value = value;
        return value;
    }

    // Left to right with one precedence for all five operators: "1|1+1" is (1|1)+1, which gives 2.
    double Sum()
    {
        double value = Product();
        while (More()) {
            const char op = Test("+-&|^");
            if (!IsIn(op, "+-&|^"))
                break;
            const double right = Product();
            // The operators &, | and ^ are logical, not bitwise, and yield 1 or 0: 6&1 gives 1.
            const bool a = value != 0.0;
            const bool b = Truncate(right) != 0;
            switch (op) {
            case '+': value += right; break;
            case '-': value -= right; break;
            case '&': value = a && b ? 1.0 : 0.0; break;
            case '|': value = a || b ? 1.0 : 0.0; break;
            default: value = a != b ? 1.0 : 0.0; break;
            }
        }
        return value;
    }

    // Power shares the precedence of * and also groups to the left: 2*3@2 is 36 and 2@3@2 is 64.
    double Product()
    {
        double value = Unary();
        while (More()) {
            const char op = Test("*/%@");
            if (!IsIn(op, "*/%@"))
                break;
            const double right = Unary();
            switch (op) {
            case '*': value *= right; break;
            case '/': value /= right; break;
            case '@': value = std::pow(value, right); break;
            default: {
                // Both sides are cut to int first, so 7.9%3 is 1 and a divisor of 0.5 counts as
                // zero. Holding the divisor in 64 bits keeps INT32_MIN % -1 from overflowing.
                const int64_t divisor = TruncateInt(right);
                if (divisor == 0) {
                    Fail(XK_EVAL_DIVIDE_BY_ZERO);
                    return 0.0;
                }
                value = static_cast<double>(TruncateInt(value) % divisor);
                break;
            }
            }
        }
        return value;
    }

    double Unary()
    {
        // Brackets, signs and call arguments all come back through here, so this one check bounds
        // the whole recursion.
        if (m_left == 0 || m_depth >= kMaxDepth) {
            Fail(XK_EVAL_BAD_SYNTAX);
            return 0.0;
        }
        struct DepthGuard {
            int& depth;
            explicit DepthGuard(int& d) : depth(++d) {}
            ~DepthGuard() { --depth; }
        } guard(m_depth);
        const char c = Look();
        if (c == '+') {
            Consume();
            return Unary();
        }
        if (c == '-') {
            Consume();
            // The sign binds tighter than power, so -2@2 is (-2)@2, which gives 4.
            return -Unary();
        }
        if ((c >= '0' && c <= '9') || c == '.')
            return Number();
        if ((c >= 'A' && c <= 'Z') || c == '_')
            return Name();
        if (c == '(') {
            Consume();
            const double value = Expression();
            if (Test(")") != ')')
                Fail(XK_EVAL_BAD_SYNTAX);
            return value;
        }
        // Nothing is consumed here, so a stray '#' stays in the text and Run() reports it as bad
        // syntax.
        return 0.0;
    }

    double Number()
    {
        double value = 0.0;
        // Zero while in the whole part; the point sets it to 10 and each further digit multiplies
        // it by 10: 2.75 is 2 + 7/10 + 5/100. There is no exponent form, so "1e5" stops at the E
        // and fails.
        double divisor = 0.0;
        while (More()) {
            const char c = Look();
            if (c >= '0' && c <= '9') {
                if (divisor == 0.0) {
                    value = value * 10.0 + (c - '0');
                } else {
                    value += (c - '0') / divisor;
                    divisor *= 10.0;
                }
            } else if (c == '.') {
                divisor = 10.0;
            } else {
                break;
            }
            Consume();
        }
        return value;
    }

    double Name()
    {
        char name[kNameLength + 1];
        int length = 0;
        while (More()) {
            const char c = Look();
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                break;
            if (length == kNameLength) {
                Fail(XK_EVAL_BAD_SYNTAX);
                return 0.0;
            }
            name[length++] = c;
            Consume();
        }
        name[length] = 0;
        if (m_left > 0 && Look() == '(') {
            Consume();
            return Call(name);
        }
        return Reference(name);
    }

    double Call(const char* name)
    {
        const Function* function = nullptr;
        for (const Function& candidate : kFunctions)
            if (std::strcmp(candidate.name, name) == 0)
                function = &candidate;
        if (!function) {
            Fail(XK_EVAL_UNKNOWN_FUNCTION);
            return 0.0;
        }
        // Each call keeps its own arguments, so nested calls do not disturb them.
        double arguments[2] = {0.0, 0.0};
        for (int i = 0; i < function->arguments && More(); ++i) {
            // Missing arguments keep their 0, so POW(2) is 2 to the power 0, or 1. An extra one
            // meets the closing-bracket test below and is bad syntax.
            if (Look() == ')')
                break;
            if (i > 0 && Test(",") != ',') {
                Fail(XK_EVAL_BAD_SYNTAX);
                return 0.0;
            }
            arguments[i] = Expression();
        }
        if (Test(")") != ')') {
            Fail(XK_EVAL_BAD_SYNTAX);
            return 0.0;
        }
        return function->apply(arguments[0], arguments[1]);
    }

    // An unknown name gets a slot at once with the value 0, because whether an '=' follows is not
    // known yet; Run() frees it again if the line fails.
    double Reference(const char* name)
    {
        int slot = FindVariable(name);
        if (slot >= 0) {
            if (m_target < 0)
                m_target = slot;
            return g_variables[slot].value;
        }
        slot = DefineVariable(name, 0.0);
        if (slot < 0)
            return 0.0;
        if (m_target < 0)
            m_target = slot;
        // Cannot overrun: each entry is a different free slot, none is released before Run() ends,
        // and the array is as long as the table.
        m_created[m_createdCount++] = slot;
        m_pending = true;
        return 0.0;
    }

    const char* m_cursor;
    size_t m_left;
    int m_error = 0;
    int m_target = -1;
    bool m_pending = false;
    int m_created[kVariableSlots];
    int m_createdCount = 0;
    int m_depth = 0;
};

}  // namespace

}  // namespace XK

// A null text evaluates as an empty one: the result is 0 with error 0. The error is written on
// success too, so the caller need not clear it beforehand.
double xk_Eval_Evaluate(const char* text, int* error)
{
    std::lock_guard<std::mutex> lock(XK::g_lock);
    XK::InitialiseLocked();
    XK::Parser parser(text ? text : "", text ? std::strlen(text) : 0);
    const double value = parser.Run();
    if (error)
        *error = parser.Error();
    return value;
}

// Drops assigned variables and constants alike; the next evaluation reloads only the constants.
void xk_Eval_Shutdown()
{
    std::lock_guard<std::mutex> lock(XK::g_lock);
    for (int slot = 0; slot < XK::kVariableSlots; ++slot)
        XK::FreeSlot(slot);
    XK::g_initialised = false;
}
