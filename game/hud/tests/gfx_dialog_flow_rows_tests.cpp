// The HUD's dialog flow, button state, controller, voice and debug rows on the seeded game:
// what they ask of the board, the board-input lock and the application, and the arguments they
// take in every state.
#include "game/hud/tests/hud_test_fixture.h"

#include "testsupport/temp_dir.h"

namespace {
using namespace HudTest;

class FlowRows : public SeededGame {};

TEST_F(FlowRows, MapPauseHoldsTheBoardUntilFeatureDialogsAndZoomsAreOver)
{
  StartSeededGame();
  ASSERT_EQ(Run("dialog_sys:start_map_pause()"), "");
  EXPECT_TRUE(view.inputLocked);
  EXPECT_TRUE(board.selectionPaused);
  // A pending feature dialog keeps everything as it is.
  board.featureDialog = 3;
  ASSERT_EQ(Run("dialog_sys:stop_map_pause()"), "");
  EXPECT_TRUE(view.inputLocked);
  EXPECT_TRUE(board.selectionPaused);
  // While the camera zooms to a country the input stays locked; the selection moves again.
  board.featureDialog = 0;
  board.cameraState = 3;
  ASSERT_EQ(Run("dialog_sys:stop_map_pause()"), "");
  EXPECT_TRUE(view.inputLocked);
  EXPECT_FALSE(board.selectionPaused);
  board.cameraState = 1;
  ASSERT_EQ(Run("dialog_sys:stop_map_pause()"), "");
  EXPECT_FALSE(view.inputLocked);
  // Pausing only the selection leaves the board input free.
  view.inputLocked = true;
  ASSERT_EQ(Run("dialog_sys:just_pause_selection()"), "");
  EXPECT_FALSE(view.inputLocked);
  EXPECT_TRUE(board.selectionPaused);
}

// The human's start-of-turn step names the player its banner announces; the name stays after
// that player's turn and a list position outside the players leaves it as it was.
TEST_F(FlowRows, StartOfTurnBannerNamesThePlayerWhoseTurnBegins)
{
  StartSeededGame();
  menus.called.clear();
  static_cast<CLocalHumanPlayer&>(Human()).ShowStartHud(1);
  EXPECT_EQ(Eval("dialog_sys:get_body()"), "Seat1");
  EXPECT_EQ(menus.called, std::vector<std::string>{"start_hud"});
  static_cast<CLocalHumanPlayer&>(Human()).ShowStartHud(5);
  EXPECT_EQ(Eval("dialog_sys:get_body()"), "Seat1");
}

TEST_F(FlowRows, MapInfoTogglesTheOverviewOnlyWhileTheCameraRests)
{
  StartSeededGame();
  EXPECT_EQ(Eval("dialog_sys:draw_map_info()"), "true");
  EXPECT_EQ(board.zoomOuts, 1);
  board.cameraState = 2;
  EXPECT_EQ(Eval("dialog_sys:draw_map_info()"), "true");
  board.cameraState = 1;
  EXPECT_EQ(Eval("dialog_sys:draw_map_info()"), "false");
  EXPECT_EQ(board.zoomOuts, 1);
  ASSERT_EQ(Run("dialog_sys:draw_debug_arrows() dialog_sys:enable_wrapping_debug_arrows()"), "");
  EXPECT_TRUE(board.linkOverlay);
  EXPECT_FALSE(board.hideLongLinks);
}

TEST_F(FlowRows, ZoomRowsPassTheCountryAsIsAndAskForTheNextFeatureDialog)
{
  StartSeededGame();
  ASSERT_EQ(Run("dialog_sys:zoom_on_capital(2, 3)"), "");
  EXPECT_EQ(board.zoomKind, EHudZoom::Capital);
  EXPECT_EQ(board.zoomCountry, (CCountryRef{2, 3}));
  EXPECT_TRUE(board.zoomRequested);
  EXPECT_EQ(view.featureDialogsChosen, 1);
  ASSERT_EQ(Run("dialog_sys:exit_country_zoom()"), "");
  EXPECT_EQ(board.zoomKind, EHudZoom::Country);
  EXPECT_FALSE(board.zoomCountry.IsValid());
  EXPECT_FALSE(board.zoomRequested);
}

// Closing a map-feature dialog clears the board's dialog: during a special zoom the zoom goes
// on; a captured country's dialog also drops the offer, returns the turn to ATTACK and asks for
// the next dialog.
TEST_F(FlowRows, NoClosesTheFeatureDialogOfAZoomAndOfACapturedCountry)
{
  StartSeededGame();
  Human().SetTurnState(TURNSTATE_SPECIAL_ZOOM);
  board.featureDialog = 9;
  ASSERT_EQ(Run("dialog_sys:no_button()"), "");
  EXPECT_EQ(board.featureDialog, 0);
  EXPECT_FALSE(board.captureOfferDropped);
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_SPECIAL_ZOOM);
  EXPECT_EQ(view.featureDialogsChosen, 0);

  Human().SetTurnState(TURNSTATE_NO_ZOOM_DIALOG);
  board.featureDialog = 12;
  ASSERT_EQ(Run("dialog_sys:no_button()"), "");
  EXPECT_EQ(board.featureDialog, 0);
  EXPECT_TRUE(board.captureOfferDropped);
  EXPECT_EQ(Human().GetTurnState(), TURNSTATE_ATTACK);
  EXPECT_EQ(view.featureDialogsChosen, 1);
}

TEST_F(FlowRows, TheEndOfTheGameWaitsItsDelayThenLeaves)
{
  StartSeededGame();
  game->EndGame(kExitLastPlayer);
  game->Update(2.5f);
  EXPECT_EQ(Eval("dialog_sys:waited_end_game_delay()"), "false");
  game->Update(0.2f);
  EXPECT_EQ(Eval("dialog_sys:waited_end_game_delay()"), "true");
  ASSERT_EQ(Run("dialog_sys:end_game()"), "");
  EXPECT_TRUE(view.inputLocked);
  EXPECT_EQ(app.gameOvers, 1);
  ASSERT_EQ(Run("dialog_sys:set_can_end_game_now() dialog_sys:next_campaign_dialog_button_pressed()"), "");
  EXPECT_TRUE(game->CanEndGameNow());
  EXPECT_EQ(app.nextMissions, 1);
  EXPECT_TRUE(app.continueCampaign);
  ASSERT_EQ(Run("dialog_sys:game_over_dialog_button_pressed() dialog_sys:set_music_volume(0.5, 2)"), "");
  EXPECT_EQ(app.leaves, 1);
  EXPECT_FALSE(app.continueCampaign);
  ASSERT_EQ(app.fades.size(), 1u);
  EXPECT_EQ(app.fades[0], (std::pair<float, float>{0.5f, 2.0f}));
  // Between games the music is left alone.
  dialog.SetGame(nullptr);
  ASSERT_EQ(Run("dialog_sys:set_music_volume(1, 1)"), "");
  EXPECT_EQ(app.fades.size(), 1u);
}

TEST_F(FlowRows, NextButtonLightsWhenTheStepIsReadyToEnd)
{
  StartSeededGame();
  const struct {
    int state;
    int reinforcements;
    CCountryRef selected;
    const char* expected;
  } cases[] = {
      {TURNSTATE_REINFORCE, 0, {}, "true"},
      {TURNSTATE_REINFORCE, 3, {}, "false"},
      {TURNSTATE_PICK_TERRITORIES, 3, {0, 2}, "true"},   // an empty country
      {TURNSTATE_PICK_TERRITORIES, 3, {0, 0}, "false"},  // its own while empty ones are left
      {TURNSTATE_PICK_TERRITORIES, 3, {}, "false"},
      {TURNSTATE_ATTACK, 0, {0, 0}, "false"},
  };
  for (const auto& c : cases) {
    Human().SetTurnState(c.state);
    Human().SetReinforcements(c.reinforcements);
    board.selected = c.selected;
    EXPECT_EQ(Eval("dialog_sys:get_next_button_highlighted()"), c.expected) << GetTurnStateName(c.state);
  }
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  EXPECT_EQ(Eval("dialog_sys:get_next_button_highlighted()"), "false");
}

TEST_F(FlowRows, TroopSelectorStepsFollowTheReinforcementAndTheMove)
{
  StartSeededGame();
  game->GetBoard().SaveTroopsAtTurnStart();
  Human().SetTurnState(TURNSTATE_REINFORCE);
  Human().SetReinforcements(2);
  board.selected = {0, 0};
  EXPECT_EQ(Eval("dialog_sys:can_add_reinforcements(), dialog_sys:can_remove_reinforcements()"), "true false");
  game->GetBoard().AddTroopsAt({0, 0}, 0, 1);
  EXPECT_EQ(Eval("dialog_sys:can_remove_reinforcements()"), "true");
  board.selected = {0, 1};
  EXPECT_EQ(Eval("dialog_sys:can_add_reinforcements(), dialog_sys:can_remove_reinforcements()"), "false false");

  // A move from country 0 (7 troops): up while more than one would stay, down while it carries troops.
  Human().SetTurnState(TURNSTATE_MOVE);
  CGame_DecisionMove* move = Human().BeginMove();
  ASSERT_NE(move, nullptr);
  move->SetFromCountry({0, 0});
  EXPECT_EQ(Eval("dialog_sys:can_add_reinforcements(), dialog_sys:can_remove_reinforcements()"), "true false");
  EXPECT_EQ(Eval("dialog_sys:is_manoeuvre_select(), dialog_sys:X360_is_manoeuvre_start()"), "true false");
  EXPECT_EQ(Eval("dialog_sys:get_country_to_move_from(), dialog_sys:get_is_country_to_move_from_selected()"),
            "COUNTRY_0_0 true");
  EXPECT_EQ(Eval("dialog_sys:X360_get_source_country_name(), dialog_sys:X360_get_source_country_troops()"), "COUNTRY_0_0 7");
  move->SetTroops(6);
  EXPECT_EQ(Eval("dialog_sys:can_add_reinforcements(), dialog_sys:can_remove_reinforcements()"), "false true");
  // A remote player's turn leaves the selector free.
  game->SetCurrentPlayer(game->GetPlayers()[1]);
  EXPECT_EQ(Eval("dialog_sys:can_add_reinforcements(), dialog_sys:can_remove_reinforcements()"), "true true");
  EXPECT_EQ(Eval("dialog_sys:X360_get_source_country_name(), dialog_sys:get_country_to_move_from()"), "NO COUNTRY ");
}

// The move dialog may move every troop of the move's source but one: the player hands that limit
// to the HUD as it opens the dialog, so "Move all" moves them all (the HUD's limit was 0 before,
// and the move dialogs moved a single troop).
TEST_F(FlowRows, TheMoveDialogMayMoveEveryTroopOfTheSourceButOne)
{
  StartSeededGame();
  Human().SetTurnState(TURNSTATE_MOVE);
  CGame_DecisionMove* move = Human().BeginMove();
  ASSERT_NE(move, nullptr);
  move->SetFromCountry({0, 0});
  move->SetToCountry({0, 3});
  Human().ShowMoveDialog();
  ASSERT_FALSE(menus.opened.empty());
  EXPECT_EQ(menus.opened.back(), "move_dialog");
  EXPECT_EQ(Eval("dialog_sys:get_max()"), "5");
  EXPECT_EQ(Run("dialog_sys:yes_button(dialog_sys:get_max())"), "");
  EXPECT_EQ(game->GetBoard().GetTroopsAtRef({0, 3}), 6) << "the five troops moved";
}

// The objectives button opens the claim dialog of the first local human, and locks the board
// under it; while the camera flies to a country it waits (the row called an empty base before).
TEST_F(FlowRows, TheObjectivesButtonOpensTheClaimDialogOverALockedBoard)
{
  StartSeededGame();
  board.cameraState = 3; // zooming to a country
  ASSERT_EQ(Run("dialog_sys:objective_button()"), "");
  EXPECT_TRUE(menus.opened.empty());
  board.cameraState = 1;
  ASSERT_EQ(Run("dialog_sys:objective_button()"), "");
  ASSERT_FALSE(menus.opened.empty());
  EXPECT_EQ(menus.opened.back(), "current_objective_dialog");
  EXPECT_TRUE(view.inputLocked);
}

TEST_F(FlowRows, AttackSourceIsTheDragStartAndStepsFollowTheSelection)
{
  StartSeededGame();
  board.dragSource = {0, 1};
  EXPECT_EQ(Eval("dialog_sys:X360_get_source_country_name(), dialog_sys:X360_is_source_country_capital()"),
            "COUNTRY_0_1 true");
  EXPECT_EQ(Eval("dialog_sys:X360_is_attack_start(), dialog_sys:X360_is_attack_select()"), "true false");
  ASSERT_TRUE(Human().SelectOwnCountry(0, 0));
  EXPECT_EQ(Eval("dialog_sys:X360_is_attack_start(), dialog_sys:X360_is_attack_select()"), "false true");
  board.targetConfirmed = true;
  board.cameraSettled = false;
  EXPECT_EQ(Eval("dialog_sys:chosen_attackable(), dialog_sys:camera_not_zooming(), dialog_sys:get_arrow_dragged()"),
            "true false false");
}

TEST_F(FlowRows, ControllerTroopRowsTakeTheirCountInEveryState)
{
  // Between games, and in a state where the adjust test fails, the count is still taken.
  EXPECT_EQ(Run("dialog_sys:X360_add_reinforcements(2) dialog_sys:X360_remove_reinforcements(2)"), "");
  StartSeededGame();
  Human().SetTurnState(TURNSTATE_REINFORCE);
  Human().SetReinforcements(3);
  board.selected = {0, 1};  // the other player's country
  EXPECT_EQ(Run("dialog_sys:X360_add_reinforcements(2)"), "");
  EXPECT_TRUE(board.troopSteps.empty());
  board.selected = {0, 0};
  EXPECT_EQ(Run("dialog_sys:X360_add_reinforcements(-2) dialog_sys:X360_remove_reinforcements() "
                "dialog_sys:X360_add_reinforcements()"),
            "");
  EXPECT_EQ(board.troopSteps, (std::vector<int>{2, -1, 1}));
  EXPECT_EQ(board.actions, 4);
  // A frozen country cannot be changed.
  game->GetBoard().FreezeCountry({0, 0}, 1);
  EXPECT_EQ(Run("dialog_sys:X360_add_reinforcements(5)"), "");
  EXPECT_EQ(board.troopSteps.size(), 3u);
}

TEST_F(FlowRows, CancelButtonLightsForTheAttackersOwnTarget)
{
  StartSeededGame();
  CGame_DecisionAttack& attack = StartAttack(2);
  const struct {
    int state;
    const char* expected;
  } cases[] = {
      {TURNSTATE_ATTACK_SELECT_ATTACKERS, "true"},
      {TURNSTATE_ATTACK_WAITING_FOR_DEFENDER, "true"},
      {TURNSTATE_ATTACK, "false"},
  };
  for (const auto& c : cases) {
    Human().SetTurnState(c.state);
    EXPECT_EQ(Eval("dialog_sys:get_cancel_button_highlighted()"), c.expected) << GetTurnStateName(c.state);
  }
  Human().SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
  attack.SetSecondCountry({});
  EXPECT_EQ(Eval("dialog_sys:get_cancel_button_highlighted()"), "false");
}

TEST_F(FlowRows, VoiceRowsReadAndSetTheNetworkPlayersVoice)
{
  // Offline: the state rows push nothing, push-to-talk reads as not pressed.
  StartSeededGame();
  EXPECT_EQ(Eval("select('#', dialog_sys:ingame_is_player_muted(1)), dialog_sys:ingame_isPTTPressed(1)"), "0 false");
  EXPECT_EQ(Run("dialog_sys:ingame_mute_player(2, true)"), "");
  EXPECT_EQ(app.voice[1].voiceMuted, 0u);

  HostingNetwork network;
  game.reset();
  seats.clear();
  StartGame(&network);
  game->Reset();  // the game learns it is networked
  game->SetCurrentPlayer(game->GetPlayers()[0]);
  app.voice[1].voiceMode = 1;
  Expect({{"dialog_sys:ingame_isHuman(2), dialog_sys:ingame_isLocalHuman(2), dialog_sys:ingame_isLocalHuman(9)",
           "true false false"},
          {"dialog_sys:ingame_is_player_muted(2), dialog_sys:ingame_isTalking(2)", "false true"},
          {"dialog_sys:ingame_is_player_muted(7)", "false"}});
  ASSERT_EQ(Run("dialog_sys:ingame_mute_player(2, true)"), "");
  EXPECT_EQ(app.voice[1].voiceMuted, 1u);
  EXPECT_EQ(Eval("dialog_sys:ingame_is_player_muted(2)"), "true");
  // The local human with push-to-talk: muting switches its voice off; talking is the key.
  app.wantsPushToTalk = true;
  app.voice[0].voiceMode = 2;
  ASSERT_EQ(Run("dialog_sys:ingame_mute_player(1, true)"), "");
  EXPECT_EQ(app.voice[0].voiceMode, 0);
  EXPECT_EQ(Eval("dialog_sys:ingame_is_player_muted(1), dialog_sys:ingame_isPTTPressed(1)"), "true true");
  ASSERT_EQ(Run("dialog_sys:ingame_pushedintotalking(1, true)"), "");
  EXPECT_EQ(Eval("dialog_sys:ingame_isPTTPressed(1), dialog_sys:ingame_isPTTPressed(2)"), "false false");
  app.voice[1].humanVoiceMode = 2;
  EXPECT_EQ(Eval("dialog_sys:ingame_isPTT(2), dialog_sys:ingame_isPTT(1)"), "true false");
}

TEST_F(FlowRows, DebugRowsCheckEveryIndexTheyAreGiven)
{
  StartSeededGame();
  ActivatePanelObjectives();
  // Outside the objectives or the player list nothing is claimed.
  ASSERT_EQ(Run("dialog_sys:cheat_give_objective(8) dialog_sys:cheat_give_objective(-1) "
                "dialog_sys:cheat_give_objective(0, 2) dialog_sys:cheat_earn_obj_by_index(99)"),
            "");
  for (int i = 0; i < 8; ++i) EXPECT_EQ(game->GetObjectiveList().GetActive(i).GetAchievedBy(), -1);
  // Position 3 carries reward 0, an airfield: the player places it at once.
  view.inputLocked = true;
  ASSERT_EQ(Run("dialog_sys:cheat_give_objective(3, 1)"), "");
  EXPECT_EQ(game->GetObjectiveList().GetActive(3).GetAchievedBy(), 1);
  EXPECT_TRUE(game->GetPlayers()[1]->HasReward(0));
  EXPECT_EQ(game->GetPlayers()[1]->GetTurnState(), TURNSTATE_PLACE_AIRFIELD);
  EXPECT_FALSE(view.inputLocked);

  ASSERT_EQ(Run("dialog_sys:cheat_give_bonus_dice(9) dialog_sys:cheat_give_bonus_dice(2)"), "");
  EXPECT_FALSE(Human().HasReward(5));
  EXPECT_TRUE(game->GetPlayers()[1]->HasReward(5) && game->GetPlayers()[1]->HasReward(6));
  ASSERT_EQ(Run("dialog_sys:cheat_give_bonus_dice()"), "");
  EXPECT_TRUE(Human().HasReward(6));
}

TEST_F(FlowRows, DealtCardsStopAtTheDrawPile)
{
  StartSeededGame();
  XK::Test::TempDir dir;
  const std::string cards = "[REINVENTED]\n[CARD]\n0, 0\nN\n1\n[CARD]\n0, 1\nN\n2\n";
  ASSERT_EQ(game->GetDeck().Load(dir.Write("cards.txt", cards).string().c_str()), 0);
  game->GetDeck().Refill();
  ASSERT_EQ(Run("dialog_sys:cheat_give_stars(50)"), "");
  EXPECT_EQ(Human().GetHandSize(), 2);
  EXPECT_EQ(Eval("dialog_sys:get_num_single_stars(), dialog_sys:get_num_double_stars()"), "1 1");
}

} // namespace
