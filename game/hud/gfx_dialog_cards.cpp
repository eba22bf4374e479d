// The HUD's queries of cards and trades: hands, the game's card list by 1-based card id, the
// value of the next trade. A card id outside the card list answers the row's default.
#include "game/hud/gfx_dialog.h"

#include "game/hud/gfx_dialog_local.h"
#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

namespace {
// The deck's text for a card without a country.
constexpr const char kWildCardText[] = "WILD_CARD";
// What the cards panel shows for card id 0 (and for an id outside the card list).
constexpr const char kNoCardName[] = "CARD";
} // namespace

// Card ids start at 1 and deck indexes at 0, so id 1 is index 0 and id 0 asks for index -1, which
// must come back as null.
const CCard* CGFX_Dialog::CardById(int id) const { return m_game ? m_game->GetDeck().GetCard(id - 1) : nullptr; }

// The player argument is optional: an empty stack means the current player, otherwise a 1-based
// player number is taken off. Since the argument is consumed, a row must call this once and keep
// the result. Numbers below 1 give null.
const CInGamePlayer* CGFX_Dialog::HandOwner(IStack& stream) const
{
  if (stream.Size() == 0) return CurrentPlayer();
  const int index = HudRow::PopInt(stream);
  return m_game && index >= 1 ? m_game->GetPlayerByIndex(index - 1) : nullptr;
}

int CGFX_Dialog::get_set_bonus(IStack& stream) { return HudRow::PushInt(stream, m_game ? m_game->GetCardSetValue(0) : 0); }

int CGFX_Dialog::get_set_bonus_next_trade(IStack& stream)
{
  return HudRow::PushInt(stream, m_game ? m_game->GetCardSetValue(1) : 0);
}

int CGFX_Dialog::get_num_cards(IStack& stream)
{
  const CInGamePlayer* player = HandOwner(stream);
  return HudRow::PushInt(stream, player ? player->GetHandSize() : 0);
}

int CGFX_Dialog::list_cards(IStack& stream)
{
  const CInGamePlayer* player = HandOwner(stream);
  // No player means no results at all, not a zero.
  if (!player) return 0;
  for (const CCard* card : player->GetHand()) stream.PushS32(card->GetIndex() + 1);
  // The result count varies with the hand and has to equal the number of ids pushed above.
  return player->GetHandSize();
}

int CGFX_Dialog::get_num_of_cards(IStack& stream)
{
  // The argument is matched against each player's board id, not the position in the player list,
  // so the list is searched. Empty entries are skipped and no match answers 0.
  const int boardId = HudRow::PopInt(stream) - 1;
  if (m_game)
    for (const CInGamePlayer* player : m_game->GetPlayers())
      if (player && player->GetBoardId() == boardId) return HudRow::PushInt(stream, player->GetHandSize());
  return HudRow::PushInt(stream, 0);
}

int CGFX_Dialog::get_num_single_stars(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushInt(stream, player ? player->CountOneStarCards() : 0);
}

int CGFX_Dialog::get_num_double_stars(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushInt(stream, player ? player->CountTwoStarCards() : 0);
}

// The star trade the current player can make: the stars it takes and the troops it adds (0 and 0
// when no trade can happen).
int CGFX_Dialog::get_tradeable_stars(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  return HudRow::PushInt(stream, player ? player->CountTradeableStars() : 0);
}

int CGFX_Dialog::get_star_trade_value(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  const int stars = player ? player->CountTradeableStars() : 0;
  // The table is asked only for a positive number of stars, so 0 stars gives 0 troops without a
  // lookup.
  return HudRow::PushInt(stream, stars > 0 ? CGame_RulesRevised::StarTableValue(stars) : 0);
}

int CGFX_Dialog::get_card_name(IStack& stream)
{
  const CCard* card = CardById(HudRow::PopInt(stream));
  if (!card) {
    stream.PushCString(kNoCardName);
    return 1;
  }
  // A card that was found implies a game, so the pointer is not tested again. A card whose country
  // is not on the board falls back to the wild card text.
  const CCountry* country = m_game->GetBoard().FindCountry(card->GetCountry());
  return HudRow::PushLocalised(stream, country ? country->GetNameId() : kWildCardText, false);
}

int CGFX_Dialog::get_card_type(IStack& stream)
{
  const CCard* card = CardById(HudRow::PopInt(stream));
  return HudRow::PushInt(stream, card ? card->GetClassicValue() : CARD_INFANTRY);
}

int CGFX_Dialog::get_owner_of_country_by_card_id(IStack& stream)
{
  const CCard* card = CardById(HudRow::PopInt(stream));
  const CCountry* country = card ? m_game->GetBoard().FindCountry(card->GetCountry()) : nullptr;
  // Owner indexes become 1-based: player 0 answers 1. An unowned country (-1) answers 0, the same
  // as an unknown card or a card without a country.
  return HudRow::PushInt(stream, country ? country->GetOwner() + 1 : 0);
}

int CGFX_Dialog::does_player_own_country(IStack& stream)
{
  const CCard* card = CardById(HudRow::PopInt(stream));
  int owner = -1;
  // The second argument is optional and 1-based: 3 means player index 2. When it is left out the
  // current player is used, and without one the owner stays -1.
  if (stream.Size() > 0) {
    owner = HudRow::PopInt(stream) - 1;
  } else if (const CInGamePlayer* player = CurrentPlayer()) {
    owner = player->GetIndex();
  }
  // The test owner >= 0 keeps the -1 of a missing player from matching a country without an owner.
  const bool owns = card && card->GetClassicValue() != CARD_WILD && owner >= 0 &&
                    m_game->GetBoard().GetOwnerAtRef(card->GetCountry()) == owner;
  return HudRow::PushFlag(stream, owns);
}

int CGFX_Dialog::get_last_traded_set(IStack& stream)
{
  const CInGamePlayer* player = CurrentPlayer();
  // Three values are pushed even without a player (then all 0), so the result count stays fixed.
  for (int slot = 0; slot < 3; ++slot) stream.PushS32(player ? player->GetTradeSelection(slot) + 1 : 0);
  return 3;
}

int CGFX_Dialog::is_set_valid(IStack& stream)
{
  int cards[3] = {0, 0, 0};
  // With an empty stack the ids stay 0 and the set is checked as three indexes of -1. Otherwise
  // all three ids are taken, the first one popped being the first card.
  if (stream.Size() > 0)
    for (int& card : cards) card = HudRow::PopInt(stream);
  return HudRow::PushFlag(stream, m_game && m_game->IsClassicSet(cards[0] - 1, cards[1] - 1, cards[2] - 1));
}

int CGFX_Dialog::get_number_of_stars_on_next_card(IStack& stream)
{
  return HudRow::PushInt(stream, m_game ? m_game->GetDeck().PeekStars() : 0);
}
