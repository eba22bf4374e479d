// The expression evaluator: operators, precedence, variables, constants, functions and errors,
// as one table run in order (later rows see the variables earlier rows defined).
#include "engine/console/evaluator.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One expression with its expected result. In the table, error 1 stands for malformed text or a
// wrong argument count, 2 for an unknown function, 3 for a name without a value and 4 for a
// remainder by zero; the rows with an error expect the value 0 as well.
struct EvalRow {
    const char* text;
    double value;
    int error;
    double tolerance;
};

// Doubles as a flag: rows with this tolerance are compared with EXPECT_EQ instead of EXPECT_NEAR.
constexpr double kExact = 0.0;
constexpr double kSingle = 1e-5;

// Order matters: "Z=3" must come before the rows that read Z, and "PI*2=3" overwrites PI, so the
// row expecting 3.14159265359 has to come earlier. Names ignore case, as "z = z + 1" gives 4.
// Power does not bind tighter than a product: "2*3@2" is 6 squared, 36. The remainder works on
// whole numbers, so 0.5 counts as 0 in "5%0.5" and gives error 4.
const EvalRow kRows[] = {
    // Operators and precedence.
    {"", 0, 0, kExact},
    {"1+2*3", 7, 0, kExact},
    {"2*3@2", 36, 0, kExact},
    {"-2@2", 4, 0, kExact},
    {"(1+2)*3", 9, 0, kExact},
    {"10-4-3", 3, 0, kExact},
    {"7%3", 1, 0, kExact},
    {"-7%3", -1, 0, kExact},
    {"1 2", 12, 0, kExact},
    {"1.5.25", 1.75, 0, 1e-12},
    {"0.5&1", 1, 0, kExact},
    {"1&0.5", 0, 0, kExact},
    {"0|2", 1, 0, kExact},
    {"1^1", 0, 0, kExact},
    {"3==3", 1, 0, kExact},
    {"3!=3", 0, 0, kExact},
    {"2<=2", 1, 0, kExact},
    {"2>3", 0, 0, kExact},
    {"(2>1)?10:20", 10, 0, kExact},
    {"0?10:20", 20, 0, kExact},
    // Constants and variables.
    {"pi", 3.14159265359, 0, 1e-12},
    {"DTOR*180", 3.14159265359, 0, 1e-9},
    {"Z=3", 3, 0, kExact},
    {"Z*2", 6, 0, kExact},
    {"z = z + 1", 4, 0, kExact},
    {"Q", 0, 3, kExact},
    {"Q", 0, 3, kExact},
    {"W=Y", 0, 3, kExact},
    {"W", 0, 3, kExact},
    {"PI*2=3", 3, 0, kExact},
    {"PI", 3, 0, kExact},
    // Functions.
    {"SIN(30)", 0.5, 0, kSingle},
    {"ASIN(0.5)", 30, 0, 1e-4},
    {"ATAN2(1,1)", 45, 0, 1e-4},
    {"FMOD(-7,3)", 2, 0, kExact},
    {"FMOD(7,-3)", -2, 0, kExact},
    {"SQR(4)+SQRT(9)", 19, 0, kExact},
    {"LDEXP(3,2)", 12, 0, kExact},
    {"SIN()", 0, 0, kExact},
    {"POW(2, POW(3,2))", 512, 0, kExact},
    {"POW(POW(2,3), 2)", 64, 0, kExact},
    // Errors.
    {"FOO(1)", 0, 2, kExact},
    {"SIN(1,2)", 0, 1, kExact},
    {"SIN(1", 0, 1, kExact},
    {"1+2 ", 0, 1, kExact},
    {"2>1?10:20", 0, 1, kExact},
    {"(1+2", 0, 1, kExact},
    {"1!2", 0, 1, kExact},
    {"3=4", 0, 1, kExact},
    {"1 $", 0, 1, kExact},
    {"5%0", 0, 4, kExact},
    {"5%0.5", 0, 4, kExact},
    {"-2147483648%-1", 0, 0, kExact},
    {"SCALAR_MAX%3", 1, 0, kExact},
};

TEST(ConsoleEvaluator, Rows)
{
    // Drops variables left by other tests; the Q rows need a name that was never assigned.
    xk_Eval_Shutdown();
    for (const EvalRow& row : kRows) {
        SCOPED_TRACE(std::string("'") + row.text + "'");
        // No row expects -1, so a call that fails to set the error cannot pass by chance.
        int error = -1;
        const double value = xk_Eval_Evaluate(row.text, &error);
        EXPECT_EQ(error, row.error);
        if (row.tolerance == kExact)
            EXPECT_EQ(value, row.value);
        else
            EXPECT_NEAR(value, row.value, row.tolerance);
    }
    xk_Eval_Shutdown();
}

TEST(ConsoleEvaluator, LongNamesDeepNestingAndFullTablesFailCleanly)
{
    xk_Eval_Shutdown();
    int error = 0;
    EXPECT_EQ(xk_Eval_Evaluate(std::string(300, 'A').c_str(), &error), 0.0);
    EXPECT_EQ(error, 1);
    // The nesting limit lies somewhere between 100 levels, which still evaluate, and 5000, which
    // are refused with error 1.
    EXPECT_EQ(xk_Eval_Evaluate((std::string(5000, '(') + "1" + std::string(5000, ')')).c_str(), &error), 0.0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(xk_Eval_Evaluate((std::string(100, '(') + "1" + std::string(100, ')')).c_str(), &error), 1.0);
    EXPECT_EQ(error, 0);
    // 13 constants + 487 variables fill the 500 slots; a further unknown name reads as 0.
    for (int i = 0; i < 487; ++i)
        xk_Eval_Evaluate(("V" + std::to_string(i) + "=1").c_str(), &error);
    // V486 took the last slot, so it must read back as 1. EXTRA finds no slot and counts as 0
    // without error 3, hence 0 + 1 = 1.
    EXPECT_EQ(xk_Eval_Evaluate("V486", &error), 1.0);
    EXPECT_EQ(xk_Eval_Evaluate("EXTRA+1", &error), 1.0);
    EXPECT_EQ(error, 0);
    // Empties the full table, so that later evaluations can define names again.
    xk_Eval_Shutdown();
}

}  // namespace
