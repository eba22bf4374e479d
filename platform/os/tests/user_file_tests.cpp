// Reading and making files of the user's folders: only regular files are read or written, never
// waiting on what stands there instead, and reads stop at their bound.
#include "platform/os/user_file.h"

#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace XK {
namespace {

namespace fs = std::filesystem;

TEST(UserFile, OnlyRegularFilesWithinTheBoundAreRead) {
  const XK::Test::TempDir dir;
  const fs::path folder = dir.Path() / "folder", fifo = dir.Path() / "fifo", zero = dir.Path() / "zero";
  fs::create_directories(folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", zero);
  const fs::path fits = dir.Write("fits", "0123456789");
  const fs::path over = dir.Write("over", "0123456789A");
  struct Case {
    fs::path file;
    UserFileStatus status;
    const char* problem;
  } const cases[] = {
      {dir.Path() / "missing", UserFileStatus::Missing, ""},
      {folder, UserFileStatus::NotAFile, "is a folder, not a file"},
      {fifo, UserFileStatus::NotAFile, "is a FIFO, not a file"},  // a reader would wait for a writer
      {zero, UserFileStatus::NotAFile, "is a device, not a file"},
      {fits, UserFileStatus::Read, ""},
      {over, UserFileStatus::TooLarge, "is larger than 10 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    const UserFileRead read = xk_Os_ReadUserFile(c.file, 10);
    EXPECT_EQ(read.status, c.status);
    EXPECT_EQ(read.problem, c.problem);
  }
  EXPECT_EQ(xk_Os_ReadUserFile(fits, 10).bytes, "0123456789");
  EXPECT_EQ(xk_Os_ReadUserFileStart(over, 4).bytes, "0123");
  EXPECT_EQ(xk_Os_ReadUserFileStart(fifo, 4).status, UserFileStatus::NotAFile);
}

// The reader sizes its buffer by the file's size when opened: a file that holds more than that
// size said (as one that grew since) is still read whole, or refused past its bound. The
// system's own status file says it has no size and holds a few hundred bytes.
TEST(UserFile, AFileLargerThanItsSizeSaidIsReadWholeOrRefused) {
  const UserFileRead whole = xk_Os_ReadUserFile("/proc/self/status", size_t{1} << 20);
  ASSERT_EQ(whole.status, UserFileStatus::Read) << whole.problem;
  EXPECT_EQ(whole.bytes.rfind("Name:", 0), 0u);
  EXPECT_EQ(whole.bytes.back(), '\n');
  EXPECT_GT(whole.bytes.size(), 200u);
  EXPECT_EQ(xk_Os_ReadUserFile("/proc/self/status", 100).status, UserFileStatus::TooLarge);
}

TEST(UserFile, ADamagedFileIsSetAsideNeverOverAnother) {
  const XK::Test::TempDir dir;
  const fs::path file = dir.Write("config.cfg", "first");
  EXPECT_EQ(xk_Os_SetAsideUserFile(file), dir.Path() / "config-damaged.cfg");
  dir.Write("config.cfg", "second");
  EXPECT_EQ(xk_Os_SetAsideUserFile(file), dir.Path() / "config-damaged-2.cfg");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(xk_Os_ReadUserFile(dir.Path() / "config-damaged.cfg", 100).bytes, "first");
}

} // namespace
} // namespace XK
