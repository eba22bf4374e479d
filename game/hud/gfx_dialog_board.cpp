// The HUD's queries of the board: continents and the players' holdings, the current and
// selected country with its hostile neighbours, troop-label positions, the opening city sweep.
// "The current country" is the selected country, else the last selected one (none between
// games). A continent id outside the board answers the row's default.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/players/local_human_player.h"
#include "game/rules/decision.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

namespace {
// The opening sweep counts this many city and barracks countries at most.
constexpr int kCitiesToPlace = 15;
// How far a troop-number panel moves left when the number under it is covered.
constexpr int kObscuredShift = 100;

// The countries the player owns with more than one troop: does any border (over an open link)
// a country of another owner (attack) or of the same owner (move)?
bool HasReachableCountry(const CBoard& board, int player, bool enemy)
{
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& country : continent.GetCountries()) {
      if (country.GetOwner() != player || country.GetTroops() <= 1) continue;
      for (int k = 0; k < country.GetNumLinks(false); ++k) {
        const CCountry* linked = board.FindCountry(country.GetLink(k, false));
        if (linked && (linked->GetOwner() != player) == enemy) return true;
      }
    }
  return false;
}
} // namespace

const CCountry* CGFX_Dialog::CurrentCountry() const
{
  if (!m_game) return nullptr;
  CCountryRef ref = Board().GetSelectedCountry();
  if (!ref.IsValid()) ref = Board().GetLastSelectedCountry();
  return m_game->GetBoard().FindCountry(ref);
}

const CCountry* CGFX_Dialog::SelectedCountry() const
{
  return m_game ? m_game->GetBoard().FindCountry(Board().GetSelectedCountry()) : nullptr;
}

const CContinent* CGFX_Dialog::ContinentById(int id) const
{
  if (!m_game || id < 1 || id > m_game->GetBoard().GetNumContinents()) return nullptr;
  return &m_game->GetBoard().GetContinent(id - 1);
}

// --- continents and holdings

int CGFX_Dialog::get_number_of_continents(IStack& stream) { return HudRow::PushInt(stream, Board().GetContinentCount()); }

int CGFX_Dialog::get_continent_name_by_id(IStack& stream)
{
  const CContinent* continent = ContinentById(HudRow::PopInt(stream));
  if (!continent) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushUpperName(stream, continent->GetNameId());
}

int CGFX_Dialog::get_bonus_for_continent(IStack& stream)
{
  const CContinent* continent = ContinentById(HudRow::PopInt(stream));
  return HudRow::PushInt(stream, continent ? continent->GetBonus() : 0);
}

int CGFX_Dialog::is_continent_owned_by_player(IStack& stream)
{
  const CContinent* continent = ContinentById(HudRow::PopInt(stream));
  const int player = HudRow::PopInt(stream) - 1;
  return HudRow::PushFlag(stream, continent && continent->IsHeldBy(player));
}

int CGFX_Dialog::get_number_of_continents_owned_by_player(IStack& stream)
{
  const int player = HudRow::PopInt(stream) - 1;
  int held = 0;
  if (m_game) {
    const CBoard& board = m_game->GetBoard();
    const int count = std::min(Board().GetContinentCount(), board.GetNumContinents());
    for (int i = 0; i < count; ++i)
      if (board.GetContinent(i).IsHeldBy(player)) ++held;
  }
  return HudRow::PushInt(stream, held);
}

int CGFX_Dialog::BoardCount(IStack& stream, int (CBoard::*count)() const) const
{
  return HudRow::PushInt(stream, m_game ? (m_game->GetBoard().*count)() : 0);
}

int CGFX_Dialog::get_max_num_countries(IStack& s) { return BoardCount(s, &CBoard::CountCountries); }
int CGFX_Dialog::get_max_num_cities(IStack& s) { return BoardCount(s, &CBoard::CountCities); }
int CGFX_Dialog::get_max_num_capitals(IStack& s) { return BoardCount(s, &CBoard::CountCapitals); }

int CGFX_Dialog::PlayerSummaryValue(IStack& stream, int CPlayerSummary::*value) const
{
  const int player = HudRow::PopInt(stream) - 1;
  return HudRow::PushInt(stream, m_game ? m_game->GetBoard().GetPlayerSummary(player).*value : 0);
}

int CGFX_Dialog::get_num_territories_owned_by_player(IStack& s) { return PlayerSummaryValue(s, &CPlayerSummary::countries); }
int CGFX_Dialog::get_num_cities_owned_by_player(IStack& s) { return PlayerSummaryValue(s, &CPlayerSummary::cities); }
int CGFX_Dialog::get_num_capitals_owned_by_player(IStack& s) { return PlayerSummaryValue(s, &CPlayerSummary::capitals); }

int CGFX_Dialog::no_more_countries_to_attack(IStack& stream)
{
  const int player = HudRow::PopInt(stream) - 1;
  return HudRow::PushFlag(stream, !m_game || !HasReachableCountry(m_game->GetBoard(), player, true));
}

int CGFX_Dialog::no_more_countries_to_move(IStack& stream)
{
  const int player = HudRow::PopInt(stream) - 1;
  return HudRow::PushFlag(stream, !m_game || !HasReachableCountry(m_game->GetBoard(), player, false));
}

// --- the current and selected country

int CGFX_Dialog::get_country_id(IStack& stream)
{
  const CCountry* selected = SelectedCountry();
  stream.PushS32(selected ? selected->GetContinentIndex() : -1).PushS32(selected ? selected->GetIndex() : -1);
  return 2;
}

int CGFX_Dialog::CurrentCountryName(IStack& stream, const char* none) const
{
  const CCountry* country = CurrentCountry();
  if (!country) {
    stream.PushCString(none);
    return 1;
  }
  return HudRow::PushLocalised(stream, country->GetNameId(), false);
}

int CGFX_Dialog::get_current_country_name(IStack& s) { return CurrentCountryName(s, ""); }
int CGFX_Dialog::get_name_country_where_last_city_placed(IStack& s) { return CurrentCountryName(s, "NO COUNTRY"); }

int CGFX_Dialog::get_current_country_faction(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushInt(stream, country ? country->GetOwner() + 1 : 1);
}

int CGFX_Dialog::get_current_country_num_troops(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushInt(stream, country ? country->GetTroops() : 1);
}

int CGFX_Dialog::get_current_country_num_temp_troops(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushInt(stream, country ? country->GetTroops() + country->GetTemporaryTroops() : 1);
}

int CGFX_Dialog::get_current_country_city(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushFlag(stream, country && country->IsCity());
}

int CGFX_Dialog::get_current_country_cap(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushFlag(stream, country && country->IsCapital());
}

int CGFX_Dialog::get_current_country_airstrip(IStack& stream)
{
  const CCountry* country = CurrentCountry();
  return HudRow::PushFlag(stream, country && country->HasAirfield());
}

// Without a selected country the HUD's grey.
int CGFX_Dialog::get_current_country_colour(IStack& stream)
{
  const CCountry* country = SelectedCountry();
  PushColour(stream, country ? country->GetOwner() : -1);
  return 3;
}

int CGFX_Dialog::get_current_country_lump(IStack&) { return 0; }

// --- hostile neighbours of the selected country

const CCountry* CGFX_Dialog::PopHostileNeighbour(IStack& stream) const
{
  const int n = HudRow::PopInt(stream);
  const CCountry* selected = SelectedCountry();
  return selected ? HudRow::HostileNeighbour(m_game->GetBoard(), *selected, n) : nullptr;
}

int CGFX_Dialog::get_bordering_hostile_country_troop_num(IStack& stream)
{
  const CCountry* neighbour = PopHostileNeighbour(stream);
  return HudRow::PushInt(stream, neighbour ? neighbour->GetTroops() : 0);
}

int CGFX_Dialog::get_bordering_hostile_country_name(IStack& stream)
{
  const CCountry* neighbour = PopHostileNeighbour(stream);
  if (!neighbour) {
    stream.PushCString("");
    return 1;
  }
  return HudRow::PushLocalised(stream, neighbour->GetNameId(), false);
}

int CGFX_Dialog::get_bordering_hostile_country_cap(IStack& stream)
{
  const CCountry* neighbour = PopHostileNeighbour(stream);
  return HudRow::PushFlag(stream, neighbour && neighbour->IsCapital());
}

int CGFX_Dialog::get_bordering_hostile_country_city(IStack& stream)
{
  const CCountry* neighbour = PopHostileNeighbour(stream);
  return HudRow::PushFlag(stream, neighbour && neighbour->IsCity());
}

int CGFX_Dialog::get_bordering_hostile_country_colour(IStack& stream)
{
  const CCountry* neighbour = PopHostileNeighbour(stream);
  if (!neighbour) {
    stream.PushS32(0).PushS32(0).PushS32(0);
    return 3;
  }
  PushColour(stream, neighbour->GetOwner());
  return 3;
}

// --- troop labels on the screen

int CGFX_Dialog::LabelPosition(IStack& stream, EHudLabel label) const
{
  float x = 0.0f, y = 0.0f;
  Board().GetLabelPixels(label, &x, &y);
  const HudPoint point = Board().ToHudPoint(x, y);
  stream.PushS32(point.x).PushS32(point.y);
  return 2;
}

int CGFX_Dialog::get_cont_pos(IStack& s) { return LabelPosition(s, EHudLabel::Selected); }
int CGFX_Dialog::get_attacker_pos(IStack& s) { return LabelPosition(s, EHudLabel::Attacker); }
int CGFX_Dialog::get_source_cont_pos(IStack& s) { return LabelPosition(s, EHudLabel::Source); }

// The troop number the board shows on the selected country differs from its troops (a
// placement or a move being edited), so the HUD moves its panel aside: always for a player who
// is not a local human; in REINFORCE when the selected country is the player's and holds more
// than at the turn start; never in the move states; otherwise while a move carries troops.
bool CGFX_Dialog::IsTroopNumberObscured() const
{
  const CInGamePlayer* player = CurrentPlayer();
  const CLocalHumanPlayer* human = CurrentLocalHuman();
  if (!player || !HudRow::IsLocalHuman(human)) return true;
  const int state = human->GetTurnState();
  if (state == TURNSTATE_REINFORCE) {
    const CCountry* selected = SelectedCountry();
    return selected && selected->GetOwner() == human->GetIndex() && selected->GetTroops() > selected->GetTroopsAtTurnStart();
  }
  if (HudRow::IsMoveState(state)) return false;
  const CGame_DecisionMove* move = human->GetPendingMove();
  return move && move->GetTroops() > 0;
}

// Arguments a, y1, x1, y2 (a unused). The label is moved left once when its number is covered:
// the covering test does not depend on the position, so moving it again would never end.
int CGFX_Dialog::is_selected_country_num_obscured(IStack& stream)
{
  int32_t values[4] = {};
  for (int32_t& value : values) value = HudRow::PopInt(stream);
  const int y1 = values[1], x1 = values[2], y2 = values[3];
  if (!SelectedCountry()) return HudRow::PushFlag(stream, false);
  float px = 0.0f, py = 0.0f;
  Board().GetLabelPixels(EHudLabel::Selected, &px, &py);
  HudPoint point = Board().ToHudPoint(px, py);
  if (IsTroopNumberObscured()) point.x -= kObscuredShift;
  return HudRow::PushFlag(stream, point.x < x1 && y1 < point.y && point.y < y2);
}

// --- the opening city sweep

int CGFX_Dialog::get_doing_cities_anim(IStack& stream) { return HudRow::PushFlag(stream, !Board().IsOpeningSweepDone()); }

int CGFX_Dialog::get_city_animation_complete(IStack& stream)
{
  return HudRow::PushFlag(stream, m_game && Board().IsOpeningSweepDone());
}

int CGFX_Dialog::get_number_of_cities_placed(IStack& stream) { return HudRow::PushInt(stream, m_game ? Board().GetSweepCount() : 0); }

int CGFX_Dialog::get_number_of_cities_left_to_place(IStack& stream)
{
  return HudRow::PushInt(stream, kCitiesToPlace - (m_game ? Board().GetSweepCount() : 0));
}
