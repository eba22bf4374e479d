/*
 * Copies a running game into a CSaveRecord. It first measures the game against the record's
 * capacities and finds the current player, and only then copies, because the copying loops index
 * fixed arrays without checks of their own. Countries are stored by position alone, in the order
 * the board lists its continents and their countries, so a reader must walk the board the same
 * way.
 */
#include "game/save/save_record_capture.h"

#include "game/save/resumable_turn_state.h"
#include "game/save/save_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"

#include <algorithm>

namespace {

// Returns the code it was given, so a failed check can fill `why` and leave in one statement.
int Refuse(int code, const std::string& text, std::string* why)
{
  if (why)
    *why = "SAVE: the game cannot be saved: " + text;
  return code;
}

std::string Over(const char* what, int count, int limit)
{
  return std::to_string(count) + " " + what + " (a saved game holds at most " + std::to_string(limit) + ")";
}

// Relies on the caller having checked the country count, as `index` is not bounded here.
void CaptureCountries(const CBoard& board, CSaveRecord* rec)
{
  int index = 0;
  bool firstAirfield = true;
  for (const CContinent& continent : board.GetContinents()) {
    for (const CCountry& country : continent.GetCountries()) {
      const int owner = country.GetOwner();
      // Clamped to what 16 bits hold: 70000 troops are stored as 65535, where a plain cast would
      // wrap to 4464.
      rec->troops[index] = static_cast<uint16_t>(std::clamp(country.GetTroops(), 0, 65535));
      // The change is signed and kept in one byte: from 10 troops at the turn's start to 7 now
      // gives -3, and a gain of 200 is stored as 127.
      rec->troopChange[index] = static_cast<int8_t>(std::clamp(country.GetTroops() - country.GetTroopsAtTurnStart(), -128, 127));
      // A negative owner means none and becomes 31. Other values fit, since the caller has matched
      // each one to a player whose index is at most 30.
      rec->owner[index] = owner < 0 ? CSaveRecord::kNoOwner : static_cast<uint8_t>(owner);
      rec->city[index] = country.IsCity();
      rec->capital[index] = country.IsCapital();
      rec->cryptAwake[index] = country.IsCryptAwake();
      const int capitalOwner = country.GetCapitalOwner();
      // Kept only for a country that is a capital now; any other gets kNoOwner, whatever
      // GetCapitalOwner returns.
      rec->capitalOwner[index] =
          country.IsCapital() && capitalOwner >= 0 && capitalOwner <= CSaveRecord::kMaxOwnerId ? static_cast<uint8_t>(capitalOwner)
                                                                                                : CSaveRecord::kNoOwner;
      if (country.HasAirfield()) {
        // The first airfield in board order becomes A and a later one B; with a single airfield, B
        // keeps its default.
        if (firstAirfield)
          rec->airfieldA = country.GetRef();
        else
          rec->airfieldB = country.GetRef();
        firstAirfield = false;
      }
      if (country.IsFrozen()) {
        rec->frozen = country.GetRef();
        // A freezing player outside 0 to 30 is stored as 255, while the country itself is still
        // recorded as frozen.
        rec->frozenBy = country.GetFrozenBy() >= 0 && country.GetFrozenBy() <= CSaveRecord::kMaxOwnerId
                            ? static_cast<uint8_t>(country.GetFrozenBy())
                            : CSaveRecord::kNoPlayer;
      }
      ++index;
    }
  }
}

} // namespace

// The record is reset before any check, so a refused capture leaves defaults in it, not the
// caller's earlier contents.
int CaptureSaveRecord(CGame& game, bool boardReady, CSaveRecord* rec, std::string* why)
{
  *rec = CSaveRecord();
  const CBoard& board = game.GetBoard();
  const std::vector<CInGamePlayer*>& players = game.GetPlayers();
  const int numPlayers = static_cast<int>(players.size());
  if (numPlayers > CSaveRecord::kMaxPlayers)
    return Refuse(SAVE_CAPTURE_TOO_MANY_PLAYERS, Over("players", numPlayers, CSaveRecord::kMaxPlayers), why);
  const int numCountries = board.CountCountries();
  if (numCountries > CSaveRecord::kMaxCountries)
    return Refuse(SAVE_CAPTURE_TOO_MANY_COUNTRIES, Over("countries", numCountries, CSaveRecord::kMaxCountries), why);
  const CGameObjectives& objectives = game.GetObjectiveList();
  if (objectives.GetActiveCount() > CSaveRecord::kMaxObjectives)
    return Refuse(SAVE_CAPTURE_TOO_MANY_OBJECTIVES, Over("objectives", objectives.GetActiveCount(), CSaveRecord::kMaxObjectives), why);
  CCardDeck& deck = game.GetDeck();
  // Counts only cards in the draw pile and in hands, because those are the ones listed in the
  // record.
  int cardsListed = deck.GetDrawPileSize();
  for (const CInGamePlayer* p : players)
    cardsListed += p->GetHandSize();
  // Two limits apply: at most 42 listed cards, and a deck of at most 255 so that a card's index
  // fits its byte. The message reports the larger of the two counts.
  if (cardsListed > CSaveRecord::kMaxCards || deck.GetNumCards() > 255)
    return Refuse(SAVE_CAPTURE_TOO_MANY_CARDS, Over("cards", std::max(cardsListed, deck.GetNumCards()), CSaveRecord::kMaxCards), why);
  // Owners are player indices (the ids the board records), which must fit the stream's 5 bits.
  bool ownersFit = true;
  for (const CInGamePlayer* p : players)
    ownersFit &= p->GetIndex() <= CSaveRecord::kMaxOwnerId;
  // Every owned country must belong to a player in the game. Together with the index check above,
  // this keeps owners within five bits.
  for (const CContinent& continent : board.GetContinents())
    for (const CCountry& c : continent.GetCountries())
      ownersFit &= c.GetOwner() < 0 || game.GetPlayerByIndex(c.GetOwner()) != nullptr;
  if (!ownersFit)
    return Refuse(SAVE_CAPTURE_OWNER_OUT_OF_RANGE, "a player index or a country's owner is above " + std::to_string(CSaveRecord::kMaxOwnerId), why);
  // Looks for the player flagged as current; if several are, the last in the list is taken. The
  // second loop runs only when none is flagged and falls back on the game's own current player.
  int current = -1;
  for (int i = 0; i < numPlayers; ++i)
    if (players[i]->IsCurrentPlayer())
      current = i;
  for (int i = 0; i < numPlayers && current < 0; ++i)
    if (players[i] == game.GetCurrentPlayer())
      current = i;
  if (current < 0)
    return Refuse(SAVE_CAPTURE_NO_CURRENT_PLAYER, "no player has the turn", why);

  const CGameSession& session = *game.GetSession();
  rec->setupType = 1;
  rec->gameType = session.gameType;
  rec->gameLength = session.gameLength;
  rec->mapIndex = static_cast<int8_t>(session.mapIndex);
  rec->careerMission = static_cast<int8_t>(session.careerMission);
  rec->tutorial = session.tutorial ? 1 : 0;
  // Session flags are translated one by one to the record's own bits, so the file does not depend
  // on the values of the session's constants.
  rec->options = static_cast<uint8_t>(((session.options & CGameSession::OPTION_ANIMATIONS) ? CSaveRecord::kOptionAnimations : 0) |
                                      ((session.options & CGameSession::OPTION_ROLL_ALL) ? CSaveRecord::kOptionRollAll : 0));
  for (int i = 0; i < numPlayers; ++i) {
    players[i]->WriteBlock(rec->playerBlocks[i]);
    rec->playerTypes[i] = players[i]->GetPlayerType();
  }
  CaptureCountries(board, rec);
  for (int i = 0; i < objectives.GetActiveCount(); ++i) {
    const CGame_Objective& objective = objectives.GetActive(i);
    rec->objectiveIds[i] = static_cast<uint8_t>(objective.GetId());
    // 255 in the reward slot means that the objective has no reward.
    rec->rewardIds[i] = objective.GetReward() ? static_cast<uint8_t>(objective.GetReward()->kind) : CSaveRecord::kNoPlayer;
  }
  // Hands come first, in player list order, then the draw pile in its own order. `entry` cannot
  // pass 42, as the same cards were counted above.
  int entry = 0;
  auto list = [&](const CCard* card, uint8_t holder) {
    rec->cards[entry++] = {static_cast<uint8_t>(card->GetStars()), holder, static_cast<uint8_t>(card->GetIndex())};
  };
  for (int i = 0; i < numPlayers; ++i)
    for (const CCard* card : players[i]->GetHand())
      list(card, players[i]->GetIndex());
  for (const CCard* card : deck.GetDrawPile())
    list(card, CSaveRecord::kOnPile);
  rec->rulesVariant = game.GetRulesVariant();
  const CInGamePlayer& player = *players[current];
  // Stores the state to resume at, which can differ from the player's present one: a player in
  // TURNSTATE_DEFEND is recorded in TURNSTATE_ATTACK.
  rec->turnState = ResumableTurnState(player.GetTurnState(), player.GetStateAfterZoom(), player.GetStateAfterObjectiveAnim());
  rec->numPlayers = static_cast<uint8_t>(numPlayers);
  rec->currentPlayer = static_cast<uint8_t>(current);
  rec->numObjectives = static_cast<uint8_t>(objectives.GetActiveCount());
  rec->numCountries = static_cast<uint8_t>(numCountries);
  rec->boardReady = boardReady ? 1 : 0;
  rec->setsTraded = game.GetClassicSetsTraded();
  // The clock is not read here: savedAt keeps its default of 0 until a caller sets it.
  return SAVE_CAPTURE_OK;
}
