/*
 * Tests the typed stream over a Lua stack, and the table and text helpers built on it. Scripts or
 * raw Lua calls put values in place, the stream pops them from the bottom, and the results are
 * compared with the conversion, error text or remaining size expected. Pops that may raise run
 * through Protected, because an error outside a protected call would end the process.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/script/lua_table.h"

#include "engine/foundation/data/text_table.h"
#include "engine/foundation/log/log.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

namespace XK::Test {

namespace {

class StreamTest : public ScriptHostTest {
protected:
    // The same Lua stack as L, so what is pushed through L can be popped here. The host lives in
    // the base class and is therefore built before this is bound.
    IStack& stream = host.GetStack();

    // Pushes the value a script expression gives onto the stream.
    void PushValue(const char* expression)
    {
        const std::string source = std::string("return ") + expression;
        ASSERT_EQ(luaL_loadstring(L, source.c_str()), 0);
        lua_call(L, 0, 1);
    }
    // Runs a native step that may raise, under a protected call; the error text or "".
    template <class Step>
    std::string Protected(Step step)
    {
        // Lua calls plain C functions, so the step travels as a pointer to this frame. The frame
        // lives on the C++ stack, which is enough because the call finishes before Protected
        // returns.
        struct Frame {
            Step* step;
            static int Run(lua_State* thread)
            {
                Frame* frame = static_cast<Frame*>(lua_touserdata(thread, 1));
                // Removes the frame so that the step finds the caller's values from index 1 up, as
                // if it ran directly on the stream.
                lua_remove(thread, 1);
                (*frame->step)();
                return 0;
            }
        } frame{&step};
        // The function and the frame go below the values already on the stack. With two values a
        // and b the order becomes Run, frame, a, b, and the argument count is 4 - 1 = 3.
        lua_pushcfunction(L, &Frame::Run);
        lua_insert(L, 1);
        lua_pushlightuserdata(L, &frame);
        lua_insert(L, 2);
        if (lua_pcall(L, lua_gettop(L) - 1, 0, 0) == 0)
            return "";
        // A failed call has replaced the function and its arguments with the message; it is copied
        // before the pop because Lua owns its bytes.
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        return error;
    }
};

}  // namespace

TEST_F(StreamTest, IntegerPopsTruncateAndKeepLowBits)
{
    struct Case {
        const char* value;
        std::uint8_t u8;
        std::int32_t s32;
    };
    // The fraction is cut toward zero, then the low 8 bits are kept: 300 - 256 = 44, -1 gives 255,
    // and -2.9 becomes -2 and so 254. A numeric string converts too.
    const Case cases[] = {{"300", 44, 300}, {"-1", 255, -1}, {"2.9", 2, 2}, {"'7'", 7, 7}, {"-2.9", 254, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Pushed twice because each pop consumes its value; the chained pops read the two copies
        // in turn.
        PushValue(c.value);
        PushValue(c.value);
        std::uint8_t u8 = 0;
        std::int32_t s32 = 0;
        stream.PopU8(u8).PopS32(s32);
        EXPECT_EQ(u8, c.u8);
        EXPECT_EQ(s32, c.s32);
        EXPECT_EQ(stream.Size(), 0);
    }
}

TEST_F(StreamTest, BooleanAndFloatPops)
{
    struct Case {
        const char* value;
        bool expected;
    };
    // Numbers are judged by their integer part: 0.5 counts as 0 and is false, unlike in Lua
    // itself, where even 0 is true.
    for (const Case& c : {Case{"0", false}, Case{"0.5", false}, Case{"3", true}, Case{"true", true}, Case{"false", false}}) {
        SCOPED_TRACE(c.value);
        PushValue(c.value);
        // Starts as the opposite of the expected value, so a pop that writes nothing is noticed.
        bool value = !c.expected;
        stream.PopBool(value);
        EXPECT_EQ(value, c.expected);
    }
    PushValue("0.1");
    double d = 0;
    stream.PopDouble(d);
    // The value passes through a float on its way, so the result is 0.1f widened again, which
    // differs from the double 0.1.
    EXPECT_EQ(d, static_cast<double>(0.1f));
}

TEST_F(StreamTest, FailedPopsRaiseTheTypeName)
{
    struct Case {
        const char* value;  // null: an empty stream
        const char* expected;
    };
    const Case cases[] = {
        {"'word'", "[expected xkBool]"}, {nullptr, "[expected xkU16]"}, {"{}", "[expected xkText&]"},
        {"'text'", "[expected xkText&]"},  // a plain string is not a wide text
        {"{}", "[expected xkText*]"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        if (c.value)
            PushValue(c.value);
        const std::string error = Protected([&] {
            // The row number selects the pop that belongs to the table entry, so the cases must
            // keep the order of the table.
            switch (row) {
            case 0: { bool b; stream.PopBool(b); break; }
            case 1: { std::uint16_t v; stream.PopU16(v); break; }
            case 2: { const char* s; stream.PopCString(s); break; }
            case 3: { xkText t; stream.PopText(t); break; }
            case 4: { char* s; stream.PopCStringCopy(s); break; }
            }
        });
        EXPECT_NE(error.find(std::string(" parameter mismatch or too few parameters ") + c.expected), std::string::npos)
            << error;
        // Drops what a failed pop may have left, so that the next row starts from an empty stream.
        lua_settop(L, 0);
        ++row;
    }
}

TEST_F(StreamTest, HousekeepingAndTypeTests)
{
    PushValue("1");
    PushValue("'two'");
    // Index 3 lies above the two values; a missing value is not the same as nil.
    EXPECT_FALSE(stream.IsNil(3));
    EXPECT_TRUE(stream.IsString(1));  // a number counts as text
    EXPECT_TRUE(stream.IsU8(2) == false);
    // Asking for more than there is just empties the stream: 5 are requested and 2 are there.
    stream.DropBottom(5);
    EXPECT_EQ(stream.Size(), 0);

    CLuaState other(static_cast<CLuaStack&>(stream));
    for (const char* v : {"a", "b", "c"})
        other.PushCString(v);
    PushValue("'x'");
    // Takes two values from the bottom of other and places them, order kept, below what the stream
    // holds. From a, b, c and x this leaves c in other and a, b, x here.
    stream.MoveFrom(other, 2);
    EXPECT_EQ(other.Size(), 1);
    EXPECT_STREQ(other.ToCString(1), "c");
    ASSERT_EQ(stream.Size(), 3);
    EXPECT_STREQ(stream.ToCString(1), "a");
    EXPECT_STREQ(stream.ToCString(2), "b");
    EXPECT_STREQ(stream.ToCString(3), "x");
}

TEST_F(StreamTest, CallsAndReferences)
{
    ASSERT_EQ(Run("notfun = 3 function boom() error('x') end function sum(a, b) return a + b, 'done' end "
                  "ui = {panel = {open = function(n) return n * 2 end}}"),
              "");
    PushValue("1");
    // A global that is no function, or one that raises, gives 0 results and no error to the
    // caller. The pushed argument is consumed all the same.
    EXPECT_EQ(stream.CallGlobalFunction("notfun"), 0);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.CallGlobalFunction("boom"), 0);
    EXPECT_EQ(stream.Size(), 0);
    // The log is read back from its file, so pending lines must be written out first.
    xk_Log_Flush();
    std::ifstream log(xk_Log_Path());
    const std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("error('x')"), std::string::npos) << "a failed call is logged, not dropped";

    stream.PushS32(2).PushS32(3);
    // Both results stay on the stream in order: 5 at index 1 and done at index 2.
    ASSERT_EQ(stream.CallGlobalFunction("sum"), 2);
    EXPECT_STREQ(stream.ToCString(2), "done");
    stream.Clear();

    stream.PushS32(21);
    // The dotted path is walked table by table to the function, and open(21) gives 42. A step that
    // is missing gives 0 results further down instead of an error.
    ASSERT_EQ(stream.CallTableFunction("ui.panel", "open"), 1);
    std::int32_t doubled = 0;
    stream.PopS32(doubled);
    EXPECT_EQ(doubled, 42);
    EXPECT_EQ(stream.CallTableFunction("ui.missing.path", "open"), 0);
    EXPECT_TRUE(stream.HasTableFunction("ui.panel", "open"));
    EXPECT_FALSE(stream.HasTableFunction("notfun.x", "open"));  // a path through a number is no path

    // References count up from 1, and asking again for the same function makes a new one. 0 means
    // that the name held no function.
    EXPECT_EQ(stream.ReferenceGlobalFunction("sum"), 1);
    EXPECT_EQ(stream.ReferenceGlobalFunction("sum"), 2);
    EXPECT_EQ(stream.ReferenceGlobalFunction("notfun"), 0);
    stream.PushS32(4).PushS32(5);
    EXPECT_EQ(stream.CallReference(2), 2);
    stream.Clear();
}

TEST_F(StreamTest, GlobalsGoThroughTheHostEnvironment)
{
    EXPECT_TRUE(stream.SetGlobalS32("level", 7));
    EXPECT_FALSE(stream.SetGlobalS32(nullptr, 7));
    std::int32_t level = 0;
    EXPECT_TRUE(stream.GetGlobalS32("level", &level));
    EXPECT_EQ(level, 7);
    bool flag = false;
    // The type must match exactly here, although PopBool does accept numbers.
    EXPECT_FALSE(stream.GetGlobalBool("level", &flag));  // a number is not a boolean global
    EXPECT_EQ(Output("print(level)"), "7\n");
    EXPECT_EQ(stream.Size(), 0);

}

TEST_F(StreamTest, LocalisedTextsComeFromTheCurrentTextTable)
{
    // The text is pushed even when the answer is false, so the pop after it is valid in both
    // cases.
    const auto pushed = [&](const char* key, bool found) {
        EXPECT_EQ(stream.PushLocalisedTextByName(key), found) << key;
        xkText text;
        stream.PopText(text);
        return std::u16string(text.begin(), text.end());
    };
    // No text table exists yet, so the marked key stands in for the text.
    EXPECT_EQ(pushed("MENU_START", false), u"** MISSING ** - MENU_START");

    TextTable table;
    xk_TextTable_Construct(&table);
    table.maps[0][u"MENU_START"] = u"Start";
    table.maps[0][u"MENU_BLANK"] = u"";
    // The constructed table is now the current one. An absent key gives the key in brackets and
    // still counts as found, while an entry with empty text is reported as missing.
    EXPECT_EQ(pushed("MENU_START", true), u"Start");
    EXPECT_EQ(pushed("MENU_NONE", true), u"[MENU_NONE]");
    EXPECT_EQ(pushed("MENU_BLANK", false), u"** MISSING ** - MENU_BLANK");

    // A value a script keeps outlives the table's texts.
    ASSERT_TRUE(stream.PushLocalisedTextByName("MENU_START"));
    stream.PopToGlobal("label");
    xk_TextTable_Destroy(&table);
    EXPECT_EQ(Output("print(label .. '!')"), "Start!\n");
}

TEST_F(StreamTest, TablesWalkAndBuild)
{
    PushValue("{10, 20, x = 1, flag = 1, yes = true, sub = {}, n = 5}");
    LuaTable table;
    LuaTable::Attach(table, stream);
    // The table object has a state of its own, and the value must be moved into it before the
    // table can be read.
    table.GetState()->MoveFrom(stream, 1);
    EXPECT_EQ(stream.Size(), 0);
    // Only the entries at 1 and 2 count toward the length; named keys do not.
    EXPECT_EQ(LuaTable::Length(table), 2);

    int integers = 0, strings = 0;
    LuaTableField field;
    for (LuaTable::FirstField(table, field); field.GetKind() != LuaTableField::KeyKind::None; field.Next())
        (field.GetKind() == LuaTableField::KeyKind::Integer ? integers : strings)++;
    // The walk visits the two array entries and the five names x, flag, yes, sub and n, in an
    // order that is not relied on.
    EXPECT_EQ(integers, 2);
    EXPECT_EQ(strings, 5);

    LuaTableField::InitName(field, table, "flag");
    // flag holds the number 1, which does not read as a boolean true here.
    EXPECT_FALSE(field.GetBool());
    field.SetName("yes");
    EXPECT_TRUE(field.GetBool());
    field.SetName("n");
    EXPECT_EQ(field.GetInt(), 5);
    field.SetName("absent");
    EXPECT_EQ(field.GetInt(), 0);  // a missing entry reads as 0, not a raise on a bare thread

    LuaTable nested;
    LuaTable::Create(stream, nested);
    field.SetName("x");
    // x holds a number, so nested stays the empty table it was created as.
    field.GetTable(nested);
    EXPECT_EQ(LuaTable::Length(nested), 0);

    LuaTable constants;
    LuaTable::Create(stream, constants);
    LuaTableField::InitName(field, constants, "top_left");
    // A stored 0 must remain a real entry; the print below would show nil if it were dropped.
    field.SetInt(0);
    field.SetName("top");
    field.SetInt(1);
    LuaTable::CopyTo(constants, stream);
    stream.SetGlobal("anchor");
    // The global keeps the Lua table alive, so the object that built it can be released before the
    // script reads it.
    LuaTable::Release(constants);
    EXPECT_EQ(Output("print(anchor.top_left, anchor.top)"), "0\t1\n");
}

}  // namespace XK::Test
