/*
 * Checks the number helpers and the locale mapping against tables, starts a real thread, and walks
 * through the sources of the start-up language in order of rank. The last test changes the process
 * environment and uses a temporary config folder, reopening the registry after each write to the
 * settings file so that the new contents are read.
 */
#include "engine/foundation/system/language.h"
#include "engine/foundation/system/registry.h"
#include "engine/foundation/system/system_info.h"
#include "engine/foundation/system/thread.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace XK {
namespace {

TEST(System, NextPowerOfTwo) {
  // Covers the floor of 2, exact powers, which stay as they are, and values one above a power.
  // 1073741825 is 2^30 + 1, the first value answered with 2^31.
  struct Case {
    int32_t value;
    uint32_t power;
  } cases[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 2}, {3, 4}, {1024, 1024}, {1025, 2048},
               {1 << 30, 1u << 30}, {1073741825, 1u << 31}, {INT32_MAX, 1u << 31}};
  for (const Case& c : cases) {
    EXPECT_EQ(xk_NextPowerOfTwo(c.value), c.power) << c.value;
  }
}

// atoi's reading of the leading number, but an out-of-range number is held to the int range
// where atoi's result is undefined.
TEST(System, AtoiReadsTheLeadingNumberWithinRange) {
  // 99999999999 fits a long long and tests the clamp; the last number does not, so it also relies
  // on strtoll stopping at its own limit.
  const struct {
    const char* text;
    int value;
  } cases[] = {{"42", 42}, {"  -17x", -17}, {"+8", 8}, {"x1", 0}, {"", 0}, {nullptr, 0},
               {"99999999999", INT32_MAX}, {"-99999999999999999999", INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(xk_Atoi(c.text), c.value) << (c.text ? c.text : "null");
}

TEST(System, ThreadPriorityStepsAndStart) {
  EXPECT_EQ(xk_Thread_PriorityStep(32767), 15);
  // Half the range would be -7.5; the expected step drops the fraction.
  EXPECT_EQ(xk_Thread_PriorityStep(-16384), -7);
  EXPECT_EQ(xk_Thread_PriorityStep(-32768), -15);
  EXPECT_EQ(xk_Thread_PriorityStep(0), 0);

  int ran = 0;
  std::thread t;
  // Lowering the priority needs no privilege.
  EXPECT_EQ(xk_Thread_Start(&ran, [](void* p) { *static_cast<int*>(p) = 1; }, 65536, &t, -8000), 0);
  // The join also orders the thread's write to `ran` before the read below, so a plain int is
  // enough.
  t.join();
  EXPECT_EQ(ran, 1);
  EXPECT_GE(xk_System_CountProcessors(), 1);
}

TEST(Language, LocaleTagsMapToEngineLanguages) {
  // "de_AT" and "fr_CA" have no regional row and fall to their language; "en_NZ" shares
  // Australia's number.
  struct Case {
    const char* tag;
    int language;
  } cases[] = {
      {"en_IE.UTF-8", kLanguageEnglishIreland}, {"en_GB", kLanguageEnglishUK}, {"en_NZ.UTF-8", kLanguageEnglishAustralia},
      {"en_US.UTF-8", kLanguageEnglish},       {"C.UTF-8", kLanguageEnglish},   {"", kLanguageEnglish},
      {"de_AT.UTF-8", kLanguageGerman},        {"fr_CA", kLanguageFrench},      {"zh_TW.UTF-8", kLanguageChinese},
      {"pt_BR", kLanguagePortuguese},          {"nl_NL.UTF-8", kLanguageOther}, {"eo", kLanguageOther},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xk_Language_FromTag(c.tag), c.language) << c.tag;
  }
}

TEST(Language, CommandLineThenMachineSettingThenLocale) {
  XK::Test::TempDir dir;
  // Set before the open so that the settings file is looked for inside the temporary folder.
  setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  // LC_ALL and LC_MESSAGES outrank LANG, so both must go for the German locale to count.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  xk_Registry_Open("XkLangTest");
  EXPECT_EQ(xk_Language_Choose("game -spanish -french"), kLanguageFrench);
  EXPECT_EQ(xk_Language_Choose(""), kLanguageGerman);  // no setting: the locale

  dir.Write("XkLangTest/settings.cfg", "[SOFTWARE\\Pellor\\Tolmaran]\nlanguage = 3\n");
  xk_Registry_Open("XkLangTest");
  EXPECT_EQ(xk_Language_Choose(""), kLanguageSpanish);
  // 9 is outside the setting's 1 to 3 and gives English, although kLanguagePortuguese is also 9:
  // the setting has its own numbering.
  dir.Write("XkLangTest/settings.cfg", "[SOFTWARE\\Pellor\\Tolmaran]\nlanguage = 9\n");
  xk_Registry_Open("XkLangTest");
  EXPECT_EQ(xk_Language_Choose(""), kLanguageEnglish);
  // The override beats the file's 9 and is seen without another open. Its prefix is the
  // application name in capitals.
  setenv("XKLANGTEST_LANGUAGE", "1", 1);
  EXPECT_EQ(xk_Language_Choose(""), kLanguageFrench);
  unsetenv("XKLANGTEST_LANGUAGE");
  xk_Registry_Close();
}

} // namespace
} // namespace XK
