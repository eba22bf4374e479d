// The developer utilities: the file-name legaliser, the 8.3 renamer on a temporary tree and the
// console command that runs it, and the build stamp.
#include "engine/console/build_stamp.h"
#include "engine/console/rename83.h"
#include "engine/console/tests/console_test_support.h"

#include "engine/foundation/random/random.h"

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace XK::Test {
namespace {

// Replaces character by character, so the result keeps the length of the input; the rule number
// decides which characters survive.
std::string Legalise(const std::string& text, int rule)
{
    std::string out = text;
    for (char& c : out)
        c = xk_FileName_Legalise(c, rule);
    return out;
}

// Lists one level, folders included. A set is used because directory iteration has no defined
// order.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(Rename83, LegaliserRules)
{
    // Rule 0 gives capitals and turns spaces and dots into underscores; rule 1 lets brackets,
    // dashes and '!' through.
    EXPECT_EQ(Legalise("my file.txt", 0), "MY_FILE_TXT");
    EXPECT_EQ(Legalise("(A)-B!", 1), "(A)-B!");
    EXPECT_EQ(Legalise("a:b\tc*", 2), "a_b_c*");
    EXPECT_EQ(Legalise("a*b/c?d", 3), "a_b_c_d");
    // Where char is signed, this byte is negative, so it checks that such values are handled too.
    EXPECT_EQ(Legalise("\xe9t\xe9", 5), "_T_");
    // A number without a rule of its own returns the text unchanged.
    EXPECT_EQ(Legalise("any:*", 9), "any:*");
}

TEST(Rename83, ShortensInTheFixedOrder)
{
    struct Row {
        const char* name;
        int type;
        const char* shortened;
    };
    const Row rows[] = {
        {"terrain_texture_256", 1, "TRRNTXTR"},
        {"short", 0, "SHORT"},
        {"sky_box_64", 0, "SKYBOX64"},
        {"yyyyyyyyyy", 0, "YYYYYYYY"},
        {"ABCDEFGHIJKL", 0, "ABCGHJKL"},
        {"my-(file)!", 2, "MY-(FL)!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char out[64];
        xk_Rename83_Shorten(row.name, row.type, out, sizeof out);
        EXPECT_STREQ(out, row.shortened);
    }
}

class RenameTreeTest : public ConsoleTest {};

TEST_F(RenameTreeTest, RenamesATemporaryTree)
{
    // Fixes the random sequence, so that runs are repeatable.
    xk_Random_SetSeed(1);
    m_dir.Write("tree/terrain_texture_256.tdx", "a");
    m_dir.Write("tree/terrain_texture256.tdx", "b");
    m_dir.Write("tree/readme", "c");
    m_dir.Write("tree/song.ogg_backup", "d");
    m_dir.Write("tree/Sub Folder/inner file.txt", "e");
    m_dir.Write("tree/TRRNTXTR.TDX", "keep");

    const fs::path tree = m_dir.Path() / "tree";
    // An unknown type and a missing folder each return an error code of their own, checked before
    // the real run.
    EXPECT_EQ(xk_Rename83_Tree(tree.string().c_str(), 7, 0), XK_RENAME83_BAD_TYPE);
    EXPECT_EQ(xk_Rename83_Tree((tree / "none").string().c_str(), 1, 0), 20);
    ASSERT_EQ(xk_Rename83_Tree(tree.string().c_str(), 1, XK_RENAME83_SUMMARY | XK_RENAME83_CHANGES), 0);

    const std::set<std::string> names = Names(tree);
    EXPECT_EQ(names.size(), 7u);  // six entries and the change file
    EXPECT_TRUE(names.count("README"));
    EXPECT_TRUE(names.count("SONG.OGG"));
    EXPECT_TRUE(names.count("SBFOLDER"));
    EXPECT_TRUE(names.count("CHANGE83.TXT"));
    // Three entries shorten to TRRNTXTR.TDX: each ends with a name of its own and no content is lost.
    std::set<std::string> contents;
    // Eight characters, a dot and three more make 12, which picks out the three clashing entries
    // without knowing their new names.
    for (const std::string& name : names)
        if (name.size() == 12 && name.substr(8) == ".TDX")
            contents.insert(m_dir.Read("tree/" + name));
    EXPECT_EQ(contents, (std::set<std::string>{"a", "b", "keep"}));
    // Folders are renamed and their contents too. "inner file" becomes INNERFILE, nine characters,
    // so dropping one vowel is enough.
    EXPECT_EQ(m_dir.Read("tree/SBFOLDER/INNRFILE.TXT"), "e");

    const std::string changes = m_dir.Read("tree/CHANGE83.TXT");
    EXPECT_NE(changes.find("song.ogg_backup,SONG.OGG\n"), std::string::npos) << changes;
    EXPECT_EQ(changes.find("readme"), std::string::npos);  // a change of case only is not listed
    // An entry whose name is already in short form keeps it, so it must not appear as the old name
    // of a change.
    EXPECT_EQ(changes.find("TRRNTXTR.TDX,"), std::string::npos);
    // The summary lies outside the renamed tree, so it is not among the seven names counted above.
    const std::string summary = m_dir.Read("SUMMRY83.TXT");
    EXPECT_NE(summary.find("DIRECTORY: " + tree.string() + "/\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("   song.ogg_backup changed to SONG.OGG\n"), std::string::npos) << summary;
}

TEST_F(RenameTreeTest, CommandRefusesTheInstalledData)
{
    Run("debug");
    const fs::path here = fs::current_path();
    EXPECT_NE(Run(("xk_MungeFiles " + here.string()).c_str()).find("holds installed data"), std::string::npos);
    // The working folder is refused as "." as well as by its full path, so the test does not
    // depend on how it is typed.
    EXPECT_NE(Run("xk_MungeFiles .").find("holds installed data"), std::string::npos);
    EXPECT_NE(Run("xk_MungeFiles /nonexistent_folder").find("does not exist"), std::string::npos);

    m_dir.Write("mods/long_file_name.txt", "x");
    const std::string printed = Run(("xk_MungeFiles " + (m_dir.Path() / "mods").string()).c_str());
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(printed.rfind("Renamed '", 0), 0u) << printed;
    // LONGFILENAME has 12 characters and loses O, I, E and A from the front, which leaves eight.
    EXPECT_EQ(m_dir.Read("mods/LNGFLNME.TXT"), "x");
}

TEST(BuildStamp, PacksAndPrintsTheCompileTime)
{
    const uint32_t stamp = xk_BuildStamp_Pack("Feb  8 2011", "19:23:45");
    // Seconds take the lowest six bits, then come minutes, hours, day, month and the year counted
    // from 2000, so 2011 is stored as 11.
    EXPECT_EQ(stamp, 45u | 23u << 6 | 19u << 12 | 8u << 17 | 1u << 22 | 11u << 26);
    char text[96];
    xk_BuildStamp_Format(stamp, "RELEASE", text, sizeof text);
    EXPECT_STREQ(text, "Built on 08-02-2011 at 19:23.45 (RELEASE) - xkInternalBuild");
    // Shifting by 22 and masking four bits isolates the month, which is 0 for an unknown name.
    EXPECT_EQ(xk_BuildStamp_Pack("Xyz 1 2020", "00:00:00") >> 22 & 0xF, 0u);
    EXPECT_EQ(xk_BuildStamp_Get(), xk_BuildStamp_Pack(xk_BuildStamp_CompileDate(), xk_BuildStamp_CompileTime()));
}

}  // namespace
}  // namespace XK::Test
