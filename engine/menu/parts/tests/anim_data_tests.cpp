/*
 * Checks how menu animation files are read, from raw bytes to script results. Each file test
 * builds its bytes with BinBytes, writes them to the fixture's data folder, loads them through a
 * player and compares what C++ or the script global "player" then sees. A file starts with a
 * string table, followed by layers, each made of a number, its records and an end record. A record
 * is an opcode, an argument count and an index, followed by the arguments. The last test needs no
 * file and checks the opcode name table.
 */
#include "engine/menu/anim/animation_data.h"
#include "engine/menu/anim/opcodes.h"
#include "engine/menu/parts/tests/anim_fixture.h"

#include <gtest/gtest.h>

namespace XK::Test {

namespace {

using AnimData = AnimTest;

TEST_F(AnimData, AnEndRecordAloneIsALayerWithoutArguments)
{
    // No strings, then layer 7 holding just its end record, which counts as a record with opcode
    // 101 and no arguments.
    WriteData("MENUS/EMPTY.BIN", BinBytes().U8(0).U8(7).End().bytes);
    CLubeMIPDataPlayer player;
    Expose(&player);
    // The name passes through two escapes: four backslashes here are two in the Lua source and one
    // in the string. The select call counts results, so 0 means that get_parms returned nothing at
    // all, not a nil.
    EXPECT_EQ(Run("player:load('MENUS\\\\EMPTY') return player:set_layer(7), player:get_opcode(), "
                  "select('#', player:get_parms()), player:get_file_name()"),
              "true,101,0,MENUS\\EMPTY");
}

TEST_F(AnimData, ArgumentsReadBackAsWritten)
{
    // String arguments are one byte with the top bit set and the table position below it, so 0x81
    // is "one" and 0x82 is "i:BUTTON". The last string record mixes both argument kinds to show
    // that they are read in step.
    WriteData("A.BIN", BinBytes()
                           .Strings({"zero", "one", "i:BUTTON"})
                           .U8(1)
                           .Record(3, 1, 5).Number(3.0f)
                           .Record(3, 1, 5).Number(3.5f)
                           .Record(3, 1, 5).Number(300.0f)
                           .Record(3, 1, 5).Number(-1.0f)
                           .Record(11, 1, 6).U8(0x81)
                           .Record(11, 3, 6).U8(0x82).Number(0.25f).U8(0x80)
                           .End()
                           .bytes);
    // The folder is put before names marked "i:", which gives "MENU\IMG\BUTTON" for the last
    // expected row.
    manager->SetImageFolder("MENU\\IMG");
    CLubeMIPDataPlayer player;
    ASSERT_TRUE(player.Load("A"));
    ASSERT_TRUE(player.SeekLayer(1));
    EXPECT_TRUE(xk_LubeRecord_IsInline(*player.GetData()->FindLayer(1))) << "3.0 is carried in the header";
    Expose(&player);
    const char* const expected[] = {"3", "3.5", "300", "-1", "one", "MENU\\IMG\\BUTTON,0.25,zero"};
    // One expected row for each record in file order, so the Advance at the end of the body leaves
    // the player on the end record after the loop.
    for (const char* values : expected) {
        SCOPED_TRACE(values);
        EXPECT_EQ(Run("return player:get_parms()"), values);
        EXPECT_EQ(Run("return player:get_parms()"), values) << "a second read restarts the arguments";
        // The number records were written with index 5 and the string records with index 6.
        EXPECT_EQ(Run("return player:get_index()"), player.GetOpcode() == 3 ? "5" : "6");
        player.Advance();
    }
    EXPECT_EQ(player.GetOpcode(), kOpTimelineEnd);
    player.Advance();
    EXPECT_FALSE(player.HasRecord()) << "nothing follows the last record";
    // Without a record get_parms gives one nil, unlike a record with no arguments, which gives no
    // result.
    EXPECT_EQ(Run("return player:get_opcode(), player:get_parms()"), "nil,nil");
}

TEST_F(AnimData, ImageNamesWithoutAFolderAreTheNameAlone)
{
    // No image folder is set in this test, so only the "i:" mark is taken off.
    WriteData("I.BIN", BinBytes().Strings({"i:x"}).U8(0).Record(11, 1, 0).U8(0x80).End().bytes);
    CLubeMIPDataPlayer player;
    ASSERT_TRUE(player.Load("I"));
    Expose(&player);
    EXPECT_EQ(Run("player:set_layer(0) return player:get_parms()"), "x");
}

TEST_F(AnimData, LayersAreFoundByNumberAndAMissingOneIsForgotten)
{
    // Layer 2 appears twice, first with opcode 8 and later with 13, so the opcode found tells
    // which one was used. The first is closed by 100 instead of 101, and the layers behind it must
    // still be found.
    const BinBytes file = BinBytes()
                              .U8(0)
                              .U8(2).Record(8, 0, 1).End(100)
                              .U8(4).Record(9, 0, 1).End()
                              .U8(2).Record(13, 1, 1).Number(7.0f).End();
    WriteData("L.BIN", file.bytes);
    // The same file with one stray byte behind the last layer; it must load and behave just like
    // the first.
    WriteData("T.BIN", BinBytes(file).U8(0x55).bytes);
    for (const char* name : {"L", "T"}) {
        SCOPED_TRACE(name);
        CLubeMIPDataPlayer player;
        ASSERT_TRUE(player.Load(name)) << "a single trailing byte is no layer";
        EXPECT_TRUE(player.SeekLayer(4));
        EXPECT_EQ(player.GetOpcode(), kOpHide);
        EXPECT_FALSE(player.SeekLayer(3));
        // A failed seek also drops the record that was current, so the player does not stay on
        // layer 4.
        EXPECT_FALSE(player.HasRecord());
        EXPECT_TRUE(player.SeekLayer(4)) << "the layer found before is looked up again";
        EXPECT_TRUE(player.SeekLayer(2));
        EXPECT_EQ(player.GetOpcode(), 13) << "the later layer of a number hides the earlier";
        player.Advance();
        EXPECT_EQ(player.GetOpcode(), kOpTimelineEnd);
        // Rewind goes back to the start of the selected layer, not of the file, whose first record
        // has opcode 8.
        EXPECT_TRUE(player.Rewind());
        EXPECT_EQ(player.GetOpcode(), 13);
    }
}

TEST_F(AnimData, SetLayerNilStartsAtTheFirstRecordOfTheFile)
{
    WriteData("F.BIN", BinBytes().U8(0).U8(9).Record(8, 0, 3).End().U8(1).End().bytes);
    CLubeMIPDataPlayer player;
    Expose(&player);
    EXPECT_EQ(Run("return player:set_layer(nil), player:get_file_name()"), "false,none");
    EXPECT_EQ(Run("player:load('F') return player:get_opcode()"), "nil") << "loading selects no layer";
    // With nil the start is the first record of the file, whatever its layer number, here 9.
    EXPECT_EQ(Run("return player:set_layer(nil), player:get_opcode(), player:get_index()"), "true,8,3");
    // The first step reaches the end record of layer 9, the second goes on to that of layer 1, and
    // both have opcode 101.
    EXPECT_EQ(Run("player:step() player:step() return player:get_opcode(), player:seek_start()"), "101,true");
}

TEST_F(AnimData, DamagedFilesAreRefusedWhole)
{
    struct Case {
        const char* name;
        // A std::string, not a character pointer, because the bytes contain zeros that would cut
        // the text short.
        std::string bytes;
    };
    // Each entry breaks one rule of the layout. String lengths include the closing zero byte, so
    // "a" is written with length 2. A reference of 0x81 asks for the second string, which a table
    // of one does not have.
    const Case cases[] = {
        {"empty", ""},
        {"string count beyond the file", BinBytes().U8(2).U8(2).U8('a').U8(0).bytes},
        {"string of length 0", BinBytes().U8(1).U8(0).U8(1).End().bytes},
        {"string length beyond the file", BinBytes().U8(1).U8(9).U8('a').U8(0).bytes},
        {"string without its zero byte", BinBytes().U8(1).U8(2).U8('a').U8('b').U8(1).End().bytes},
        {"layer without its end record", BinBytes().U8(0).U8(1).Record(8, 0, 0).Record(9, 0, 0).bytes},
        {"record cut short", BinBytes().U8(0).U8(1).U8(101).U8(0).bytes},
        {"argument count beyond the file", BinBytes().U8(0).U8(1).Record(3, 3, 0).Number(1.0f).bytes},
        {"float cut short", BinBytes().U8(0).U8(1).Record(3, 2, 0).U8(0).U8(1).U8(2).bytes},
        {"string reference beyond the table", BinBytes().Strings({"a"}).U8(1).Record(11, 1, 0).U8(0x81).End().bytes},
        {"string reference without a table", BinBytes().U8(0).U8(1).Record(11, 2, 0).U8(0x80).U8(0x80).End().bytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteData("BAD.BIN", c.bytes);
        CLubeMIPDataPlayer player;
        Expose(&player);
        // Run returns the script error as text, so the message is searched for and not compared
        // whole.
        EXPECT_NE(Run("player:load('BAD')").find("Could not load file BAD"), std::string::npos);
        EXPECT_EQ(player.GetData(), nullptr);
        // A refused file leaves nothing in the manager, so the next case can use the same name and
        // have its own bytes read.
        EXPECT_EQ(manager->GetSetCount(), 0);
    }
}

TEST_F(AnimData, NamesWithADotAreReadAsTheyStand)
{
    WriteData("DOT.ANIM", BinBytes().U8(0).U8(0).End().bytes);
    CLubeMIPDataPlayer player;
    EXPECT_TRUE(player.Load("DOT.ANIM"));
    // A name without a dot gets ".BIN" added, and no DOT.BIN exists.
    EXPECT_FALSE(player.Load("DOT"));
    EXPECT_FALSE(player.Load("MISSING"));
}

TEST_F(AnimData, TheStreamReadsTheCurrentRecordOnly)
{
    WriteData("S.BIN", BinBytes()
                           .Strings({"name"})
                           .U8(0)
                           .Record(3, 1, 0).Number(2.9f)
                           .Record(3, 1, 0).Number(0.5f)
                           .Record(3, 1, 0).Number(200.0f)
                           .Record(3, 2, 0).U8(0x80).Number(4.0f)
                           .End()
                           .bytes);
    CLubeMIPDataPlayer player;
    ASSERT_TRUE(player.Load("S"));
    ASSERT_TRUE(player.SeekLayer(0));
    // One stream serves the whole test: each Advance moves it to the arguments of the new record.
    IStack& stream = player.GetStream();
    std::uint32_t whole = 0;
    bool flag = false;
    float number = -1.0f;
    const char* text = nullptr;

    EXPECT_EQ(stream.Size(), 1);
    EXPECT_TRUE(stream.IsU32(1));
    stream.PopU32(whole);
    // Reading 2.9 as a whole number cuts off the fraction.
    EXPECT_EQ(whole, 2u);
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_TRUE(stream.IsNil(1));
    // The number starts at -1 and the text at null, so the checks below prove that a pop past the
    // end writes 0 and an empty string and does not leave the variable alone.
    stream.PopScalar(number).PopBool(flag).PopCString(text);
    EXPECT_EQ(number, 0.0f) << "reads past the last value give nothing";
    EXPECT_FALSE(flag);
    EXPECT_STREQ(text, "");

    player.Advance();
    stream.PopBool(flag);
    EXPECT_TRUE(flag) << "0.5 is not 0";

    player.Advance();
    EXPECT_EQ(stream.Size(), 1) << "200 is inline: one value from the header";
    stream.PopU32(whole);
    EXPECT_EQ(whole, 200u);

    player.Advance();
    EXPECT_FALSE(stream.IsU32(1));
    stream.PopScalar(number);
    EXPECT_EQ(number, 0.0f) << "a string read as a number is 0";
    EXPECT_TRUE(stream.IsU32(1)) << "and the next argument is still in step";
    stream.PopCString(text);
    EXPECT_STREQ(text, "") << "a number read as a string is empty";
    EXPECT_TRUE(stream.IsNil(1));

    // The inner handler checks the formatted message and throws again, as the outer check needs to
    // see the exception.
    EXPECT_THROW(
        try { stream.Error("Invalid blend mode %d", 9); } catch (const LubeDataStackError& error) {
            EXPECT_STREQ(error.what(), "Invalid blend mode 9");
            throw;
        },
        LubeDataStackError);
    EXPECT_EQ(&stream.PushS32(3), &stream) << "pushes leave the stream alone";
}

TEST(LubeOpcodes, NamesAndNumbersMatch)
{
    EXPECT_STREQ(xk_LubeOpcode_Name(kOpWait), "wait");
    EXPECT_EQ(xk_LubeOpcode_Find("set_fb2_set_frame_image"), 87);
    EXPECT_EQ(xk_LubeOpcode_Find("BAD_OPCODE!"), -1);
    EXPECT_EQ(xk_LubeOpcode_Name(1), nullptr);
    int rows = 0;
    // The row whose number reaches kLubeOpcodeCount ends the table. Looking up each name must give
    // back its own number, so two rows sharing a name under different numbers would fail.
    for (const LubeOpcodeRow* row = kLubeOpcodes; row->number < kLubeOpcodeCount; ++row, ++rows)
        EXPECT_EQ(xk_LubeOpcode_Find(row->name), row->number);
    EXPECT_EQ(rows, 69);
}

}  // namespace

}  // namespace XK::Test
