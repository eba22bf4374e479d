// The HUD object's row table, its own fields and the helpers its rows share.
#include "game/hud/gfx_dialog.h"

#include "game/app/script_type_names.h"
#include "game/board/gfx.h"
#include "game/players/local_human_player.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

const char* const CGFX_Dialog::kLuaTypeName = ScriptTypeName::kDialog;

const XK::LuaMethodRow<CGFX_Dialog> CGFX_Dialog::kLuaMethods[] = {
    {"get_body", &CGFX_Dialog::get_body},
    {"get_max", &CGFX_Dialog::get_max},
    {"get_max_attackers", &CGFX_Dialog::get_max_attackers},
    {"get_max_defenders", &CGFX_Dialog::get_max_defenders},
    {"is_repeat_attack", &CGFX_Dialog::is_repeat_attack},
    {"set_dialog_count", &CGFX_Dialog::set_dialog_count},
    {"next_button", &CGFX_Dialog::next_button},
    {"next", &CGFX_Dialog::next_button},
    {"next_local", &CGFX_Dialog::next_local},
    {"yes_button", &CGFX_Dialog::yes_button},
    {"no_button", &CGFX_Dialog::no_button},
    {"cancel", &CGFX_Dialog::cancel},
    {"cancel_attack", &CGFX_Dialog::cancel},
    {"cancel_button", &CGFX_Dialog::cancel_button},
    {"trade_stars", &CGFX_Dialog::trade_stars},
    {"select_set", &CGFX_Dialog::select_set},
    {"select_objective", &CGFX_Dialog::select_objective},
    {"select_objective_by_index", &CGFX_Dialog::select_objective_by_index},
    {"continue_button", &CGFX_Dialog::continue_button},
    {"finish_declaring_attackers", &CGFX_Dialog::finish_declaring_attackers},
    {"set_attack_all", &CGFX_Dialog::set_attack_all},
    {"start_dice_animation", &CGFX_Dialog::start_dice_animation},
    {"set_time_of_last_action", &CGFX_Dialog::set_time_of_last_action},
    {"finish_battle", &CGFX_Dialog::finish_battle},
    {"X360_finish_battle", &CGFX_Dialog::finish_battle},
    {"finish_attack", &CGFX_Dialog::finish_attack},
    {"X360_finish_attack", &CGFX_Dialog::finish_attack},
    {"set_rolling_all_the_time", &CGFX_Dialog::set_rolling_all_the_time},
    {"set_fast_attack", &CGFX_Dialog::set_fast_attack},
    {"set_fast_attack_with_bar", &CGFX_Dialog::set_fast_attack_with_bar},
    {"get_game_state", &CGFX_Dialog::get_game_state},
    {"get_turn_state", &CGFX_Dialog::get_turn_state},
    {"get_all_turn_state", &CGFX_Dialog::get_all_turn_state},
    {"get_human_current_phase", &CGFX_Dialog::get_human_current_phase},
    {"is_game_classic", &CGFX_Dialog::is_game_classic},
    {"is_game_world_conquest", &CGFX_Dialog::is_game_world_conquest},
    {"is_game_career", &CGFX_Dialog::is_game_career},
    {"get_num_players", &CGFX_Dialog::get_num_players},
    {"get_num_local_human_players", &CGFX_Dialog::get_num_local_human_players},
    {"get_current_player_id", &CGFX_Dialog::get_current_player_id},
    {"get_first_player_id", &CGFX_Dialog::get_first_player_id},
    {"get_local_human_player_id", &CGFX_Dialog::get_local_human_player_id},
    {"get_local_human_player_turn", &CGFX_Dialog::get_local_human_player_turn},
    {"get_local_player_turn", &CGFX_Dialog::get_local_player_turn},
    {"get_human_player_turn", &CGFX_Dialog::get_human_player_turn},
    {"is_current_player_not_local_human", &CGFX_Dialog::is_current_player_not_local_human},
    {"get_player_name_by_id", &CGFX_Dialog::get_player_name_by_id},
    {"get_current_player_name", &CGFX_Dialog::get_current_player_name},
    {"get_player_faction_by_id", &CGFX_Dialog::get_player_faction_by_id},
    {"get_current_player_faction", &CGFX_Dialog::get_current_player_faction},
    {"get_player_colour_by_id", &CGFX_Dialog::get_player_colour_by_id},
    {"get_current_player_colour", &CGFX_Dialog::get_current_player_colour},
    {"get_num_player_troops_by_id", &CGFX_Dialog::get_num_player_troops_by_id},
    {"get_num_player_reinforcements_by_id", &CGFX_Dialog::get_num_player_reinforcements_by_id},
    {"get_current_player_num_reinforcements", &CGFX_Dialog::get_current_player_num_reinforcements},
    {"get_human_num_reinforcements", &CGFX_Dialog::get_human_num_reinforcements},
    {"get_num_player_stars_by_id", &CGFX_Dialog::get_num_player_stars_by_id},
    {"get_current_player_num_stars", &CGFX_Dialog::get_current_player_num_stars},
    {"get_human_num_stars", &CGFX_Dialog::get_human_num_stars},
    {"get_capital_placed_by_id", &CGFX_Dialog::get_capital_placed_by_id},
    {"has_everyone_placed_capitals", &CGFX_Dialog::has_everyone_placed_capitals},
    {"get_player_rank_order_position_by_index", &CGFX_Dialog::get_player_rank_order_position_by_index},
    {"get_player_win_order_by_index", &CGFX_Dialog::get_player_win_order_by_index},
    {"get_player_turn_order_position_by_index", &CGFX_Dialog::get_player_turn_order_position_by_index},
    {"get_attacker_faction", &CGFX_Dialog::get_attacker_faction},
    {"get_defender_faction", &CGFX_Dialog::get_defender_faction},
    {"get_attacker_num_stars", &CGFX_Dialog::get_attacker_num_stars},
    {"get_defender_num_stars", &CGFX_Dialog::get_defender_num_stars},
    {"get_attacking_country_city", &CGFX_Dialog::get_attacking_country_city},
    {"get_attacking_country_cap", &CGFX_Dialog::get_attacking_country_cap},
    {"get_defending_country_city", &CGFX_Dialog::get_defending_country_city},
    {"get_defending_country_cap", &CGFX_Dialog::get_defending_country_cap},
    {"get_attacking_country_colour", &CGFX_Dialog::get_attacking_country_colour},
    {"get_defending_country_colour", &CGFX_Dialog::get_defending_country_colour},
    {"get_num_attacking_troops", &CGFX_Dialog::get_num_attacking_troops},
    {"get_num_defending_troops", &CGFX_Dialog::get_num_defending_troops},
    {"get_attack_successful", &CGFX_Dialog::get_attack_successful},
    {"have_we_dice_results", &CGFX_Dialog::have_we_dice_results},
    {"get_attacking_dice_sorted", &CGFX_Dialog::get_attacking_dice_sorted},
    {"get_defending_dice_sorted", &CGFX_Dialog::get_defending_dice_sorted},
    {"get_chance_attack_victory", &CGFX_Dialog::get_chance_attack_victory},
    {"get_text_attack_victory", &CGFX_Dialog::get_text_attack_victory},
    {"get_rolling_all_the_time", &CGFX_Dialog::get_rolling_all_the_time},
    {"get_set_bonus", &CGFX_Dialog::get_set_bonus},
    {"get_set_bonus_next_trade", &CGFX_Dialog::get_set_bonus_next_trade},
    {"get_num_cards", &CGFX_Dialog::get_num_cards},
    {"get_hud_button_to_show", &CGFX_Dialog::get_hud_button_to_show},
    {"get_troop_min", &CGFX_Dialog::get_troop_min},
    {"get_troop_range", &CGFX_Dialog::get_troop_range},
    {"get_point_in_convexpolygon", &CGFX_Dialog::get_point_in_convexpolygon},
    {"flash_country", &CGFX_Dialog::flash_country},
    {"flash_country_by_id", &CGFX_Dialog::flash_country_by_id},
    {"flash_continent", &CGFX_Dialog::flash_continent},
    {"flash_continent_objective", &CGFX_Dialog::flash_continent_objective},
    {"de_flash", &CGFX_Dialog::de_flash},
    {"grey_out_all_countries", &CGFX_Dialog::grey_out_all_countries},
    {"grey_out_countries_not_owned_by_player", &CGFX_Dialog::grey_out_countries_not_owned_by_player},
    {"flash_all_countries_with_capitals_owned_by_player", &CGFX_Dialog::flash_all_countries_with_capitals_owned_by_player},
    {"flash_all_countries_with_cities_owned_by_player", &CGFX_Dialog::flash_all_countries_with_cities_owned_by_player},
    {"flash_all_countries_with_capitals", &CGFX_Dialog::flash_all_countries_with_capitals},
    {"flash_all_countries_with_cities", &CGFX_Dialog::flash_all_countries_with_cities},
    {"flash_all_countries_with_crypts", &CGFX_Dialog::flash_all_countries_with_crypts},
    {"flash_all_countries_with_barracks", &CGFX_Dialog::flash_all_countries_with_barracks},
    {"flash_all_countries_with_mines", &CGFX_Dialog::flash_all_countries_with_mines},
    {"flash_all_countries_with_energy", &CGFX_Dialog::flash_all_countries_with_energy},
    {"flash_all_countries_with_solar", &CGFX_Dialog::flash_all_countries_with_solar},
    {"flash_all_countries_with_dam", &CGFX_Dialog::flash_all_countries_with_dam},
    {"flash_all_countries_with_temple", &CGFX_Dialog::flash_all_countries_with_temple},
    {"flash_all_countries_with_volc", &CGFX_Dialog::flash_all_countries_with_volc},
    {nullptr, nullptr},
};

CGFX_Dialog::CGFX_Dialog() : m_gfxBoard(std::make_unique<CGfxHudBoard>(nullptr)) {}

CGFX_Dialog::~CGFX_Dialog() = default;

void CGFX_Dialog::SetGfx(CGFX* gfx)
{
  if (gfx == m_gfx) return;
  m_gfx = gfx;
  m_gfxBoard = std::make_unique<CGfxHudBoard>(gfx);
}

void CGFX_Dialog::SetBody(const char* name)
{
  m_hasBody = name != nullptr;
  m_body = name ? name : "";
}

void CGFX_Dialog::SetAttackDialog(int maxAttackers, int maxDefenders, bool repeat)
{
  m_maxAttackers = maxAttackers;
  m_maxDefenders = maxDefenders;
  m_repeatAttack = repeat;
}

// --- helpers

CInGamePlayer* CGFX_Dialog::CurrentPlayer() const { return m_game ? m_game->GetCurrentPlayer() : nullptr; }

CLocalHumanPlayer* CGFX_Dialog::CurrentLocalHuman() const { return dynamic_cast<CLocalHumanPlayer*>(CurrentPlayer()); }

CInGamePlayer* CGFX_Dialog::PlayerById(int id) const
{
  if (!m_game || id < 1) return nullptr;
  const auto& players = m_game->GetPlayers();
  return static_cast<size_t>(id - 1) < players.size() ? players[static_cast<size_t>(id - 1)] : nullptr;
}

CInGamePlayer* CGFX_Dialog::FirstLocalHuman() const
{
  if (!m_game) return nullptr;
  for (CInGamePlayer* player : m_game->GetPlayers())
    if (player && player->GetPlayerType() == PLAYERTYPE_LOCAL_HUMAN) return player;
  return nullptr;
}

IHudBoard& CGFX_Dialog::Board() const { return m_boardOverride ? *m_boardOverride : *m_gfxBoard; }

void CGFX_Dialog::PlayEffect(int effect) const
{
  if (m_game) m_game->GetServices().sound->PlayEffect(effect);
}

void CGFX_Dialog::LockBoardInput(bool locked) const
{
  if (m_game) m_game->GetBoardViewService().SetBoardInputLocked(locked);
}

void CGFX_Dialog::PushColour(IStack& stream, int playerIndex) const
{
  int red = 170, green = 170, blue = 170;
  if (playerIndex >= 0 && m_gfx) m_gfx->GetFactionThirdColourBytes(playerIndex, &red, &green, &blue);
  stream.PushS32(red).PushS32(green).PushS32(blue);
}

// --- fields

int CGFX_Dialog::get_body(IStack& stream)
{
  if (m_hasBody)
    stream.PushCString(m_body.c_str());
  else
    stream.PushNil();
  return 1;
}

int CGFX_Dialog::get_max(IStack& stream)
{
  stream.PushS32(m_moveMax);
  return 1;
}

int CGFX_Dialog::get_max_attackers(IStack& stream)
{
  stream.PushS32(m_maxAttackers);
  return 1;
}

int CGFX_Dialog::get_max_defenders(IStack& stream)
{
  stream.PushS32(m_maxDefenders);
  return 1;
}

int CGFX_Dialog::is_repeat_attack(IStack& stream)
{
  stream.PushBool(m_repeatAttack);
  return 1;
}

int CGFX_Dialog::set_dialog_count(IStack& stream)
{
  int32_t count = 0;
  stream.PopS32(count);
  m_dialogCount = count;
  return 0;
}
