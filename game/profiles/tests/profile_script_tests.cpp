#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/input/control_wrapper.h"
#include "engine/script/tests/script_test_support.h"
#include "game/profiles/player_profile_manager.h"
#include "game/profiles/save_game_store.h"
#include "game/profiles/tests/profile_test_support.h"

namespace XK {
namespace {

// The manager as the menu scripts see it: global "profile", after a start-up with no file.
class ProfileScriptTest : public XK::Test::ScriptHostTest {
protected:
  ProfileScriptTest() {
    CPlayerProfileManager::Register(L);
    CPlayerProfile::Register(L);
    manager.Init();
    CLuaClass<CPlayerProfileManager>::PushObject(host.GetStack(), &manager);
    host.GetStack().PopToGlobal("profile");
  }
  ~ProfileScriptTest() override { xk_ControlWrapper_SetActiveController(-1); }

  XK::Test::SimSession session;
  CPlayerProfileManager manager;
};

TEST_F(ProfileScriptTest, WithoutAFileEveryProfileIsNewAndNotInUse) {
  EXPECT_EQ(Output("for n = 1, 5 do local p = profile:get(n) print(p:get_name(), p:is_valid()) end"),
            "?\tfalse\n?\tfalse\n?\tfalse\n?\tfalse\n?\tfalse\n");
  EXPECT_EQ(Output("print(profile:get(6), profile:get(0), profile:get(-2))"), "nil\tnil\tnil\n");
  EXPECT_EQ(Output("print(profile:get_active() == profile:get(1))"), "true\n");
  EXPECT_EQ(Output("print(profile:get_active():get_options(84), profile:get_language())"), "true\t1\n");
}

TEST_F(ProfileScriptTest, VolumesAreClampedAndOptionsCommittedOrDiscarded) {
  EXPECT_EQ(Output("local p = profile:get(1)"
                   " p:set_volume_sound(25) print(p:get_volume_sound(false))"
                   " p:set_volume_sound(-1) print(p:get_volume_sound(false))"
                   " p:set_volume_music(3) print(p:get_volume_music(false), p:get_volume_music(true))"),
            "10\n10\n3\t5\n");
  struct Step {
    const char* script;
    const char* printed;
  } steps[] = {
      {"p:DiscardChanges() print(p:AreThereChanges(), p:get_volume_sound(false))", "false\t5\n"},
      {"p:set_options(4, false) print(p:AreThereChanges(), p:get_options(4))", "true\tfalse\n"},
      {"p:DiscardChanges() print(p:AreThereChanges(), p:get_options(4))", "false\ttrue\n"},
      {"p:set_options(2, true) p:set_volume_music(8) p:SaveChanges()"
       " print(p:AreThereChanges(), p:get_options(2), p:get_volume_music(true))",
       "false\ttrue\t8\n"},
      {"p:set_options(2 + 256, false) print(p:get_options(2), p:get_options(256 + 4))", "false\ttrue\n"},
      {"p:DiscardChanges() print(p:get_options(2))", "true\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.script);
    EXPECT_EQ(Output((std::string("local p = profile:get(1) ") + step.script).c_str()), step.printed);
  }
}

TEST_F(ProfileScriptTest, MissionsHintsAndMapsUseOneBasedNumbersAndIgnoreBadOnes) {
  EXPECT_EQ(Output("local p = profile:get(2)"
                   " p:set_mission(3, 1, 1) p:set_mission(3, 1, 0) print(p:get_mission(3, 1), p:get_mission(3, 2))"
                   " p:set_mission(0, 1, 1) p:set_mission(33, 1, 1) p:set_mission(3, 99, 1)"
                   " print(p:get_mission(0, 1), p:get_mission(33, 1), p:get_mission(3, 99))"),
            "1\t-1\n-1\t-1\t-1\n");
  EXPECT_EQ(manager.GetProfile(1)->data.missionResults[2], 0b1100u);
  EXPECT_EQ(Output("local p = profile:get(2)"
                   " p:set_hint_shown(1) p:set_hint_shown(32) p:set_hint_shown(33) p:set_hint_shown(0)"
                   " p:set_instruction_shown(5) p:set_tutorial_tip_shown(2, true) p:set_tutorial_tip_shown(2, false)"
                   " print(p:get_hint_shown(1), p:get_hint_shown(32), p:get_hint_shown(33), p:get_tutorial_tip_shown(2))"
                   " p:reset_instructions()"
                   " print(p:get_hint_shown(1), p:get_instruction_shown(5))"),
            "true\ttrue\tfalse\tfalse\nfalse\ttrue\n");
  manager.GetProfile(1)->data.mapsWon = 1u << 11;
  manager.GetProfile(1)->data.mapsPlayed = 1u;
  EXPECT_EQ(Output("local p = profile:get(2) print(p:get_map_won(12), p:get_map_played(1), p:get_map_won(0), "
                   "p:get_map_played(40))"),
            "true\ttrue\tfalse\tfalse\n");
}

TEST_F(ProfileScriptTest, JustPressedFindsTheProfileOfTheLastInput) {
  xk_ControlWrapper_SetActiveController(2);
  EXPECT_EQ(Output("print(profile:get_just_pressed(), profile:get_active_just_pressed())"), "0\t0\n");
  manager.SelectProfile(2, "Pad Player");
  EXPECT_EQ(manager.GetActiveProfile(), manager.GetProfile(2));
  EXPECT_EQ(Output("print(profile:get_just_pressed() == profile:get(3), profile:get(3):get_name(), "
                   "profile:get(3):is_valid())"),
            "true\tPad Player\ttrue\n");
  manager.GetProfile(2)->status.enabled = 0;
  EXPECT_EQ(Output("print(profile:get_just_pressed(), profile:get_active_just_pressed() == profile:get(3))"),
            "0\ttrue\n");
}

TEST_F(ProfileScriptTest, SaveWritesTheActiveProfileAndStartupReadsItBack) {
  manager.SelectProfile(0, "Saver");
  EXPECT_EQ(Output("local p = profile:get_active() p:set_options(1, true) p:SaveChanges() p:set_mission(2, 0, 1)"
                   " profile:set_language(4) print(profile:save())"),
            "true\n");
  ASSERT_EQ(session.sim->storage.files.count(kProfileFileName), 1u);
  CPlayerProfileManager restarted;
  restarted.Init();
  const CPlayerProfile* p = restarted.GetProfile(0);
  EXPECT_EQ(p->name.Text(), "Saver");
  EXPECT_EQ(p->data.committedOptions, 85);
  EXPECT_EQ(p->data.GetMissionResult(1, 0), 1);
  EXPECT_EQ(p->settings.GetLanguage(), 4);
  for (int i = 1; i < restarted.GetProfileCount(); ++i)
    EXPECT_FALSE(restarted.GetProfile(i)->IsInUse()) << i;
}

// The Profiles screen's rows: "use" makes a profile the one the last-input controller plays
// with (a new one takes the name given, a named one keeps its own), the profile it replaces
// lets the controller go, both are written, and the next start begins with the chosen one.
TEST_F(ProfileScriptTest, UseMakesAProfileTheControllersAndTheNextStartKeepsIt) {
  xk_ControlWrapper_SetActiveController(0);
  EXPECT_EQ(Output("print(profile:use(1, 'Brenna'))"), "true\t\n");
  EXPECT_EQ(Output("local p = profile:get(1) p:set_volume_sound(2) p:SaveChanges() profile:save_profile(1)"
                   " print(profile:use(3, 'Corvin'))"),
            "true\t\n");
  EXPECT_EQ(Output("print(profile:get_active() == profile:get(3), profile:get(3):get_name(), profile:get(1):get_name())"),
            "true\tCorvin\tBrenna\n");
  EXPECT_EQ(manager.GetProfile(0)->name.controller, -1);
  EXPECT_EQ(manager.GetProfile(2)->name.controller, 0);
  EXPECT_EQ(Output("profile:get(3):set_name('Dagny') print(profile:save_profile(3))"), "true\t\n");

  CPlayerProfileManager restarted;
  restarted.Init();
  EXPECT_EQ(restarted.GetActiveProfile(), restarted.GetProfile(2));
  EXPECT_EQ(restarted.GetActiveProfile()->name.Text(), "Dagny");
  EXPECT_EQ(restarted.GetProfile(0)->name.Text(), "Brenna");
  EXPECT_EQ(restarted.GetProfile(0)->data.GetSoundVolume(true), 2);
  EXPECT_FALSE(restarted.GetProfile(1)->IsInUse());

  // Back to the first: it keeps its name, and the storage's reason comes back when a write fails.
  session.sim->storage.refuseWrites = true;
  session.sim->storage.refusalReason = "Permission denied";
  EXPECT_EQ(Output("print(profile:use(1, 'Greta'))"), "false\tPermission denied\n");
  EXPECT_EQ(Output("print(profile:get_active():get_name())"), "Brenna\n");
  EXPECT_NE(Run("profile:use(6, '')").find("there are profiles 1 to 5"), std::string::npos);
}

TEST_F(ProfileScriptTest, UnsupportedRowsRaiseTheirErrors) {
  for (const char* row : {"set_active", "set_active_by_index", "delete", "delete_active"}) {
    SCOPED_TRACE(row);
    const std::string error = Run((std::string("profile:") + row + "()").c_str());
    EXPECT_NE(error.find(std::string("function ") + row + "() Not supported on x360"), std::string::npos) << error;
  }
}

TEST_F(ProfileScriptTest, TheSaveIndicatorRunsItsCountdownAfterASave) {
  EXPECT_FALSE(manager.IsSaveIndicatorShown());
  manager.SelectProfile(0, "Saver");
  ASSERT_TRUE(manager.SaveActive());
  manager.Update();
  EXPECT_TRUE(manager.IsSaveIndicatorShown());
}

// Clearing a slot takes its saved games with it, damaged or not, and a clear cut short after its
// mark (the run killed between the profile file and the saved games) is finished at the next
// start: the slot reads as empty with no saved games and nothing damaged. A clear whose mark
// cannot be written changes nothing. A slot whose profile file is missing keeps its saved games
// (a profile saves games before its file is first written).
TEST_F(ProfileScriptTest, AClearedSlotKeepsNoSavedGamesEvenWhenCutShort) {
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  auto& files = session.sim->storage.files;
  const std::vector<uint8_t> damaged(100, 0xAB);
  enum class Clear { Whole, CutShort, MarkRefused };
  for (const Clear clear : {Clear::Whole, Clear::CutShort, Clear::MarkRefused}) {
    SCOPED_TRACE(static_cast<int>(clear));
    files.clear();
    CPlayerProfileManager first;
    first.Init();
    first.SelectProfile(0, "Keeper");
    ASSERT_TRUE(first.SaveActive());
    CPlayerProfile* second = first.GetProfile(1);
    second->SetName("Aldric");
    ASSERT_EQ(second->saves.WriteProfile(*second), 0);
    ASSERT_EQ(second->saves.WriteSlot(record.data(), 0), 0);
    files["game_data_2.sav"] = damaged;
    ASSERT_EQ(first.GetProfile(2)->saves.WriteSlot(record.data(), 1), 0);  // no profile file yet
    CPlayerProfileManager running;
    running.Init();
    EXPECT_TRUE(running.GetProfile(1)->saves.IsSaveCorrupt());
    CPlayerProfile* cleared = running.GetProfile(1);
    if (clear == Clear::CutShort) {
      ASSERT_EQ(cleared->saves.BeginClear(), 0);
      cleared->ResetToDefaults();
      ASSERT_EQ(cleared->saves.WriteProfile(*cleared), 0);  // then the run ends
    } else if (clear == Clear::MarkRefused) {
      session.sim->storage.quota = 4;  // no room for the mark
      EXPECT_FALSE(running.PurgeProfile(1));
      session.sim->storage.quota = 1024 * 1024;
    } else {
      ASSERT_TRUE(running.PurgeProfile(1));
      EXPECT_FALSE(running.GetProfile(1)->saves.IsSaveCorrupt());
    }
    CPlayerProfileManager restarted;
    restarted.Init();
    CPlayerProfile* slot = restarted.GetProfile(1);
    EXPECT_EQ(files["game_data_2-damaged.sav"], damaged) << "the damaged file was kept aside when found";
    EXPECT_TRUE(restarted.GetProfile(2)->saves.IsSlotValid(1)) << "a slot without a profile file lost its saved game";
    if (clear == Clear::MarkRefused) {
      EXPECT_TRUE(slot->IsInUse());
      EXPECT_EQ(files["game_data_2.sav"], damaged);
      continue;
    }
    EXPECT_FALSE(slot->IsInUse());
    EXPECT_FALSE(slot->saves.IsSaveCorrupt());
    EXPECT_FALSE(slot->saves.IsSlotValid(0));
    EXPECT_FALSE(slot->saves.IsSlotDamaged(0));
    EXPECT_NE(files["game_data_2.sav"], damaged);
    EXPECT_TRUE(files["game_clear_2.sav"].empty()) << "the clear's mark still stands";
  }
}

// A cleared slot signed into again whose profile cannot be written (no room for its file), where
// a game is then saved: the next start keeps that saved game, whatever the profile file says.
// A clear cut short (its profile file refused) whose slot is used in the same run is finished
// before anything is saved there, and the game saved then stays too.
TEST_F(ProfileScriptTest, AGameSavedInASlotUsedAgainAfterItsClearIsKept) {
  std::array<uint8_t, CSaveGameStore::kRecordSize> record{};
  record[0] = 7;
  auto& storage = session.sim->storage;
  for (const bool cutShort : {false, true}) {
    SCOPED_TRACE(cutShort ? "clear cut short" : "clear whole");
    storage.files.clear();
    CPlayerProfileManager running;
    running.Init();
    running.SelectProfile(0, "Keeper");
    ASSERT_TRUE(running.SaveActive());
    CPlayerProfile* slot = running.GetProfile(1);
    slot->SetName("Aldric");
    ASSERT_EQ(slot->saves.WriteProfile(*slot), 0);
    ASSERT_EQ(slot->saves.WriteSlot(record.data(), 0), 0);
    // Room for the mark and the saved games, none for the profile file: the clear stops after
    // its mark.
    storage.quota = cutShort ? CSaveGameStore::kSaveFileSize : 1024 * 1024;
    EXPECT_EQ(running.PurgeProfile(1), !cutShort);
    EXPECT_FALSE(slot->saves.IsSlotValid(0)) << "a cleared slot still lists its saved game";
    storage.quota = CSaveGameStore::kSaveFileSize;
    EXPECT_FALSE(running.UseProfile(1, 1, "Brenna", true));
    storage.quota = 1024 * 1024;
    record[0] = 9;
    ASSERT_EQ(slot->saves.WriteSlot(record.data(), 1), 0);

    CPlayerProfileManager restarted;
    restarted.Init();
    CSaveGameStore& saves = restarted.GetProfile(1)->saves;
    EXPECT_TRUE(saves.IsSlotValid(1)) << "the game saved after the clear was deleted";
    std::array<uint8_t, CSaveGameStore::kRecordSize> read{};
    ASSERT_EQ(saves.ReadSlot(read.data(), 1), 0);
    EXPECT_EQ(read[0], 9);
    EXPECT_FALSE(saves.IsSlotValid(0)) << "the cleared saved game came back";
  }
}

} // namespace
} // namespace XK
