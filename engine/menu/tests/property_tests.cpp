/*
 * Covers a typed value with a changed flag, the named table that holds such values, and that
 * table's Lua face. Setting a different value or type raises the flag, acknowledging clears it,
 * and a table's answer includes the tables nested in it. The script tests share one C++ table with
 * Lua as the global `properties`, so what one side writes is checked from the other.
 */
#include "engine/menu/properties.h"

#include "engine/script/lua_host.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.hpp>

#include <string>

namespace XK::Test {

namespace {

TEST(Property, EqualSetsLeaveTheChangedFlagAlone)
{
    CLubeProperty property;
    property.SetS32(5);
    EXPECT_TRUE(property.IsChanged());
    property.Acknowledge();
    property.SetS32(5);
    EXPECT_FALSE(property.IsChanged());
    property.SetU32(5);
    EXPECT_TRUE(property.IsChanged()) << "a new type is a change";

    // Tables compare by address: setting the same child again is no change.
    CLubeProperties child;
    property.SetTable(&child);
    property.Acknowledge();
    property.SetTable(&child);
    EXPECT_FALSE(property.IsChanged());
}

TEST(Property, ConvertsBetweenTypes)
{
    CLubeProperty text;
    text.SetString("12.5");
    EXPECT_EQ(text.GetS32(), 12);
    EXPECT_EQ(text.GetFloat(), 12.5f);
    EXPECT_FALSE(text.GetBool());
    EXPECT_TRUE(text.EqualsString("12.5"));
    EXPECT_FALSE(text.EqualsString(nullptr));

    // Conversion to an integer cuts towards zero, so -3.75 gives -3 and not -4.
    CLubeProperty number;
    number.SetFloat(-3.75f);
    EXPECT_EQ(number.GetS32(), -3);
    EXPECT_EQ(number.GetString(), nullptr);
    EXPECT_TRUE(number.GetBool());
    // A plain C++ cast of a float beyond the integer's range is undefined, so the conversion has
    // to clamp to the largest value.
    number.SetFloat(1e20f);
    EXPECT_EQ(number.GetU32(), 4294967295u) << "out of range saturates";

    // Integers narrow by keeping their low bits instead of clamping: 0x12345 becomes 0x2345 in 16
    // bits and 0x45 in 8.
    CLubeProperty wide;
    wide.SetU32(0x12345);
    EXPECT_EQ(wide.GetU16(), 0x2345);
    EXPECT_TRUE(wide.EqualsU8(0x45));
    // The sign is extended first, so -1 held in 8 bits reads as all ones in 32 bits and still as
    // -1.0.
    wide.SetS8(-1);
    EXPECT_EQ(wide.GetU32(), 0xffffffffu);
    EXPECT_EQ(wide.GetDouble(), -1.0);

    CLubeProperty unset;
    EXPECT_EQ(unset.GetDouble(), 0.0);
    EXPECT_FALSE(unset.EqualsString(""));
}

TEST(Properties, ChangesAreTrackedThroughChildTables)
{
    CLubeProperties root;
    CLubeProperties child;
    root.GetOrCreate("child")->SetTable(&child);
    child.GetOrCreate("x")->SetFloat(1.0f);
    EXPECT_TRUE(root.AnyChanged());
    // Acknowledging the root also clears the child's flags; otherwise the root would keep
    // reporting a change.
    root.AcknowledgeAll();
    EXPECT_FALSE(root.AnyChanged());
    EXPECT_FALSE(child.AnyChanged());
    child.Get("x")->SetFloat(2.0f);
    EXPECT_TRUE(root.AnyChanged());
    EXPECT_EQ(root.Find("missing"), nullptr);
    // Only the table's own entries count, not the child's x, and the failed Find above added none.
    EXPECT_EQ(root.Count(), 1);
}

class PropertyScriptTest : public ::testing::Test {
protected:
    PropertyScriptTest() : L(host.GetState().GetLuaState())
    {
        CLubeProperties::Register(L);
        CLubeProperties::PushObject(host.GetStack(), &properties);
        lua_setglobal(L, "properties");
    }

    // Runs a chunk; its first result as text, or the error text.
    std::string Run(const char* source)
    {
        lua_settop(L, 0);
        // When loading or running fails, Lua leaves the message on top of the stack. Asking for
        // one result pads a chunk that returns nothing with nil.
        if (luaL_loadstring(L, source) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        const char* text = lua_tostring(L, -1);
        // lua_tostring gives null for booleans, nil and tables, so those come back as their type
        // name. Chunks that check a boolean therefore wrap it in tostring.
        return text ? text : lua_typename(L, lua_type(L, -1));
    }

    // Must stay declared before L, which is initialised from it: members are built in declaration
    // order.
    CLua host;
    lua_State* L;
    CLubeProperties properties;
};

TEST_F(PropertyScriptTest, ReadsAndWritesLikeATable)
{
    EXPECT_EQ(Run("return properties.missing"), "nil");
    EXPECT_EQ(Run("properties.n = 5 return properties.n"), "5");
    EXPECT_EQ(properties.Find("n")->GetType(), kPropertyFloat) << "numbers arrive as floats";
    // Text that reads as a number is stored as a float, not as a string.
    EXPECT_EQ(Run("properties.t = '12.5' return properties.t + 1"), "13.5");
    EXPECT_EQ(properties.Find("t")->GetType(), kPropertyFloat);
    EXPECT_EQ(Run("properties.s = 'text' properties.b = false return properties.s"), "text");
    EXPECT_EQ(Run("return tostring(properties.b)"), "false");

    // 4000000000 is above the signed 32-bit limit of 2147483647, so it must reach Lua as unsigned
    // to stay positive.
    properties.GetOrCreate("u")->SetU32(4000000000u);
    properties.GetOrCreate("i")->SetS32(-7);
    EXPECT_EQ(Run("return properties.u"), "4000000000");
    EXPECT_EQ(Run("return properties.i"), "-7");

    CLubeProperties child;
    properties.GetOrCreate("child")->SetTable(&child);
    child.GetOrCreate("x")->SetBool(true);
    EXPECT_EQ(Run("properties.child.y = 2 return tostring(properties.child.x)"), "true");
    EXPECT_EQ(child.Find("y")->GetFloat(), 2.0f);
    // Each read has to yield the same Lua object, or scripts could not compare child tables or use
    // them as keys.
    EXPECT_EQ(Run("return tostring(rawequal(properties.child, properties.child))"), "true");
}

TEST_F(PropertyScriptTest, NilRemovesAndOtherValuesLeaveThePropertyUnchanged)
{
    Run("properties.a = 1 properties.b = 2");
    // Assigning nil to a missing name creates no entry. The metamethod is called directly because
    // Lua 5.1 ignores __len on plain tables.
    EXPECT_EQ(Run("properties.absent = nil return getmetatable(properties).__len(properties)"), "2");
    EXPECT_EQ(Run("properties.a = nil return getmetatable(properties).__len(properties)"), "1");
    EXPECT_EQ(Run("properties.b = {} return properties.b"), "2");
    // The entry is made before the value's type is found to be unsupported, so it remains, unset.
    EXPECT_EQ(Run("properties.f = print return properties.f"), "nil") << "created, but unset";
    EXPECT_EQ(properties.Find("f")->GetType(), kPropertyUnset);
}

TEST_F(PropertyScriptTest, ToStringListsTheEntriesByName)
{
    EXPECT_EQ(Run("return tostring(properties)"), "System Properties\n\t*** empty **\n");
    CLubeProperties child;
    // Entries are added out of alphabetical order on purpose, so the sorted listing cannot come
    // from insertion order. The nested table shows as a marker and is not expanded.
    properties.GetOrCreate("z")->SetTable(&child);
    properties.GetOrCreate("unset");
    Run("properties.name = 'x' properties.on = true properties.f = 0.5");
    EXPECT_EQ(Run("return tostring(properties)"),
              "System Properties\n\tf = 0.5\n\tname = \"x\"\n\ton = true\n\tunset = [unset]\n\tz = [more properties]\n");
}

TEST_F(PropertyScriptTest, ReadOnlyTablesAndBadKeysRaiseAndLoseNothing)
{
    Run("properties.a = 1");
    properties.SetReadOnly(true);
    EXPECT_NE(Run("properties.a = 2").find("Attempt to write to read only property table"), std::string::npos);
    // Removal counts as a write too, so assigning nil raises and the entry survives.
    EXPECT_NE(Run("properties.a = nil").find("Attempt to write to read only property table"), std::string::npos);
    EXPECT_EQ(Run("return properties.a"), "1");
    properties.SetReadOnly(false);
    // Searching backwards from position 0 is a starts-with test. A table used as a key raises and
    // adds no entry.
    EXPECT_EQ(Run("properties[{}] = 1").rfind("error: ", 0), 0u);
    EXPECT_EQ(properties.Count(), 1);
}

}  // namespace

}  // namespace XK::Test
