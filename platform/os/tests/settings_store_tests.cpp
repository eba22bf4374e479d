/*
 * Checks the settings store against real files in a temporary folder: what parsing accepts, how
 * the environment overrides it, and what WriteValue changes. Written values are checked through a
 * store made afterwards, because a store reads its file once, at construction.
 */
#include "platform/os/settings_store.h"

#include "testsupport/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace XK {
namespace {

TEST(SettingsStore, ReadsValuesBySectionAndSkipsMalformedLines) {
  XK::Test::TempDir dir;
  // The bad lines each fail differently: trailing letters, 4294967296 (2^32, one more than 32 bits
  // hold), a sign, and no '='. "Mask=0xFF00" has no spaces and is hexadecimal, and "language"
  // stands in two sections to show that they are kept apart.
  auto file = dir.Write("settings.cfg",
                        "# machine settings\n"
                        "[SOFTWARE\\Pellor\\Tolmaran]\n"
                        "language = 2\n"
                        "Mask=0xFF00\n"
                        "broken = 12abc\n"
                        "huge = 4294967296\n"
                        "negative = -1\n"
                        "noequals\n"
                        "[Other]\n"
                        "language = 7\n");
  SettingsStore store(file, "");
  struct Case {
    const char* section;
    const char* name;
    bool found;
    uint32_t value;
  } cases[] = {
      {"SOFTWARE\\Pellor\\Tolmaran", "language", true, 2},
      {"software\\pellor\\tolmaran", "LANGUAGE", true, 2},
      {"SOFTWARE\\Pellor\\Tolmaran", "mask", true, 0xFF00},
      {"SOFTWARE\\Pellor\\Tolmaran", "broken", false, 0},
      {"SOFTWARE\\Pellor\\Tolmaran", "huge", false, 0},
      {"SOFTWARE\\Pellor\\Tolmaran", "negative", false, 0},
      {"SOFTWARE\\Pellor\\Tolmaran", "noequals", false, 0},
      {"Other", "language", true, 7},
      {"Missing", "language", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "\\" + c.name);
    // A marker no line holds: when nothing is found, ReadValue must leave the caller's variable
    // untouched, so 0xDEAD has to survive.
    uint32_t value = 0xDEAD;
    EXPECT_EQ(store.ReadValue(c.section, c.name, &value), c.found);
    EXPECT_EQ(value, c.found ? c.value : 0xDEAD);
  }
}

TEST(SettingsStore, EnvironmentOverridesTheFileAndAMissingFileIsEmpty) {
  XK::Test::TempDir dir;
  SettingsStore store(dir.Path() / "absent.cfg", "XKTEST");
  uint32_t value = 0;
  EXPECT_FALSE(store.ReadValue("Any", "language", &value));
  // Set after the store was made, so this passes only if the environment is looked up on each
  // read. The name is the prefix, '_' and the upper-cased value name, and the section plays no
  // part.
  setenv("XKTEST_LANGUAGE", "3", 1);
  EXPECT_TRUE(store.ReadValue("Any", "language", &value));
  EXPECT_EQ(value, 3u);
  // An override that does not parse yields no value here, the file having none either.
  setenv("XKTEST_LANGUAGE", "three", 1);
  EXPECT_FALSE(store.ReadValue("Any", "language", &value));
  unsetenv("XKTEST_LANGUAGE");
}

// A value written is read back by a new store; the other lines and sections stay as they were.
TEST(SettingsStore, WriteValueReplacesOrAddsOneValueAndKeepsTheRest) {
  XK::Test::TempDir dir;
  const auto file = dir.Write("settings.cfg", "# mine\n[SOFTWARE\\Pellor\\Tolmaran]\nlanguage = 2\nmask = 5\n[Other]\nlanguage = 7\n");
  // Written in another case than the file's, so it must find and replace the existing line; the
  // read below expects 3, not the old 2.
  ASSERT_TRUE(SettingsStore::WriteValue(file, "software\\pellor\\tolmaran", "LANGUAGE", 3));
  // A new name in a section that is not the last: it must land before [Other], or it would be read
  // as belonging there.
  ASSERT_TRUE(SettingsStore::WriteValue(file, "SOFTWARE\\Pellor\\Tolmaran", "volume", 9));
  ASSERT_TRUE(SettingsStore::WriteValue(file, "New", "flag", 1));
  const SettingsStore store(file, "");
  struct Case {
    const char* section;
    const char* name;
    uint32_t value;
  } const cases[] = {{"SOFTWARE\\Pellor\\Tolmaran", "language", 3}, {"SOFTWARE\\Pellor\\Tolmaran", "mask", 5},
                     {"SOFTWARE\\Pellor\\Tolmaran", "volume", 9}, {"Other", "language", 7}, {"New", "flag", 1}};
  for (const Case& c : cases) {
    uint32_t value = 0;
    EXPECT_TRUE(store.ReadValue(c.section, c.name, &value)) << c.name;
    EXPECT_EQ(value, c.value) << c.section << " " << c.name;
  }
  // rfind with position 0 tests for a prefix: the comment must still open the file.
  EXPECT_EQ(dir.Read("settings.cfg").rfind("# mine\n", 0), 0u);

  // A file in a folder not made yet; a folder that cannot be written keeps what it had.
  const auto fresh = dir.Path() / "config" / "tolmaran" / "settings.cfg";
  // Two levels of folders are missing here and have to be made first.
  ASSERT_TRUE(SettingsStore::WriteValue(fresh, "S", "v", 4));
  uint32_t value = 0;
  EXPECT_TRUE(SettingsStore(fresh, "").ReadValue("S", "v", &value));
  EXPECT_EQ(value, 4u);
  // procfs takes no new folders, even from root, so this fails whoever runs the test.
  EXPECT_FALSE(SettingsStore::WriteValue("/proc/tolmaran/settings.cfg", "S", "v", 4));
}

} // namespace
} // namespace XK
