// Writing the files of the user's folders: whatever stands under a temporary's name or the
// target's (a FIFO, a link to another file, a stale file) is never opened, followed or emptied,
// and the target ends as a regular file holding the new bytes.
#include "platform/os/user_file_write.h"

#include "testsupport/disk_flushes.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace XK {
namespace {

namespace fs = std::filesystem;
using XK::Test::IsPlainFile;
using XK::Test::Planted;
using XK::Test::PlantedFile;
using Planteds = std::vector<std::unique_ptr<PlantedFile>>;

TEST(UserFileWrite, NothingUnderATemporaryOrTheTargetsNameIsWrittenThrough) {
  const std::string pid = std::to_string(getpid());
  for (const Planted kind : {Planted::Fifo, Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    const XK::Test::TempDir dir;
    const fs::path victim = dir.Write("victim.txt", "precious");
    const fs::path target = dir.Path() / "config.cfg";
    // The names writers of this program have used for their temporaries, and a second target
    // that is itself the planted thing.
    Planteds planted;
    for (const std::string& name : std::vector<std::string>{"config.cfg.tmp", ".config.cfg." + pid + ".tmp", "planted.cfg"})
      planted.push_back(std::make_unique<PlantedFile>(dir.Path() / name, kind, victim));

    std::error_code failure;
    ASSERT_TRUE(xk_Os_ReplaceUserFile(target, "new\n", 4, &failure)) << failure.message();
    ASSERT_TRUE(xk_Os_ReplaceUserFile(dir.Path() / "planted.cfg", "other\n", 6, &failure)) << failure.message();
    EXPECT_TRUE(IsPlainFile(target));
    EXPECT_EQ(dir.Read("config.cfg"), "new\n");
    EXPECT_TRUE(IsPlainFile(dir.Path() / "planted.cfg")) << "the thing under the target's name is replaced";
    EXPECT_EQ(dir.Read("planted.cfg"), "other\n");
    EXPECT_EQ(dir.Read("victim.txt"), "precious");
    for (const auto& p : planted) EXPECT_FALSE(p->WrittenInto());
  }
}

TEST(UserFileWrite, AFailedWriteKeepsTheTargetAndLeavesNoTemporary) {
  const XK::Test::TempDir dir;
  dir.Write("folder/inside", "x");
  std::error_code failure;
  EXPECT_FALSE(xk_Os_ReplaceUserFile(dir.Path() / "folder", "new", 3, &failure));
  EXPECT_EQ(failure, std::make_error_code(std::errc::is_a_directory));
  EXPECT_FALSE(xk_Os_ReplaceUserFile(dir.Path() / "missing" / "file", "new", 3, &failure));
  EXPECT_EQ(failure, std::make_error_code(std::errc::no_such_file_or_directory));
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(dir.Path())) names.push_back(item.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"folder"});
}

// A file whose loss loses the player something goes to the disk, then its folder (so the rename
// is kept); one the program makes again when it is lost (the shader cache's) does neither.
TEST(UserFileWrite, OnlyAFlushedWriteFlushesTheFileAndItsFolder) {
  const XK::Test::TempDir dir;
  const std::pair<UserFileSync, uint64_t> cases[] = {{UserFileSync::Flushed, 2}, {UserFileSync::Unflushed, 0}};
  for (const auto& [sync, flushes] : cases) {
    const uint64_t before = XK::Test::DiskFlushes();
    ASSERT_TRUE(xk_Os_ReplaceUserFile(dir.Path() / "file", "new", 3, nullptr, sync));
    EXPECT_EQ(XK::Test::DiskFlushes() - before, flushes);
    EXPECT_EQ(dir.Read("file"), "new");
  }
}

// The log is made new in the old one's place: a FIFO would hold its open, a link would empty
// another file; a folder cannot be replaced and is named.
TEST(UserFileWrite, AFileWrittenAsTheRunGoesIsMadeNew) {
  const XK::Test::TempDir dir;
  const fs::path victim = dir.Write("victim.txt", "precious");
  const PlantedFile fifo(dir.Path() / "fifo.txt", Planted::Fifo, victim);
  const PlantedFile link(dir.Path() / "link.txt", Planted::Link, victim);
  dir.Write("old.txt", "last run's lines");
  for (const char* name : {"fifo.txt", "link.txt", "old.txt", "new.txt"}) {
    SCOPED_TRACE(name);
    std::string problem;
    const int fd = xk_Os_CreateUserFile(dir.Path() / name, &problem);
    ASSERT_GE(fd, 0) << problem;
    EXPECT_EQ(::write(fd, "line\n", 5), 5);
    ::close(fd);
    EXPECT_TRUE(IsPlainFile(dir.Path() / name));
    EXPECT_EQ(dir.Read(name), "line\n");
  }
  EXPECT_EQ(dir.Read("victim.txt"), "precious");
  EXPECT_FALSE(fifo.WrittenInto());

  fs::create_directories(dir.Path() / "folder");
  std::string problem;
  EXPECT_EQ(xk_Os_CreateUserFile(dir.Path() / "folder", &problem), -1);
  EXPECT_EQ(problem, "is a folder, not a file");
}

// The sweep at start removes the writer's own temporaries whose process is gone and nothing
// else: a user folder may be a shared one (the home folder), where look-alike names are the
// user's own, even one in the writer's exact form around a file the program never writes
// there. Process 2147483600 is past any process id the system gives.
TEST(UserFileWrite, TheSweepRemovesOnlyTheWritersOwnStaleTemporaries) {
  const XK::Test::TempDir dir;
  const fs::path victim = dir.Write("victim.txt", "precious");
  const std::string stale = ".config.cfg.2147483600-xY9zQ1.tmp";
  const std::string live = ".config.cfg." + std::to_string(getpid()) + "-Ab12Cd.tmp";
  dir.Write(stale, "killed");
  dir.Write(".game_prof.sav.2147483600-000000.tmp", "killed");
  dir.Write(live, "writing");
  // Files that are not the writer's: other names, the older form, a suffix of another length or
  // of other characters, no target, no leading '.', the writer's form around a file the program
  // does not write in the folder.
  const std::vector<std::string> lookAlikes = {
      ".notes.txt.99999.tmp",           ".backup.2024.tmp",         ".game_data.sav.2147483600.tmp",
      ".x.2147483600-abc12.tmp",        ".x.2147483600-abc1234.tmp", ".x.2147483600-ab_de1.tmp",
      "..2147483600-abcdef.tmp",        "x.2147483600-abcdef.tmp",  ".x.2147483600-abcdef.tmp.bak",
      ".x.-2147483600-abcdef.tmp",      ".thesis.2024-final1.tmp",  ".thesis.2147483600-final1.tmp",
      ".config.cfg.bak.2147483600-abcdef.tmp"};
  for (const std::string& name : lookAlikes) dir.Write(name, "the user's");
  // Things of the writer's form that are no regular files of this user's.
  for (const char* folder : {".mydir.99997.tmp", ".mydir.2147483600-abcdef.tmp"}) fs::create_directories(dir.Path() / folder);
  const PlantedFile fifo(dir.Path() / ".fifo.2147483600-abcdef.tmp", Planted::Fifo, victim);
  const PlantedFile link(dir.Path() / ".link.2147483600-abcdef.tmp", Planted::Link, victim);
  if (geteuid() == 0) {
    const fs::path foreign = dir.Write(".foreign.2147483600-abcdef.tmp", "another user's");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
  }

  // The files the program writes in the folder; the others' names stand for written files too, so
  // that only their form or their kind keeps them.
  const std::set<std::string, std::less<>> written = {"config.cfg", "game_prof.sav", "game_data.sav", "x",
                                                      "mydir", "fifo", "link", "foreign"};
  const UserFileTargets targets = [&written](std::string_view name) { return written.count(name) != 0; };
  xk_Os_RemoveStaleTemporaries(dir.Path(), targets);
  EXPECT_FALSE(fs::exists(dir.Path() / stale));
  EXPECT_FALSE(fs::exists(dir.Path() / ".game_prof.sav.2147483600-000000.tmp"));
  EXPECT_EQ(dir.Read(live), "writing");
  for (const std::string& name : lookAlikes) EXPECT_EQ(dir.Read(name), "the user's") << name;
  for (const char* kept : {".mydir.99997.tmp", ".mydir.2147483600-abcdef.tmp", ".fifo.2147483600-abcdef.tmp"})
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.Path() / kept))) << kept;
  EXPECT_TRUE(fs::is_symlink(dir.Path() / ".link.2147483600-abcdef.tmp"));
  EXPECT_EQ(dir.Read("victim.txt"), "precious");
  if (geteuid() == 0) {
    EXPECT_EQ(dir.Read(".foreign.2147483600-abcdef.tmp"), "another user's");
  }

  // A folder that is not there, or is a file, is no error.
  xk_Os_RemoveStaleTemporaries(dir.Path() / "missing", targets);
  xk_Os_RemoveStaleTemporaries(victim, targets);
}

} // namespace
} // namespace XK
