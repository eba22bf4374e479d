/*
 * Checks wide strings from the script's side and from the stream's. Expression rows are printed
 * and compared, source rows must fail with a given message, and the last test sends one text from
 * native code through a script global and back.
 */
#include "engine/script/tests/script_test_support.h"

#include <string>

namespace XK::Test {

using WideStringTest = ScriptHostTest;

TEST_F(WideStringTest, BehavesLikeAString)
{
    struct Case {
        const char* expression;
        const char* printed;
    };
    // sub replaces only the first match, so a-b-c becomes a+b-c. An empty replacement or a search
    // that finds nothing returns the text unchanged, and joining with a table adds a marker
    // instead of raising.
    const Case cases[] = {
        {"T'abc' .. 'def'", "abcdef"},
        {"'def' .. T'abc'", "defabc"},
        {"T'abc' .. T'xyz'", "abcxyz"},
        {"T'abc' .. {}", "abc**UNKNOWN**"},
        {"T'abc' .. ''", "abc"},
        {"T'a-b-c':sub('-', '+')", "a+b-c"},
        {"T'a-b-c':sub(T'b', 7)", "a-7-c"},
        {"T'a-b-c':sub('-', '')", "a-b-c"},
        {"T'a-b-c':sub('x', '+')", "a-b-c"},
        {"T(12.5)", "12.5"},
        {"T(true)", "true"},
        {"T()", ""},
        {"#T''", "0"},
        {"T'hello':len()", "5"},
        {"T'ab' < T'abc'", "true"},
        {"T'b' <= T'a'", "false"},
        {"T'same' == T'same'", "true"},
        {"T'a' == T'b'", "false"},
        {"type(T'x')", "userdata"},
        {"T'x':tostring() .. '!'", "x!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // tostring brings wide strings, booleans and numbers to one printable form, so a single
        // comparison serves all rows.
        const std::string source = std::string("print(tostring(") + c.expression + "))";
        EXPECT_EQ(Output(source.c_str()), std::string(c.printed) + "\n");
    }
}

TEST_F(WideStringTest, RefusesWhatAStringCannotDo)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // s.len() passes no object, hence the hint about the colon. len(1, 2) leaves one argument
    // behind, which breaks the count of results.
    const Case cases[] = {
        {"local s = T'a' + 1", "Attempted addition on string object"},
        {"local s = -T'a'", "Attempted unary minus on string object"},
        {"local s = T'a' s.x = 1", "Attempted new index on string object"},
        {"local s = T'a' s()", "Attempted call on string object"},
        {"local s = T'a' s.len()", "Attempt to call null object (did you type '.' instead of ':') ?"},
        {"local s = T'a':sub({}, 'x')", "widestr:sub - Bad search parameter, expected string."},
        {"local s = T'a':sub('a', {})", "widestr:sub - Bad replacement parameter, expected string, number or bool."},
        {"local s = T'a':len(1, 2)", "call parameter mismatch - too many or too few a parameter count declared in call back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string error = Run(c.source);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST_F(WideStringTest, StreamTextsRoundTrip)
{
    IStack& stream = host.GetStack();
    xkText text;
    // The last byte lies outside ASCII. It must become one code unit, giving 5 + 1 = 6, and return
    // to the same single byte when printed.
    xk_Text_AssignAscii(&text, "wide \xE9");
    stream.SetGlobalText("greeting", text);
    EXPECT_EQ(Output("print(#greeting, greeting .. '!')"), "6\twide \xE9!\n");

    stream.PushGlobal("greeting");
    xkText copy;
    stream.PopText(copy);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(stream.Size(), 0);
}

}  // namespace XK::Test
