/*
 * Checks file storage at two levels: LocalRemoteStorage, which keeps files in a real folder under
 * a quota, and the storage object the game uses on top of whichever backend runs. The local tests
 * write through the storage and then look at the folder itself, to see that names, temporaries and
 * refused writes leave nothing behind that should not be there. The game-side tests run over a
 * SimOnline, whose storage can be told to refuse writes or be taken away, so the object's return
 * codes can be checked.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/error.h"
#include "platform/online/local/local_stats_file.h"
#include "platform/online/local/local_storage.h"
#include "platform/online/online_backend.h"
#include "platform/online/online_file_name.h"
#include "platform/online/online_startup.h"
#include "platform/online/remote_storage.h"
#include "platform/online/sim/sim_online.h"
#include "testsupport/planted_file.h"
#include "testsupport/temp_dir.h"

namespace XK {
namespace {

TEST(OnlineFileName, SeparatorsDotsAndLengthsAreRefused) {
  // The limit is 64 characters, so 65 are refused. Separators of either kind, a colon, a leading
  // dot, control characters and bytes outside ASCII are refused too.
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {
      {"game_prof.sav", true}, {"a", true}, {std::string(64, 'x'), true}, {std::string(65, 'x'), false},
      {"", false},  {"..", false},  {".hidden", false}, {"../game_prof.sav", false}, {"sub/file", false},
      {"sub\\file", false}, {"c:file", false}, {"tab\tname", false}, {"nul\x7F", false}, {"\xC3\xA9t\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(xk_Online_IsValidFileName(c.name), c.valid);
  }
}

class LocalStorageTest : public ::testing::Test {
protected:
  // The folder is declared before the storage because the storage's path is built from it; members
  // are made in this order and destroyed in reverse.
  XK::Test::TempDir dir;
  LocalRemoteStorage storage{dir.Path() / "cloud"};
};

TEST_F(LocalStorageTest, WholeFilesRoundTripListAndCountAgainstTheQuota) {
  const std::string first(1796, 'a'), second = "bb";
  ASSERT_TRUE(storage.FileWrite("game_data.sav", first.data(), 1796));
  ASSERT_TRUE(storage.FileWrite("b.sav", second.data(), 2));
  ASSERT_TRUE(storage.FileWrite("game_data.sav", second.data(), 2));  // replaces, never appends
  EXPECT_EQ(storage.GetFileSize("game_data.sav"), 2);
  char buffer[8] = {};
  EXPECT_EQ(storage.FileRead("game_data.sav", buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "bb");

  dir.Write("cloud/.game_data.sav.99.tmp", "stale");  // a killed writer's leftover
  // The leftover is not listed. The file written second comes first below, so an index does not
  // follow the order of writing.
  ASSERT_EQ(storage.GetFileCount(), 2);
  int32_t size = -1;
  EXPECT_EQ(storage.GetFileNameAndSize(0, &size), "b.sav");
  EXPECT_EQ(size, 2);
  // Index 2 is one past the end of two files: the name is empty and the size is set to 0, not left
  // at its old value.
  EXPECT_EQ(storage.GetFileNameAndSize(2, &size), "");
  EXPECT_EQ(size, 0);
  uint64_t total = 0, available = 0;
  ASSERT_TRUE(storage.GetQuota(&total, &available));
  EXPECT_EQ(total, kLocalStorageQuota);
  // Two files of 2 bytes are counted; the 5 bytes of the leftover and the 1796 bytes that were
  // replaced are not.
  EXPECT_EQ(available, kLocalStorageQuota - 4);
}

// The profile and saved games (the cloud files) and the statistics, with a FIFO or a link to
// another file under the temporary names their writers used: each file is written all the same,
// and nothing is written into or through what stands there.
TEST_F(LocalStorageTest, WhatStandsUnderATemporarysNameIsLeftAlone) {
  // The planted names contain this process's number, since a name with another number would not
  // stand in the way of a writer running here.
  const std::string pid = std::to_string(getpid());
  for (const XK::Test::Planted kind : {XK::Test::Planted::Fifo, XK::Test::Planted::Link}) {
    SCOPED_TRACE(XK::Test::PlantedName(kind));
    // Each kind gets a fresh folder, so files written in the first round cannot make the second
    // one pass.
    const XK::Test::TempDir folder;
    LocalRemoteStorage cloud(folder.Path() / "cloud");
    const std::filesystem::path victim = folder.Write("victim.txt", "precious");
    std::vector<std::unique_ptr<XK::Test::PlantedFile>> planted;
    for (const std::string& name : std::vector<std::string>{"cloud/.game_prof.sav." + pid + ".tmp", "cloud/.game_data.sav." + pid + ".tmp", ".stats.txt." + pid + ".tmp"})
      planted.push_back(std::make_unique<XK::Test::PlantedFile>(folder.Path() / name, kind, victim));
    EXPECT_TRUE(cloud.FileWrite("game_prof.sav", "profile", 7));
    EXPECT_TRUE(cloud.FileWrite("game_data.sav", "saves", 5));
    OnlineStatsSnapshot stats;
    stats.stats["STATS_GAMES_WON"] = 3;
    EXPECT_TRUE(xk_Online_WriteStatsFile(folder.Path() / "stats.txt", stats));
    // The final names must be ordinary files; a planted FIFO or link moved into place would fail
    // here even if the write had reported success.
    for (const char* file : {"cloud/game_prof.sav", "cloud/game_data.sav", "stats.txt"})
      EXPECT_TRUE(XK::Test::IsPlainFile(folder.Path() / file)) << file;
    EXPECT_EQ(folder.Read("cloud/game_prof.sav"), "profile");
    EXPECT_EQ(folder.Read("cloud/game_data.sav"), "saves");
    OnlineStatsSnapshot read;
    EXPECT_TRUE(xk_Online_ReadStatsFile(folder.Path() / "stats.txt", &read));
    EXPECT_EQ(read, stats);
    EXPECT_EQ(folder.Read("victim.txt"), "precious");
    // The victim's text shows that no link was written through; this covers the planted objects
    // themselves.
    for (const auto& p : planted) EXPECT_FALSE(p->WrittenInto());
  }
}

TEST_F(LocalStorageTest, BadNamesNeverReachTheDisk) {
  const char byte = 'x';
  for (const char* name : {"../escape", "/tmp/escape", "..", ".game_prof.sav", "", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(name ? name : "(null)");
    EXPECT_FALSE(storage.FileWrite(name, &byte, 1));
    EXPECT_FALSE(storage.FileExists(name));
    EXPECT_EQ(storage.GetFileSize(name), 0);
  }
  // This is where "../escape" would have landed, one level above the storage's own folder.
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "escape"));
  EXPECT_EQ(storage.GetFileCount(), 0);
}

TEST_F(LocalStorageTest, AWriteOverTheQuotaIsRefusedAndKeepsTheOldFile) {
  // With 8 bytes in all, 3 + 5 fills the quota. Replacing the 3 bytes by 3 stays at 8 and passes,
  // while 5 in their place would need 10 and is refused before the old file is touched.
  LocalRemoteStorage small(dir.Path() / "small", 8);
  ASSERT_TRUE(small.FileWrite("keep.sav", "old", 3));
  ASSERT_TRUE(small.FileWrite("other.sav", "12345", 5));  // 8 of 8 used
  EXPECT_TRUE(small.FileWrite("keep.sav", "new", 3));     // a replacement counts its own size back
  EXPECT_FALSE(small.FileWrite("keep.sav", "newer", 5));
  EXPECT_EQ(dir.Read("small/keep.sav"), "new");
  // The budget stands for the disk: a refusal says so, in the system's words.
  EXPECT_EQ(small.LastWriteFailure(), std::make_error_code(std::errc::no_space_on_device).message());
  EXPECT_TRUE(small.FileWrite("keep.sav", "n", 1));
  // A write that succeeds clears the text of the earlier failure, so the text speaks for the last
  // write only.
  EXPECT_EQ(small.LastWriteFailure(), "");
}

TEST_F(LocalStorageTest, AFolderThatCannotBeWrittenRefusesAndLeavesNoTemporary) {
  // A plain file can take this name only because making the storage object does not yet create its
  // folder.
  dir.Write("cloud", "a file where the folder should be");
  EXPECT_FALSE(storage.FileWrite("game_prof.sav", "x", 1));
  EXPECT_EQ(dir.Read("cloud"), "a file where the folder should be");
  EXPECT_EQ(storage.LastWriteFailure(), std::make_error_code(std::errc::not_a_directory).message());
}

// The game's storage object over the running services.
class SteamStorageTest : public ::testing::Test {
protected:
  // The layer owns the sim; the plain pointer kept here lets the tests switch its storage off or
  // make it refuse writes.
  SteamStorageTest() {
    auto backend = std::make_unique<SimOnline>();
    sim = backend.get();
    xk_Online_UseBackend(std::move(backend));
    EXPECT_EQ(xk_Steam_Startup(1, nullptr), 0);
  }
  ~SteamStorageTest() override { xk_Steam_Shutdown(); }
  SimOnline* sim = nullptr;
};

TEST_F(SteamStorageTest, ReadsAskForExactSizesAndWritesReplaceWholeFiles) {
  std::unique_ptr<IRemoteStorage> storage(xk_CreateRemoteStorage(0));
  ASSERT_EQ(storage->Initialise(), 0);
  EXPECT_TRUE(storage->IsAvailable());
  EXPECT_FALSE(storage->FileExists(""));
  // The empty name is answered without a read from the platform's storage.
  EXPECT_EQ(sim->storage.readCount, 0);
  {
    // The file is opened through the storage pointer, so its scope ends while the storage object
    // still exists.
    RemoteFile file(storage.get(), storage->OpenFile("game_data.sav"));
    ASSERT_TRUE(file);
    int32_t size = -1;
    EXPECT_EQ(file->GetSize(&size), 0);
    EXPECT_EQ(size, 0);  // need not exist yet
    EXPECT_EQ(file->Write("abcd", 4), 0);
    char buffer[6] = {};
    EXPECT_EQ(file->Read(buffer, 4), 0);
    // Read gives 0 only when the full count arrives. The file has 4 bytes, so asking for 4
    // succeeds and asking for 6 is a failure.
    EXPECT_EQ(file->Read(buffer, 6), 1);  // fewer bytes than asked
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    std::string name;
    file->GetName(&name);
    EXPECT_EQ(name, "game_data.sav");
    sim->storage.refuseWrites = true;
    EXPECT_EQ(file->Write("x", 1), 1);
  }
  std::vector<RemoteFileEntry> list;
  storage->ListFiles(&list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "game_data.sav");
  // The refused write of one byte left the earlier 4 bytes in place.
  EXPECT_EQ(list[0].size, 4);
  storage->CloseFile(nullptr);
  // The number chooses the kind of storage; 0 gives an object, and 1 gives null, which a caller
  // has to check for.
  EXPECT_EQ(xk_CreateRemoteStorage(1), nullptr);
}

TEST_F(SteamStorageTest, WithoutPlatformStorageInitialiseAnswers30AndFilesFail) {
  sim->hasRemoteStorage = false;
  std::unique_ptr<IRemoteStorage> storage(xk_CreateRemoteStorage(0));
  EXPECT_EQ(storage->Initialise(), ERR_INVALID_PARAMETER);
  EXPECT_FALSE(storage->IsAvailable());
  // Opening still hands out a file object when there is no storage behind it; the failure shows
  // only as 1 from Write and Read, so callers must check those.
  RemoteFile file(storage.get(), storage->OpenFile("game_prof.sav"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Write("x", 1), 1);
  char byte = 0;
  EXPECT_EQ(file->Read(&byte, 1), 1);
  EXPECT_TRUE(sim->storage.files.empty());
}

} // namespace
} // namespace XK
