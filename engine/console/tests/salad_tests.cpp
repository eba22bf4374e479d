// The salad store and its console command.
#include "engine/console/salad.h"
#include "engine/console/tests/console_test_support.h"

namespace XK::Test {
namespace {

// The salads live outside the fixture, so they are destroyed on both sides of a test. The tests
// that count salads or fill every slot rely on starting with none.
class SaladTest : public ConsoleTest {
protected:
    SaladTest() { xk_Salad_DestroyAll(); }
    ~SaladTest() override { xk_Salad_DestroyAll(); }
};

TEST_F(SaladTest, ParsesPrintsAndChangesValues)
{
    std::string error;
    // An assertion, as the commands below all need this text parsed. It mixes a comment, bare and
    // quoted words, unnamed values and a dotted name that builds nested salads.
    ASSERT_TRUE(xk_Salad_Create("video",
                                "// display settings\n"
                                "mode = { width = 640, height = 480 }\n"
                                "names = { key_1.x, \"12abc\", -2.5 }\n"
                                "first, \"two words\"\n"
                                "deep.inner.value = 3",
                                &error))
        << error;
    EXPECT_EQ(Run("salad video.names"), "{ key_1.x, \"12abc\", -2.5 }\n");
    EXPECT_EQ(Run("salad video.mode.width"), "640\n");
    EXPECT_EQ(Run("salad video.deep.inner.value"), "3\n");
    // Named fields print in name order, so height comes before width although the text had them
    // the other way round. A salad with unnamed values alone prints on one line.
    EXPECT_EQ(Run("salad video.mode"), "{\n  height = 480\n  width = 640\n}\n");
    EXPECT_EQ(Run("salad video.mode.width = 800"), "800\n");
    // Assigning to a field that does not exist adds it, while reading a missing path, as below,
    // prints an empty line.
    EXPECT_EQ(Run("salad video.mode.depth = {1, 2}"), "{ 1, 2 }\n");
    EXPECT_EQ(Run("salad video.missing"), "\n");
    EXPECT_EQ(Run("salad nothing.at.all"), "\n");
    // Unnamed values come first in their written order, then the named ones sorted, two spaces
    // deeper per level. The depth and the width of 800 come from the assignments above.
    EXPECT_EQ(Run("salad video"), "{\n"
                                  "  first\n"
                                  "  \"two words\"\n"
                                  "  deep = {\n"
                                  "    inner = {\n"
                                  "      value = 3\n"
                                  "    }\n"
                                  "  }\n"
                                  "  mode = {\n"
                                  "    depth = { 1, 2 }\n"
                                  "    height = 480\n"
                                  "    width = 800\n"
                                  "  }\n"
                                  "  names = { key_1.x, \"12abc\", -2.5 }\n"
                                  "}\n");

    EXPECT_EQ(Run("salad audio = {volume = 7}"), "{\n  volume = 7\n}\n");
    // The bare command lists salads in order of creation, not by name.
    EXPECT_EQ(Run("salad"), "video\naudio\n\n");
}

TEST_F(SaladTest, BoundVariablesAreReadAndWrittenThrough)
{
    // The store keeps the addresses of these locals, so nothing may use the bindings once the test
    // body ends; the fixture's destructor removes them.
    int lives = 3;
    float speed = 1.5f;
    ASSERT_TRUE(xk_Salad_Create("game", "", nullptr));
    // Binding creates the missing "player" level by itself, but the salad must already exist,
    // which is why "nosalad.x" fails.
    ASSERT_TRUE(xk_Salad_BindInt("game.player.lives", &lives));
    ASSERT_TRUE(xk_Salad_BindFloat("game.speed", &speed));
    EXPECT_EQ(Run("salad game.player.lives"), "3\n");
    Run("salad game.player.lives = 9");
    Run("salad game.speed = 0.25");
    EXPECT_EQ(lives, 9);
    EXPECT_FLOAT_EQ(speed, 0.25f);
    EXPECT_FALSE(xk_Salad_BindInt("nosalad.x", &lives));
}

TEST_F(SaladTest, BadTextIsRefusedWithItsMessage)
{
    struct Row {
        const char* body;
        const char* message;
    };
    // Messages are compared letter for letter, including the two spellings: "Unrecognized" for a
    // stray brace, "Unrecognised" for a bad character or an unclosed quote.
    const Row rows[] = {
        {"a = ", "Expecting string, number, or salad"},
        {"= 3", "Unexpected '='"},
        {"1 2", "Expecting separator"},
        {"word 2", "Expecting separator or '='"},
        {"a = {1, 2", "Expecting separator"},
        {"}", "Unrecognized token"},
        {"a = #", "Expecting string, number, or salad"},
        {"$", "Unrecognised token"},
        {"\"open", "Unrecognised token"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        std::string error;
        EXPECT_FALSE(xk_Salad_Create("bad", row.body, &error));
        EXPECT_EQ(error, row.message);
    }
    // A refused text leaves no salad behind. The loop below depends on that, as it needs all
    // XK_SALAD_MAX slots free.
    EXPECT_EQ(xk_Salad_Count(), 0);
    EXPECT_EQ(Run("salad x = {1 2}"), "@C(1)Error:Expecting separator\n\n");
    for (int i = 0; i < XK_SALAD_MAX; ++i)
        EXPECT_TRUE(xk_Salad_Create(("s" + std::to_string(i)).c_str(), "", nullptr));
    EXPECT_FALSE(xk_Salad_Create("onemore", "", nullptr));
    EXPECT_FALSE(xk_Salad_Create("s0", "", nullptr));
}

}  // namespace
}  // namespace XK::Test
