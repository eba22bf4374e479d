/*
 * Binds small C++ classes to Lua and checks what scripts see of them: results, exact error
 * messages, object identity and behaviour after destruction. A class lists its methods in a static
 * table, is registered with the state, and then has its objects pushed and stored in globals. A
 * script call reaches the method with a stream that starts at the first argument, and the number
 * the method returns must match what it leaves there. Most cases run a line of script and compare
 * its printed output or its error text.
 */
#include "engine/script/tests/script_test_support.h"

#include "engine/script/lua_class.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace XK::Test {

namespace {

class CCounter : public CLuaClass<CCounter> {
public:
    static const char* const kLuaTypeName;
    // The rows pair a script name with a member function and end with a null row.
    static const LuaMethodRow<CCounter> kLuaMethods[];

    int add(IStack& stream)
    {
        std::int32_t amount = 0;
        // Raises when the argument is missing or of the wrong type, so the counter is not touched
        // in that case.
        stream.PopS32(amount);
        value += amount;
        stream.PushS32(value);
        return 1;
    }
    int get(IStack& stream)
    {
        stream.PushS32(value);
        return 1;
    }
    // Declares two results but pushes one.
    int bad_count(IStack& stream)
    {
        stream.PushS32(value);
        return 2;
    }
    // A plain C++ exception, not a script error: the call is expected to turn it into one that
    // carries the method, the class and the exception's text.
    int fail(IStack&) { throw std::runtime_error("counter broke"); }
    // Registered as "__tostring", so Lua's own tostring(counter) ends up here.
    int tostring(IStack& stream)
    {
        stream.PushCString("counter");
        return 1;
    }

    std::int32_t value = 0;
};

const char* const CCounter::kLuaTypeName = "XK_Counter";
const LuaMethodRow<CCounter> CCounter::kLuaMethods[] = {
    {"add", &CCounter::add},         {"get", &CCounter::get},
    {"bad_count", &CCounter::bad_count}, {"fail", &CCounter::fail},
    {"__tostring", &CCounter::tostring}, {nullptr, nullptr},
};

class COther : public CLuaClass<COther> {
public:
    static const char* const kLuaTypeName;
    static const LuaMethodRow<COther> kLuaMethods[];
    int poke(IStack&) { return 0; }
};

const char* const COther::kLuaTypeName = "XK_Other";
const LuaMethodRow<COther> COther::kLuaMethods[] = {{"poke", &COther::poke}, {nullptr, nullptr}};

class BindingTest : public ScriptHostTest {
protected:
    // Classes are registered before an object is pushed. The counter already exists here, since
    // members are built before the constructor body; at the end it dies before the base fixture,
    // while the script host still exists.
    BindingTest()
    {
        CCounter::Register(L);
        COther::Register(L);
        Expose("counter", counter.get());
    }
    template <class T>
    void Expose(const char* name, T* object)
    {
        T::PushObject(host.GetStack(), object);
        // PopToGlobal takes the bottom value, so the stream must hold nothing but the object just
        // pushed.
        host.GetStack().PopToGlobal(name);
    }

    std::unique_ptr<CCounter> counter = std::make_unique<CCounter>();
};

}  // namespace

TEST_F(BindingTest, MethodsRunOnTheObject)
{
    // Lua evaluates the arguments left to right: 0 + 2 = 2, then 2 + 3 = 5, then the unchanged 5.
    EXPECT_EQ(Output("print(counter:add(2), counter:add(3), counter:get(), tostring(counter))"), "2\t5\t5\tcounter\n");
    EXPECT_EQ(counter->value, 5);
}

TEST_F(BindingTest, MismatchesGiveExactMessages)
{
    struct Case {
        const char* source;
        const char* message;
    };
    // The count cases differ in what stays behind. add(1, 2) pops 1 and pushes the sum, leaving 2
    // and 1 where one result is declared; get(1) leaves its unread argument under the result;
    // bad_count leaves one value and declares two.
    const Case cases[] = {
        {"counter:add(1, 2)",
         "call parameter mismatch - too many or too few a parameter count declared, method add in class XK_Counter"},
        {"counter:get(1)",
         "call parameter mismatch - too many or too few a parameter count declared, method get in class XK_Counter"},
        {"counter:add()", " parameter mismatch or too few parameters [expected xkS32]"},
        {"counter:add('many')", " parameter mismatch or too few parameters [expected xkS32]"},
        {"counter:bad_count()",
         "call parameter mismatch - too many or too few a parameter count declared, method bad_count in class "
         "XK_Counter"},
        {"counter.get({})",
         "Attempt to call null object (did you type '.' instead of ':') method get in class XK_Counter?"},
        {"counter.add(other, 1)",  // a method of one class on an object of another
         "Attempt to call null object (did you type '.' instead of ':') method add in class XK_Counter?"},
        {"counter:fail()", "native exception in method fail of class XK_Counter: counter broke"},
    };
    // Without a real object in this global, counter.add(other, 1) would pass nil as self and fail
    // with a different message.
    COther other;
    Expose("other", &other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string error = Run(c.source);
        // The newlines around the message are part of the match, so text added directly before or
        // after it fails the case.
        EXPECT_NE(error.find(std::string("\n") + c.message + "\n\n"), std::string::npos) << error;
    }
    // The host stays usable; add(1, 2) ran before its count was found wrong.
    EXPECT_EQ(Output("print(counter:get())"), "1\n");
    // With no self at all the error is Lua's own, not the null object message.
    EXPECT_NE(Run("counter.get()").find("attempt to index a nil value"), std::string::npos);
}

TEST_F(BindingTest, OneTableAnObjectItsWholeLife)
{
    // The note is stored on the object's table; it can be read through the second push just if
    // that push yields the same table.
    ASSERT_EQ(Run("first = counter counter.note = 'kept'"), "");
    Expose("again", counter.get());
    EXPECT_EQ(Output("print(rawequal(first, again), again.note)"), "true\tkept\n");
}

TEST_F(BindingTest, DestroyedObjectFailsCleanly)
{
    ASSERT_EQ(Run("held = counter"), "");
    // The script still holds the table after this, so a call through it must raise an error
    // instead of reaching the freed object.
    counter.reset();
    const std::string error = Run("held:get()");
    EXPECT_NE(error.find("Attempt to call null object"), std::string::npos) << error;

    // A new object at a recycled address gets a table of its own.
    counter = std::make_unique<CCounter>();
    Expose("fresh", counter.get());
    // "held" keeps the old table alive, so the two can be compared, and the new counter starts
    // from 0 whether or not its address was used before.
    EXPECT_EQ(Output("print(rawequal(held, fresh), fresh:get())"), "false\t0\n");
}

TEST_F(BindingTest, EveryPushRegistersTheObjectForItsDeath)
{
    // Push and PushNew hand the object to scripts as surely as PushObject does:
    // a table kept from either must not outlive the object's address.
    auto pushed = std::make_unique<CCounter>();
    auto made = std::make_unique<CCounter>();
    // Push and PushNew work on the raw state and leave the value on top, where lua_setglobal takes
    // it.
    CCounter::Push(L, pushed.get());
    lua_setglobal(L, "pushed");
    CCounter::PushNew(L, made.get());
    lua_setglobal(L, "made");
    pushed.reset();
    made.reset();
    for (const char* call : {"pushed:get()", "made:get()"}) {
        SCOPED_TRACE(call);
        EXPECT_NE(Run(call).find("Attempt to call null object"), std::string::npos);
    }
}

namespace {

struct CIndexed : CLuaClass<CIndexed> {
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CIndexed> kLuaMethods[];
    int index(IStack& stream)
    {
        // The key being looked up is the one argument. It has to go, or it would stay beside the
        // result and the declared count of 1 would be wrong.
        stream.DropBottom(1);
        stream.PushCString("from __index");
        return 1;
    }
    // Its 1 would show up in the output if ordinary methods were registered alongside "__index".
    int get_x(IStack& stream)
    {
        stream.PushS32(1);
        return 1;
    }
};

const char* const CIndexed::kLuaTypeName = "XK_Indexed";
const LuaMethodRow<CIndexed> CIndexed::kLuaMethods[] = {
    {"__index", &CIndexed::index}, {"get_x", &CIndexed::get_x}, {nullptr, nullptr}};

}  // namespace

namespace {

// Methods that work their stream by index, by position and through calls:
// whatever sits below the arguments (self) stays out of their sight.
struct CMixer : CLuaClass<CMixer> {
    static const char* const kLuaTypeName;
    static const LuaMethodRow<CMixer> kLuaMethods[];
    // mix(text, number, widestr, {first}) -> a line describing them
    int mix(IStack& stream)
    {
        std::string line = std::to_string(stream.Size());
        line += stream.IsString(1) && stream.IsS32(2) && stream.IsWideString(3) && stream.IsTable(4) ? " typed" : " mistyped";
        // With four arguments, 5 and -5 lie one past either end; -5 is where self would appear if
        // the stream let it through.
        line += stream.IsNil(5) || stream.IsNil(-5) ? " beyond" : " bounded";
        std::int32_t peeked = 0;
        // Peeks count from zero and type tests from one, so position 1 here is the argument that
        // IsS32(2) tested.
        stream.PeekS32(1, &peeked);
        // Index -4 is the first of the four arguments, which holds just while nothing has been
        // popped.
        line += " " + std::to_string(peeked) + " " + stream.ToCString(-4);
        const char* text = nullptr;
        std::int32_t number = 0;
        xkText wide;
        stream.PopCString(text).PopS32(number).PopText(wide);
        std::string narrow;
        xk_Text_ToString(&wide, &narrow);
        line += std::string(" ") + text + " " + std::to_string(number) + " " + narrow;
        // Three pops have brought the table to the bottom; its element 1 is what the next pop
        // reads.
        stream.IndexBottomTable(1);
        stream.PopS32(number);
        line += " " + std::to_string(number);
        stream.PushCString(line.c_str());
        return 1;
    }
    // call(name, ...) -> what the global function name returns for the rest
    int call(IStack& stream)
    {
        const char* name = nullptr;
        // Popping the name first leaves just the arguments meant for the called function.
        stream.PopCString(name);
        // The callee's results stay in the stream and their count becomes this method's own.
        return stream.CallGlobalFunction(name);
    }
};

const char* const CMixer::kLuaTypeName = "XK_Mixer";
const LuaMethodRow<CMixer> CMixer::kLuaMethods[] = {
    {"mix", &CMixer::mix}, {"call", &CMixer::call}, {nullptr, nullptr}};

}  // namespace

TEST_F(BindingTest, MethodStreamsStartAtTheFirstArgument)
{
    CMixer::Register(L);
    CMixer mixer;
    Expose("mixer", &mixer);
    // In order: four arguments, types as expected, nothing visible past the ends, 5 peeked, 'a'
    // read by index, then 'a', 5 and 'w' popped, and 7 from the table.
    EXPECT_EQ(Output("print(mixer:mix('a', 5, widestr('w'), {7}))"), "4 typed bounded 5 a a 5 w 7\n");
    EXPECT_EQ(Output("function pair(a, b) return b, a end print(mixer:call('pair', 1, 2))"), "2\t1\n");
    // Missing arguments reach the function as nil, and its two nil results still count as two.
    EXPECT_EQ(Output("print(mixer:call('pair'))"), "nil\tnil\n");
    // Method functions carry nothing a script could rewrite to pick another row
    // (the object's own copies keep their upvalues out of the debug library's reach).
    EXPECT_EQ(Output("print(debug.setupvalue(counter.add, 1, 99), counter:add(1))"), "nil\t1\n");
}

TEST_F(BindingTest, ClassWithItsOwnIndexRegistersOnlyMetamethods)
{
    CIndexed::Register(L);
    CIndexed object;
    Expose("indexed", &object);
    EXPECT_EQ(Output("print(indexed.anything, indexed.get_x)"), "from __index\tfrom __index\n");
}

TEST_F(BindingTest, ManyCallsIntoBoundObjects)
{
    // Run under the sanitizer build too: thousands of calls, errors raised and
    // caught inside them, objects made and dropped, nothing may leak.
    ASSERT_EQ(Run("for i = 1, 3000 do counter:add(1) if i % 100 == 0 then pcall(counter.add, counter) "
                  "pcall(counter.fail, counter) end end"),
              "");
    // Each hundredth pass also makes two failing calls, but add without an argument raises before
    // it changes the value and fail never touches it, so 3000 additions of 1 remain.
    EXPECT_EQ(counter->value, 3000);
    // "kept" still holds the dead object's table when the next round makes its object, possibly at
    // the same address. The new object must work all the same, and the kept table must fail once
    // its object is gone.
    for (int round = 0; round < 50; ++round) {
        auto temporary = std::make_unique<CCounter>();
        Expose("temporary", temporary.get());
        ASSERT_EQ(Run("for i = 1, 20 do temporary:add(i) end kept = temporary"), "");
        temporary.reset();
        ASSERT_NE(Run("kept:get()"), "");
    }
}

}  // namespace XK::Test
