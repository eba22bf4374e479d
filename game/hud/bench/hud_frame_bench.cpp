// The HUD's cost per frame: every row the HUD scripts poll each frame, called from Lua through
// "dialog_sys", at a World Conquest mid-game (four players, 42 countries in six continents,
// eight active objectives, four cards in hand, the local human attacking). The goal is 0.5 ms a
// frame. The board view is the graphics root's without a root: its queries answer at once.
#include "game/script/script_publish.h"
#include "game/hud/gfx_dialog.h"
#include "game/players/player_factory.h"
#include "game/rules/decision.h"
#include "game/rules/dice_record.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/objective.h"

#include "engine/script/lua_host.h"
#include "engine/script/script_lock.h"

#include "testsupport/lua_chunks.h"
#include "testsupport/temp_dir.h"

#include <benchmark/benchmark.h>

#include <lua5.1/lua.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

// The fixture relies on minimum sizes here: the attack it sets up names player 1 as defender and
// country {0, 1} as target, so there must be at least two players and two countries per continent.
// The products matter too, since 6 * 7 gives the 42 countries that BuildBoard numbers from 0 to
// 41.
constexpr int kPlayers = 4;
constexpr int kContinents = 6;
constexpr int kCountriesPerContinent = 7;

// What the HUD's turn panel, players' list, objectives list, claim dialog, Classic cards dialog
// and attack dialog read in one frame (hud.lua's screens refresh every row each frame while they
// are up; every screen is counted as if all were up at once).
const char kFrameChunk[] = R"(
function hud_frame()
  local d = dialog_sys
  local n = 0
  n = n + d:get_game_state() + d:get_turn_state() + d:get_all_turn_state() + d:get_feature_dialog() + d:get_zoom_text()
  n = n + d:get_human_current_phase() + d:get_hud_button_to_show() + d:get_current_player_id()
  n = n + d:get_current_player_faction() + d:get_current_player_num_reinforcements() + d:get_troop_min() + d:get_troop_range()
  local _ = d:is_current_player_not_local_human(), d:is_game_classic(), d:get_human_num_stars(), d:get_body()
  local _ = d:get_current_player_name(), d:get_current_player_colour(), d:get_next_button_highlighted(),
            d:get_cancel_button_highlighted(), d:is_waiting_for_decision(), d:can_add_reinforcements(),
            d:can_remove_reinforcements(), d:camera_not_zooming(), d:get_local_human_player_turn()
  for i = 1, d:get_num_players() do
    local name = d:get_player_name_by_id(i)
    local r, g, b = d:get_player_colour_by_id(i)
    n = n + d:get_num_player_troops_by_id(i) + d:get_num_player_stars_by_id(i) + d:get_num_territories_owned_by_player(i)
    n = n + d:get_num_cities_owned_by_player(i) + d:get_num_player_reinforcements_by_id(i) + r
  end
  for position = 1, d:get_num_objectives() do
    n = n + d:get_reward_by_objective_index(position) + d:get_colour_id_of_objective_by_index(position)
  end
  for k = 1, math.min(3, d:get_num_obj_earned()) do
    local id, reward, major, position = d:get_obj_earned(k)
    n = n + reward
  end
  local hand = { d:list_cards() }
  for k = 1, #hand do
    local name = d:get_card_name(hand[k])
    n = n + d:get_card_type(hand[k])
  end
  if #hand >= 3 then
    local _ = d:is_set_valid(hand[1], hand[2], hand[3])
  end
  for id = 0, 7 do
    local text = d:get_obj_name(id)
    local r, g, b = d:get_colour_of_obj(id)
    n = n + d:get_faction_of_obj(id) + d:get_reward_by_objective_index(id + 1)
  end
  n = n + d:get_num_cards() + d:get_num_single_stars() + d:get_num_double_stars() + d:get_set_bonus()
  local c1, c2, c3 = d:list_cards()
  if d:have_we_dice_results() or true then
    n = n + d:get_num_attacking_troops() + d:get_num_defending_troops() + d:get_attacker_faction() + d:get_defender_faction()
    n = n + d:get_attacking_dice_sorted(1) + d:get_defending_dice_sorted(1) + d:get_max_attackers()
    local a, b = d:get_attacking_country_name(), d:get_defending_country_name()
    local r, g, bl = d:get_attacking_country_colour()
    local _ = d:is_attacker_ai(), d:is_defender_ai(), d:get_attacker_overkilled(), d:can_current_player_attack()
  end
  local x, y = d:get_cont_pos()
  local cx, cy = d:get_country_id()
  return n
end
)";

// Builds the whole game state in its constructor, so none of that work falls inside the timed
// loop. Setup problems are not thrown but left as text in the state member, which the benchmark
// must check before it calls hud_frame. Member order matters as well, because later members point
// into earlier ones.
struct MidGame {
  MidGame()
  {
    session.gameType = GAMETYPE_WORLD_CONQUEST;
    CGameServices services;
    game = std::make_unique<CGameRevised>(services, &session);
    for (int i = 0; i < kPlayers; ++i) {
      auto seat = std::make_unique<CSessionPlayer>();
      seat->type = i == 0 ? PLAYERTYPE_LOCAL_HUMAN : PLAYERTYPE_REMOTE_HUMAN;
      seat->faction = i;
      seat->name = "Commander " + std::to_string(i + 1);
      // The game gets a raw pointer while the seats vector keeps ownership. Moving the unique_ptr
      // on the next line, or growing the vector later, leaves the session player at the same
      // address.
      game->AddSessionPlayer(seat.get(), &factory);
      seats.push_back(std::move(seat));
    }
    BuildBoard();
    ActivateObjectives();
    // Seat 0 was added first and is the only one typed as a local human, so the code takes the
    // first player in the game's list as the human.
    CInGamePlayer* human = game->GetPlayers()[0];
    DealHand(human);
    game->SetCurrentPlayer(human);
    human->SetTurnState(TURNSTATE_ATTACK_SELECT_ATTACKERS);
    auto* attack = new CGame_DecisionAttack(human);
    // These two countries fit the ownership BuildBoard deals out: {0, 0} is n = 0 and goes to
    // player 0, the attacker, while its chain neighbour {0, 1} is n = 1 and goes to player 1, the
    // defender set below.
    attack->SetFirstCountry({0, 0});
    attack->SetSecondCountry({0, 1});
    attack->SetDefender(game->GetPlayers()[1]);
    game->SetCurrentAttack(attack);
    CDiceRecord& dice = attack->EnsureDiceRecord();
    dice.attackerDice[0] = 6;
    dice.attackerDice[1] = 3;
    dice.defenderDice[0] = 4;
    dice.rolled = true;
    dialog.SetGame(game.get());
    dialog.SetAttackDialog(3, 2, false);

    // Held for the rest of the constructor, because publishing the object and running the chunk
    // both use the Lua state. It is released on return, before the benchmark takes its own lock.
    XK::ScriptLock lock;
    SetScriptObject(host.GetStack(), "dialog_sys", &dialog);
    // Running the chunk only defines the global function hud_frame; its polling calls first happen
    // in the benchmark loop.
    const std::string error = XK::Test::RunLua(L, kFrameChunk);
    // An earlier failure, such as the cards not loading, is kept in preference to this one, so the
    // first cause is what gets reported.
    if (!error.empty() && state.empty()) state = "frame chunk: " + error;
  }

  ~MidGame()
  {
    // The body of the destructor runs before any member is destroyed, so the dialog lets go of the
    // game while that game still exists.
    dialog.SetGame(nullptr);
    XK::ScriptLock lock;
    lua_settop(L, 0);
  }

  // Six continents of seven countries in a chain; the first country of each continent leads to
  // the next continent. Owners by turns, 1 to 5 troops, a city in every third country.
  void BuildBoard()
  {
    std::vector<CContinent> continents;
    for (int c = 0; c < kContinents; ++c) {
      std::vector<CCountry> countries(kCountriesPerContinent);
      for (int k = 0; k < kCountriesPerContinent; ++k) {
        std::vector<CCountryRef> links;
        // Each link is entered from both ends: country 3 lists 2 and 4, and each of those lists 3.
        // The ends of the chain, 0 and 6, have one chain neighbour only.
        if (k > 0) links.push_back({c, k - 1});
        if (k + 1 < kCountriesPerContinent) links.push_back({c, k + 1});
        if (k == 0) {
          links.push_back({(c + 1) % kContinents, 0});
          // Adding kContinents before subtracting keeps the remainder from going negative. For c =
          // 0 this gives (0 + 6 - 1) % 6 = 5, which closes the ring between the first and last
          // continents.
          links.push_back({(c + kContinents - 1) % kContinents, 0});
        }
        countries[k].Define(k, c, "COUNTRY_" + std::to_string(c) + "_" + std::to_string(k), links);
      }
      continents.emplace_back().Define(c, "CONTINENT_" + std::to_string(c), std::move(countries));
    }
    CBoard& board = game->GetBoard();
    board.SetContinents(std::move(continents));
    int n = 0;
    for (int c = 0; c < kContinents; ++c)
      for (int k = 0; k < kCountriesPerContinent; ++k, ++n) {
        // n runs on across continents, so owners don't restart at each one. For {1, 0}, n is 7,
        // which gives owner 7 % 4 = 3 and 1 + 7 % 5 = 3 troops. Over 42 countries players 0 and 1
        // hold 11 each, players 2 and 3 hold 10.
        board.AddTroopsAt({c, k}, n % kPlayers, 1 + n % 5);
        if (n % 3 == 0) board.GetCountry(c, k).SetCity(true);
      }
  }

  // Four cards in the human's hand, of a deck of six.
  void DealHand(CInGamePlayer* human)
  {
    // The deck is loaded from a file, so the text is built here and written to the temporary
    // directory first. The last line of each card alternates between 1 and 2; for k = 3 the card
    // reads "0, 3", "N", "2".
    std::string text = "[REINVENTED]\n";
    for (int k = 0; k < 6; ++k)
      text += "[CARD]\n0, " + std::to_string(k) + "\nN\n" + std::to_string(1 + k % 2) + "\n";
    if (game->GetDeck().Load(dir.Write("cards.txt", text).string().c_str()) != 0) {
      // Setup carries on after this with an empty hand; the benchmark sees the message and skips
      // the run.
      state = "cannot load the cards";
      return;
    }
    game->GetDeck().Refill();
    for (int k = 0; k < 4; ++k)
      human->AddCard(game->GetDeck().TakeCard(k));
  }

  void ActivateObjectives()
  {
    game->GetRewardPool().Init();
    CGameObjectives& list = game->GetObjectiveList();
    const int kinds[8] = {OBJECTIVE_CAPTURE_CONTINENTS, OBJECTIVE_CONTROL_BARRACKS, OBJECTIVE_COLLECT_ORE_DEPOSITS,
                          OBJECTIVE_CAPTURE_SPECIFIC_CONTINENT, OBJECTIVE_CAPTURE_CITIES, OBJECTIVE_CAPTURE_COUNTRIES,
                          OBJECTIVE_CONTROL_CRYPTS, OBJECTIVE_CAPTURE_ENEMY_CAPITALS};
    // A permutation of 0 to 7, so each id is activated once and the frame chunk's loop over ids 0
    // to 7 asks about objectives that were all created here.
    const int ids[8] = {5, 6, 7, 0, 1, 2, 3, 4};
    for (int i = 0; i < 8; ++i) {
      std::unique_ptr<CGame_Objective> objective = CGame_Objective::Create(kinds[i], ids[i], i < 3, 2);
      // Taken before the move, since objective is null afterwards. AddPick needs the same object
      // that the pool has just received.
      CGame_Objective* raw = objective.get();
      list.AddToPool(std::move(objective));
      list.AddPick(raw);
      list.ActivateObjective(ids[i], game->GetRewardPool(), i);
    }
    list.GetActive(4).SetAchievedBy(2);
  }

  XK::Test::TempDir dir;
  // Empty means the setup succeeded; otherwise it holds the first error.
  std::string state;
  CGameSession session;
  CPlayerFactory factory;
  // Declared before game so that it is destroyed after it: the game was given raw pointers to
  // these players, and the address of session above.
  std::vector<std::unique_ptr<CSessionPlayer>> seats;
  std::unique_ptr<CGameRevised> game;
  CGFX_Dialog dialog;
  XK::CLua host;
  // Initialised from host, so it must stay declared after it.
  lua_State* L = host.GetState().GetLuaState();
};

void BM_HudFrameAtWorldConquestMidGame(benchmark::State& state)
{
  MidGame mid;
  if (!mid.state.empty()) {
    state.SkipWithError(mid.state.c_str());
    return;
  }
  // Taken once outside the loop, so the cost of locking is not in the measured time. Being
  // declared after mid, it is released before the fixture's destructor takes the lock again.
  XK::ScriptLock lock;
  for (auto _ : state) {
    lua_getglobal(mid.L, "hud_frame");
    // Asks for exactly one result. A failed call leaves the error message in that place instead.
    // hud_frame adds many results into n, so a polled method that returned nil there would raise a
    // Lua error and end up here.
    if (lua_pcall(mid.L, 0, 1, 0) != 0) {
      state.SkipWithError(lua_tostring(mid.L, -1));
      // SkipWithError does not leave the loop by itself, so the break is needed.
      break;
    }
    benchmark::DoNotOptimize(lua_tonumber(mid.L, -1));
    // Keeps the stack level across iterations; without it each frame would leave one number behind
    // until the Lua stack overran.
    lua_pop(mid.L, 1);
  }
}
// In this unit the 0.5 ms goal reads as 500. The figure is only reported, as nothing here fails
// when it is exceeded.
BENCHMARK(BM_HudFrameAtWorldConquestMidGame)->Unit(benchmark::kMicrosecond);

} // namespace
