#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <random>
#include <utility>

#include "engine/foundation/core/error.h"
#include "game/profiles/player_profile.h"
#include "game/profiles/tests/profile_test_support.h"
#include "platform/online/tests/online_test_support.h"

namespace XK {
namespace {

using Test::Golden;

TEST(SaveGameChecksum, IsFnv1MultiplyThenXor) {
  struct Case {
    const char* text;
    uint32_t hash;
  } cases[] = {{"", 0x811C9DC5u}, {"a", 0x050C5D7Eu}, {"foobar", 0x31F0B262u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xk_SaveGame_Checksum(reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)), c.hash);
  }
}

// The cloud folder's sweep at start removes the temporaries of these files only: every name the
// stores of five profiles write, and no other (a user's file in the folder, a sixth profile's).
TEST(SaveGameStoreFiles, TheStoresNamesAreTheirFilesAndNoOthers) {
  const std::pair<const char*, bool> cases[] = {
      {"game_prof.sav", true},          {"game_data_5.sav", true},          {"game_clear_3.sav", true},
      {"game_prof-damaged.sav", true},  {"game_data_2-damaged-9.sav", true}, {"game_prof_6.sav", false},
      {"game_data-damaged-10.sav", false}, {"game_clear-damaged.sav", false}, {"thesis", false}, {"", false}};
  for (const auto& [name, theirs] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(xk_SaveGame_IsStoreFileName(name, 5), theirs);
  }
}

// The three parts of a profile, serialised, for comparing before and after.
std::vector<uint8_t> Snapshot(const CPlayerProfile& profile) {
  std::vector<uint8_t> bytes(CProfileName::kSize + CProfileSettings::kSize + CProfileData::kSize);
  profile.name.Serialise(bytes.data());
  std::memcpy(bytes.data() + CProfileName::kSize, profile.settings.bytes.data(), CProfileSettings::kSize);
  profile.data.Serialise(bytes.data() + CProfileName::kSize + CProfileSettings::kSize);
  return bytes;
}

class SaveGameStoreTest : public Test::SimServices {
protected:
  SaveGameStoreTest() { profile.saves.InitStorage(); }
  CPlayerProfile profile;
};

TEST_F(SaveGameStoreTest, GoldenFilesRoundTripByteForByte) {
  const std::vector<uint8_t> golden = Golden(kProfileFileName);
  ASSERT_EQ(golden.size(), CSaveGameStore::kProfileFileSize);
  File(kProfileFileName) = golden;
  ASSERT_EQ(profile.saves.ReadProfile(&profile), 0);
  EXPECT_EQ(profile.name.Text(), "Golden Tester");
  EXPECT_EQ(profile.name.controller, 2);
  EXPECT_EQ(profile.settings.GetLanguage(), 3);
  EXPECT_EQ(profile.data.gamesWon, 12);
  EXPECT_EQ(profile.data.unitsLost, 65535);
  EXPECT_FLOAT_EQ(profile.data.timePlayed, 3600.25f);
  EXPECT_EQ(profile.data.GetRating(2), -20);
  EXPECT_EQ(profile.data.lossesPerMap[0], 255);
  File(kProfileFileName).clear();
  ASSERT_EQ(profile.saves.WriteProfile(profile), 0);
  EXPECT_EQ(File(kProfileFileName), golden);

  // The data record alone, as the rules and the network code hand it around.
  std::array<uint8_t, CProfileData::kSize> data{};
  profile.data.Serialise(data.data());
  EXPECT_TRUE(std::equal(data.begin(), data.end(), golden.begin() + 4188));

  const std::vector<uint8_t> slots = Golden(kSaveFileName);
  ASSERT_EQ(slots.size(), CSaveGameStore::kSaveFileSize);
  File(kSaveFileName) = slots;
  ASSERT_EQ(profile.saves.ReadFile(), 0);
  File(kSaveFileName).clear();
  ASSERT_EQ(profile.saves.WriteFile(), 0);
  EXPECT_EQ(File(kSaveFileName), slots);
}

// A profile is read under the name its player gave it, whatever the platform calls the user.
TEST_F(SaveGameStoreTest, ReadingKeepsTheStoredNameMarkerAndController) {
  File(kProfileFileName) = Golden(kProfileFileName);
  sim->hasFriends = true;
  sim->persona = "Someone Else";
  ASSERT_EQ(profile.saves.ReadProfile(&profile), 0);
  EXPECT_EQ(profile.name.Text(), "Golden Tester");
  EXPECT_TRUE(profile.IsInUse());
  EXPECT_EQ(profile.name.controller, 2);
}

// A name record whose text has bytes after its terminator (the profile files' fuzz target found
// one that is empty and then "Golden T%est"): the name is the text up to the terminator, and
// the profile is written back with that name and nothing after it.
TEST_F(SaveGameStoreTest, BytesAfterTheNamesTerminatorAreNotKept) {
  struct Case {
    std::string stored;
    std::string name;
  } cases[] = {
      {std::string("\0Golden T%est\0G", 15), ""},
      {std::string("Ann\0junk", 8), "Ann"},
      {std::string(31, 'a') + "\xC3\xA9", std::string(31, 'a')},  // 33 bytes, no terminator
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file = Golden(kProfileFileName);
    std::fill_n(file.begin(), kProfileNameTextBytes, uint8_t{0});
    std::memcpy(file.data(), c.stored.data(), c.stored.size());
    const uint32_t sum = xk_SaveGame_Checksum(file.data(), CProfileName::kSize);
    for (int i = 0; i < 4; ++i) file[CProfileName::kSize + i] = static_cast<uint8_t>(sum >> (8 * i));
    File(kProfileFileName) = file;
    ASSERT_EQ(profile.saves.ReadProfile(&profile), 0);
    EXPECT_EQ(profile.name.Text(), c.name);

    File(kProfileFileName).clear();
    ASSERT_EQ(profile.saves.WriteProfile(profile), 0);
    const std::vector<uint8_t>& written = File(kProfileFileName);
    ASSERT_EQ(written.size(), file.size());
    std::vector<uint8_t> text(kProfileNameTextBytes, 0);
    std::memcpy(text.data(), c.name.data(), c.name.size());
    EXPECT_TRUE(std::equal(text.begin(), text.end(), written.begin()));
    EXPECT_TRUE(std::equal(written.begin() + CProfileName::kSize + 4, written.end(), file.begin() + CProfileName::kSize + 4));
  }
}

// Each profile has files of its own: the first the bare names, the others numbered; writing one
// leaves the others' files as they were, and a damaged saved-games file is kept aside under its
// own name.
TEST_F(SaveGameStoreTest, EachProfileReadsAndWritesItsOwnFiles) {
  struct Case {
    int index;
    const char* profileFile;
    const char* saveFile;
    const char* damagedCopy;
  } cases[] = {{0, "game_prof.sav", "game_data.sav", "game_data-damaged.sav"},
               {1, "game_prof_2.sav", "game_data_2.sav", "game_data_2-damaged.sav"},
               {4, "game_prof_5.sav", "game_data_5.sav", "game_data_5-damaged.sav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profileFile);
    CPlayerProfile own;
    own.saves.UseFilesOfProfile(c.index);
    own.saves.InitStorage();
    own.SetName("Profile " + std::to_string(c.index));
    own.data.gamesWon = static_cast<uint16_t>(10 + c.index);
    ASSERT_EQ(own.saves.WriteProfile(own), 0);
    ASSERT_EQ(File(c.profileFile).size(), CSaveGameStore::kProfileFileSize);
    File(c.saveFile) = std::vector<uint8_t>(CSaveGameStore::kSaveFileSize, 7);
    EXPECT_EQ(own.saves.ReadFile(), ERR_INVALID_PARAMETER);
    EXPECT_EQ(File(c.damagedCopy), std::vector<uint8_t>(CSaveGameStore::kSaveFileSize, 7));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profileFile);
    CPlayerProfile read;
    read.saves.UseFilesOfProfile(c.index);
    read.saves.InitStorage();
    ASSERT_EQ(read.saves.ReadProfile(&read), 0);
    EXPECT_EQ(read.name.Text(), "Profile " + std::to_string(c.index));
    EXPECT_EQ(read.data.gamesWon, 10 + c.index);
  }
}

TEST_F(SaveGameStoreTest, DamagedOrMissingFilesAreRefusedAndTheProfileStaysAsItWas) {
  const std::vector<uint8_t> golden = Golden(kProfileFileName);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int expected;
  };
  std::vector<Case> cases;
  cases.push_back({"short by four", {golden.begin(), golden.end() - 4}, ERR_INVALID_PARAMETER});
  cases.push_back({"one byte longer", golden, ERR_INVALID_PARAMETER});
  cases.back().file.push_back(0);
  for (size_t at : {size_t{10}, size_t{44}, size_t{100}, size_t{4187}, size_t{4300}, size_t{4568}}) {
    cases.push_back({"flipped byte", golden, ERR_INVALID_PARAMETER});
    cases.back().file[at] ^= 0x40;
  }
  profile.SetName("Live");
  profile.data.gamesWon = 99;
  profile.settings.SetLanguage(4);
  const std::vector<uint8_t> before = Snapshot(profile);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    File(kProfileFileName) = c.file;
    EXPECT_EQ(profile.saves.ReadProfile(&profile), c.expected);
    EXPECT_EQ(Snapshot(profile), before);
  }
  sim->storage.files.clear();
  EXPECT_EQ(profile.saves.ReadProfile(&profile), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(profile.saves.ReadFile(), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(Snapshot(profile), before);
  // A flipped byte in the trailing zero word is not read.
  std::vector<uint8_t> tail = golden;
  tail[4575] = 1;
  File(kProfileFileName) = tail;
  EXPECT_EQ(profile.saves.ReadProfile(&profile), 0);
}

// A damaged profile file, of any profile, is kept aside byte for byte when it is read, before
// anything can write over it, and reported once; the next save leaves the copy as it was.
TEST_F(SaveGameStoreTest, ADamagedProfileFileIsKeptAsideAndReportedOnce) {
  const std::vector<uint8_t> golden = Golden(kProfileFileName);
  struct Part {
    const char* what;
    size_t at;  // the byte flipped; past the end: the file is cut there instead
  } parts[] = {{"name record", 10},     {"name checksum", 44},  {"settings block", 100}, {"settings checksum", 4187},
               {"data record", 4300},   {"data checksum", 4568}, {"cut short", 3000}};
  for (const int index : {0, 1}) {
    for (const Part& part : parts) {
      SCOPED_TRACE(std::string(part.what) + " of profile " + std::to_string(index + 1));
      sim->storage.files.clear();
      CPlayerProfile fresh;
      fresh.saves.UseFilesOfProfile(index);
      fresh.saves.InitStorage();
      const std::string name = fresh.saves.ProfileFileName();
      const std::string kept = index == 0 ? kDamagedProfileFileName : "game_prof_2-damaged.sav";
      std::vector<uint8_t> damaged = golden;
      if (std::string(part.what) == "cut short")
        damaged.resize(part.at);
      else
        damaged[part.at] ^= 0x08;
      File(name.c_str()) = damaged;
      EXPECT_EQ(fresh.saves.ReadProfile(&fresh), ERR_INVALID_PARAMETER);
      EXPECT_TRUE(fresh.saves.IsProfileDamaged());
      EXPECT_EQ(File(kept.c_str()), damaged);
      fresh.saves.AcknowledgeProfileDamage();
      // Read again (a sign-in does), the same damage is not reported or kept twice.
      EXPECT_EQ(fresh.saves.ReadProfile(&fresh), ERR_INVALID_PARAMETER);
      EXPECT_FALSE(fresh.saves.IsProfileDamaged());
      EXPECT_EQ(sim->storage.files.size(), 2u);

      fresh.SetName("Anew");
      ASSERT_EQ(fresh.saves.WriteProfile(fresh), 0);
      EXPECT_EQ(File(kept.c_str()), damaged);
      EXPECT_EQ(fresh.saves.ReadProfile(&fresh), 0);
    }
  }
}

TEST_F(SaveGameStoreTest, SlotsAreWrittenReadAndDeleted) {
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{}, back{};
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>(i * 5);
  EXPECT_FALSE(profile.saves.IsSlotValid(1));
  EXPECT_EQ(profile.saves.ReadSlot(back.data(), 1), ERR_FILE_NOT_FOUND);
  ASSERT_EQ(profile.saves.WriteSlot(record.data(), 1), 0);
  EXPECT_EQ(File(kSaveFileName).size(), CSaveGameStore::kSaveFileSize);
  EXPECT_TRUE(profile.saves.IsSlotValid(1));
  EXPECT_FALSE(profile.saves.IsSlotValid(0));

  const int reads = sim->storage.readCount;
  ASSERT_EQ(profile.saves.ReadSlot(back.data(), 1), 0);  // marker in place: the file is not read
  EXPECT_EQ(sim->storage.readCount, reads);
  record[880] = 892 & 0xFF;
  record[881] = 892 >> 8;
  EXPECT_EQ(back, record);

  ASSERT_EQ(profile.saves.DeleteSlot(1), 0);
  EXPECT_FALSE(profile.saves.IsSlotValid(1));
  ASSERT_EQ(profile.saves.ReadSlot(back.data(), 1), 0);  // the record stays behind the mask
  EXPECT_EQ(back, record);

  // A fresh store reads the slot from the file.
  CPlayerProfile other;
  other.saves.InitStorage();
  std::array<uint8_t, CSaveGameStore::kRecordSize> fetched{};
  ASSERT_EQ(other.saves.ReadSlot(fetched.data(), 1), 0);
  EXPECT_EQ(fetched, record);

  for (int slot : {-1, 2, 1000}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(profile.saves.WriteSlot(record.data(), slot), ERR_INVALID_PARAMETER);
    EXPECT_EQ(profile.saves.ReadSlot(back.data(), slot), ERR_INVALID_PARAMETER);
    EXPECT_EQ(profile.saves.DeleteSlot(slot), ERR_INVALID_PARAMETER);
    EXPECT_FALSE(profile.saves.IsSlotValid(slot));
  }
}

TEST_F(SaveGameStoreTest, AChecksumMismatchInTheSlotFileIs30) {
  std::vector<uint8_t> slots = Golden(kSaveFileName);
  slots[500] ^= 1;
  File(kSaveFileName) = slots;
  EXPECT_EQ(profile.saves.ReadFile(), ERR_INVALID_PARAMETER);
  std::array<uint8_t, CSaveGameStore::kRecordSize> back{};
  EXPECT_EQ(profile.saves.ReadSlot(back.data(), 1), ERR_INVALID_PARAMETER);
}

// Damaged files of every kind are kept aside, byte for byte, before a save can write over them,
// and reported until the player has been told.
TEST_F(SaveGameStoreTest, ADamagedSlotFileIsKeptAsideAndReported) {
  const std::vector<uint8_t> golden = Golden(kSaveFileName);
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  std::vector<Case> cases;
  cases.push_back({"flipped byte", golden});
  cases.back().file[1000] ^= 0x10;
  cases.push_back({"flipped checksum", golden});
  cases.back().file[1795] ^= 1;
  cases.push_back({"truncated", {golden.begin(), golden.begin() + 900}});
  cases.push_back({"extended", golden});
  cases.back().file.resize(golden.size() + 300, 0xAB);
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim->storage.files.clear();
    CPlayerProfile fresh;
    fresh.saves.InitStorage();
    File(kSaveFileName) = c.file;
    EXPECT_FALSE(fresh.saves.IsSaveCorrupt());
    EXPECT_EQ(fresh.saves.ReadFile(), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(fresh.saves.IsSaveCorrupt());
    EXPECT_EQ(File(kDamagedSaveFileName), c.file);
    fresh.saves.AcknowledgeCorrupt();
    EXPECT_FALSE(fresh.saves.IsSaveCorrupt());

    // Read again, the same damage is reported again but not kept twice.
    EXPECT_EQ(fresh.saves.ReadFile(), ERR_INVALID_PARAMETER);
    EXPECT_TRUE(fresh.saves.IsSaveCorrupt());
    EXPECT_EQ(sim->storage.files.size(), 2u);

    // A save writes a sound file; the kept copy stays as it was.
    ASSERT_EQ(fresh.saves.WriteSlot(record.data(), 0), 0);
    EXPECT_FALSE(fresh.saves.IsSaveCorrupt());
    EXPECT_EQ(File(kDamagedSaveFileName), c.file);
    EXPECT_EQ(fresh.saves.ReadFile(), 0);
  }
  // Another damage later never replaces a kept copy: it takes the next name.
  std::vector<uint8_t> later = golden;
  later.pop_back();
  File(kSaveFileName) = later;
  EXPECT_EQ(profile.saves.ReadFile(), ERR_INVALID_PARAMETER);
  EXPECT_EQ(File("game_data-damaged-2.sav"), later);
  EXPECT_EQ(File(kDamagedSaveFileName), cases.back().file);
}

// The slots a damaged saved-games file marks as saved, and a slot whose record the game
// refused, read as damaged and not valid until a save or a delete replaces them; a save into
// the other slot leaves them out of the file.
TEST_F(SaveGameStoreTest, DamagedAndRefusedSlotsReadDamagedUntilReplaced) {
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  ASSERT_EQ(profile.saves.WriteSlot(record.data(), 1), 0);
  std::vector<uint8_t> damaged = File(kSaveFileName);
  damaged[1000] ^= 0x02;
  File(kSaveFileName) = damaged;
  CPlayerProfile fresh;
  fresh.saves.InitStorage();
  EXPECT_TRUE(fresh.saves.IsSlotDamaged(1));
  EXPECT_FALSE(fresh.saves.IsSlotValid(1));
  EXPECT_FALSE(fresh.saves.IsSlotDamaged(0));
  EXPECT_EQ(File(kDamagedSaveFileName), damaged);
  ASSERT_EQ(fresh.saves.WriteSlot(record.data(), 0), 0);
  EXPECT_TRUE(fresh.saves.IsSlotValid(0));
  EXPECT_TRUE(fresh.saves.IsSlotDamaged(1)) << "a save into the other slot made the damaged one good";
  EXPECT_FALSE(fresh.saves.IsSlotValid(1));
  CPlayerProfile later;
  later.saves.InitStorage();
  EXPECT_FALSE(later.saves.IsSlotValid(1)) << "the damaged slot was written back as a saved game";
  ASSERT_EQ(fresh.saves.DeleteSlot(1), 0);
  EXPECT_FALSE(fresh.saves.IsSlotDamaged(1));

  // A sound file whose record the game refuses.
  EXPECT_TRUE(fresh.saves.MarkSlotRefused(0, "rules variant 0"));
  EXPECT_FALSE(fresh.saves.MarkSlotRefused(0, "rules variant 0")) << "the same bytes are handled once";
  EXPECT_TRUE(fresh.saves.IsSlotDamaged(0));
  EXPECT_FALSE(fresh.saves.IsSlotValid(0));
  EXPECT_EQ(File("game_data-damaged-2.sav"), File(kSaveFileName));
  ASSERT_EQ(fresh.saves.WriteSlot(record.data(), 0), 0);
  EXPECT_FALSE(fresh.saves.IsSlotDamaged(0));
  EXPECT_TRUE(fresh.saves.IsSlotValid(0));
}

// A saved game listed from a sound file whose file is then replaced by a damaged one (here one
// too large, whose first bytes mark no game) is a damaged saved game, not a missing one.
TEST_F(SaveGameStoreTest, AListedGameWhoseFileIsDamagedSinceReadsDamaged) {
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  ASSERT_EQ(profile.saves.WriteSlot(record.data(), 0), 0);
  CPlayerProfile listing;
  listing.saves.InitStorage();
  ASSERT_TRUE(listing.saves.IsSlotValid(0));
  File(kSaveFileName) = std::vector<uint8_t>(size_t{2} << 20, 0);
  EXPECT_TRUE(listing.saves.IsSlotDamaged(0));
  EXPECT_FALSE(listing.saves.IsSlotValid(0));
  EXPECT_FALSE(listing.saves.IsSlotDamaged(1)) << "a slot that held no game is no damaged game";
}

TEST_F(SaveGameStoreTest, FailedWritesAnswer20AndMarkTheStore) {
  sim->storage.refuseWrites = true;
  sim->storage.refusalReason = "No space left on device";
  EXPECT_EQ(profile.saves.WriteProfile(profile), ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(profile.saves.saveOk);
  EXPECT_EQ(profile.saves.LastWriteFailure(), "No space left on device");
  sim->storage.refuseWrites = false;
  sim->storage.truncateWritesTo = 100;  // a storage that says yes and keeps less
  EXPECT_EQ(profile.saves.WriteFile(), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(profile.saves.LastWriteFailure(), "");
  sim->storage.truncateWritesTo = -1;
  sim->storage.refuseWrites = true;
  EXPECT_EQ(profile.saves.WriteFile(), ERR_FILE_NOT_FOUND);
  sim->storage.refuseWrites = false;
  EXPECT_EQ(profile.saves.WriteFile(), 0);
  EXPECT_EQ(profile.saves.LastWriteFailure(), "");  // a reason stays only until the next write
}

TEST_F(SaveGameStoreTest, AStoreWithoutStorageAnswers20AndNeverWrites) {
  sim->hasRemoteStorage = false;
  CPlayerProfile offline;
  offline.saves.InitStorage();
  sim->hasRemoteStorage = true;
  File(kProfileFileName) = Golden(kProfileFileName);
  const int writes = sim->storage.writeCount;
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  EXPECT_EQ(offline.saves.WriteProfile(offline), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(offline.saves.WriteSlot(record.data(), 0), ERR_FILE_NOT_FOUND);
  EXPECT_EQ(offline.saves.ReadProfile(&offline), ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(offline.saves.ProfileFileExists());
  EXPECT_EQ(sim->storage.writeCount, writes);
  EXPECT_EQ(File(kProfileFileName), Golden(kProfileFileName));
}

// A writer killed at any point leaves the old profile file or the new one, whole.
TEST(SaveGameStoreKill, AKilledWriterLeavesAWholeFile) {
  XK::Test::ScopedUserDir userDir;
  XK::Test::ScopedEnv backend("TOLMARAN_ONLINE", "local");
  ASSERT_EQ(xk_Steam_Startup(1, nullptr), 0);
  CPlayerProfile first, second;
  first.SetName("First");
  first.data.gamesWon = 1;
  first.data.superOverkills = 11;
  second.SetName("Second");
  second.data.gamesWon = 2;
  second.data.superOverkills = 22;
  first.saves.InitStorage();
  ASSERT_EQ(first.saves.WriteProfile(first), 0);

  // Kill points spread over a few whole writes (each flushes to the disk), so rounds end
  // before, inside and between writes.
  std::mt19937 random(20261213);
  int newerKept = 0;
  for (int round = 0; round < 200; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) first.saves.WriteProfile(i % 2 ? first : second);
    }
    usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    CPlayerProfile read;
    read.saves.InitStorage();
    ASSERT_EQ(read.saves.ReadProfile(&read), 0) << "round " << round;
    // The data tells the two apart.
    const int which = read.data.gamesWon;
    ASSERT_TRUE(which == 1 || which == 2) << which;
    ASSERT_EQ(read.data.superOverkills, which * 11);
    newerKept += which == 2;
  }
  RecordProperty("rounds_ending_on_the_second_profile", newerKept);
  xk_Steam_Shutdown();
}

} // namespace
} // namespace XK
