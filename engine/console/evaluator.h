#pragma once
// The console's expression evaluator: arithmetic, comparisons, logical operators, assignment, a
// conditional, twenty mathematical functions (angles in degrees) and a persistent table of 500
// named variables preloaded with constants (PI, E, DTOR, ...), which stay assignable.
//
// Precedence, lowest first: one optional comparison, assignment or conditional at the top of an
// expression; + - & | ^; * / % @ (power), all of one level; unary + -. Blanks are skipped
// everywhere, also inside numbers and names ("1 2" is 12), but a trailing blank is bad syntax.
// Only an assignment defines a variable: a name that is read before it was ever assigned is
// error 3 and stays undefined, and a failed expression defines nothing.
//
// Threads: any thread; evaluations are serialised by the evaluator's own lock.

// Evaluator error codes.
enum : int {
    XK_EVAL_OK = 0,
    XK_EVAL_BAD_SYNTAX = 1,
    XK_EVAL_UNKNOWN_FUNCTION = 2,
    XK_EVAL_UNKNOWN_VARIABLE = 3,
    XK_EVAL_DIVIDE_BY_ZERO = 4,  // '%' with a right operand that truncates to 0
};

// Evaluates the text; the value, or 0 with the code in *error (which may be null).
double xk_Eval_Evaluate(const char* text, int* error);
// Frees the variable table; the next evaluation defines the constants again.
void xk_Eval_Shutdown();
