// The entry of every test program. A run that nobody pointed at a user folder (a test program
// started by hand rather than through CTest, which gives each test one below the build tree)
// gets a temporary one for the run, so the log, settings, saves and the translated-shader cache
// never land in the user's own data directory. The folder goes when the run ends.
#include <gmock/gmock.h>

#include <cstdlib>
#include <optional>

#include "engine/foundation/system/leak_check_options.h"
#include "testsupport/temp_dir.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return XK::kLeakCheckOptions; }
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  std::optional<XK::Test::TempDir> userDir;
  const char* chosen = std::getenv("TOLMARAN_USER_DIR");
  if (!chosen || !*chosen) {
    userDir.emplace();
    setenv("TOLMARAN_USER_DIR", userDir->Path().c_str(), 1);
  }
  return RUN_ALL_TESTS();
}
