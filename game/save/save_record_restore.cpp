/*
 * Checks a saved-game record against the game it will be loaded into, then writes it into that
 * game and resumes the saved turn. The checks run in a fixed order because later ones index with
 * values that earlier ones have bounded: the player count and current player come before the
 * phase, the country count before the countries. The first failure returns its code before the
 * restore has changed the game. The restore then follows its dependencies: player blocks,
 * countries, objectives, hands and claims, the turn start, and after it the freeze, the traded
 * sets and the airfields.
 */
#include "game/save/save_record_restore.h"

#include "game/save/save_record.h"
#include "game/rules/card_deck.h"
#include "game/rules/game.h"
#include "game/rules/in_game_player.h"
#include "game/rules/rules.h"

#include <set>

namespace {

// ResumeTurn reads the earned mask up to bit 7, so an objective at position 8 or later is not made
// available from it.
constexpr int kEarnedMaskBits = 8;

// Hands the code straight back, so a check can write its message and leave in one return
// statement. With a null why the text is dropped.
int Reject(int code, const std::string& text, std::string* why)
{
  if (why)
    *why = "LOAD: saved game refused: " + text;
  return code;
}

// The record's player indices (block byte 0 of each player, in list order).
struct CPlayerIds {
  // Entries from count on stay 0, which can also be a real player index, so a search must stop at
  // count.
  uint8_t ids[CSaveRecord::kMaxPlayers] = {};
  int count = 0;
  bool Has(uint8_t id) const
  {
    for (int i = 0; i < count; ++i)
      if (ids[i] == id)
        return true;
    return false;
  }
  // For fields that may also hold a marker for nobody, such as kNoOwner in a country's owner.
  bool HasOrIs(uint8_t id, uint8_t none) const { return id == none || Has(id); }
};

CPlayerIds PlayerIds(const CSaveRecord& rec)
{
  CPlayerIds out;
  // The second bound keeps the copy inside ids whatever numPlayers says.
  for (int p = 0; p < rec.numPlayers && p < CSaveRecord::kMaxPlayers; ++p)
    out.ids[out.count++] = rec.playerBlocks[p][0];
  return out;
}

// A stored reference is none (-1, -1) or a country of the board.
bool IsNoneOrOnBoard(const CCountryRef& ref, const CBoard& board)
{
  // A half-set reference such as (-1, 3) does not count as none and has to pass the board's own
  // test.
  return (ref.continent == -1 && ref.country == -1) || board.IsOnBoard(ref);
}

// Turns a position in the record's country arrays into a reference by walking the continents and
// taking off the size of each one passed. With continents of 4 and 6 countries, index 5 becomes
// country 1 of the second. An index past the last country gives a default reference; the check
// avoids that by matching numCountries to the board's count.
CCountryRef CountryAt(const CBoard& board, int index)
{
  for (const CContinent& continent : board.GetContinents()) {
    if (index < continent.GetNumCountries())
      return continent.GetCountry(index).GetRef();
    index -= continent.GetNumCountries();
  }
  return {};
}

// The game's phase is not stored: the restore derives it from the players' status bits (the
// board is being set up while a player has not populated, or outside Classic has no capital).
// A turn state of the other phase would leave the current player in a step the game never
// leaves, so the two must agree; status bits the game does not know are refused too.
int CheckPhase(const CSaveRecord& rec, std::string* why)
{
  // These offsets read the raw block, so they must move together with the block layout that
  // CPlayerGameData reads and writes.
  constexpr size_t kStatusByte = 28, kPassiveByte = 29;
  constexpr uint8_t kKnownStatus = CPlayerGameData::STATUS_ALIVE | CPlayerGameData::STATUS_CAPITAL_PLACED |
                                   CPlayerGameData::STATUS_POPULATED | CPlayerGameData::STATUS_AIRFIELD_OWED;
  bool settingUp = false;
  for (int p = 0; p < rec.numPlayers; ++p) {
    const uint8_t status = rec.playerBlocks[p][kStatusByte];
    // The passive byte works as a flag here: 0 and 1 pass, 2 and above are refused.
    if ((status & ~kKnownStatus) != 0 || rec.playerBlocks[p][kPassiveByte] > 1)
      return Reject(SAVE_RESTORE_BAD_PLAYERS, "player " + std::to_string(p) + "'s status", why);
    const bool populated = status & CPlayerGameData::STATUS_POPULATED;
    const bool capital = status & CPlayerGameData::STATUS_CAPITAL_PLACED;
    // One unfinished player keeps the whole game in set-up. A populated player without a capital
    // does so in the other game types, but not in Classic.
    settingUp |= !populated || (rec.gameType != GAMETYPE_CLASSIC && !capital);
  }
  // Indexing with currentPlayer relies on CheckSaveRecord having compared it with numPlayers
  // beforehand.
  if (!(rec.playerBlocks[rec.currentPlayer][kStatusByte] & CPlayerGameData::STATUS_ALIVE))
    return Reject(SAVE_RESTORE_BAD_PLAYERS, "the current player is out of the game", why);
  const bool placing = rec.turnState >= TURNSTATE_PLACE_CAPITAL && rec.turnState <= TURNSTATE_POPULATE_TERRITORIES;
  // The set-up's turns begin ("Your turn begins") and hand over as the game's turns do.
  const bool fitsSetUp = rec.turnState <= TURNSTATE_START_TURN || rec.turnState == TURNSTATE_FINISHING_TURN;
  // The two phases use different tests: during set-up the state must be among those named in
  // fitsSetUp, while afterwards it just must not be a placing step.
  if (settingUp ? !fitsSetUp : placing)
    return Reject(SAVE_RESTORE_BAD_TURN, "turn state " + std::to_string(rec.turnState) + (settingUp ? " while" : " after") + " the board is set up", why);
  return SAVE_RESTORE_OK;
}

int CheckCountries(const CSaveRecord& rec, const CBoard& board, std::string* why)
{
  const CPlayerIds players = PlayerIds(rec);
  for (int i = 0; i < rec.numCountries; ++i) {
    const std::string at = "country " + std::to_string(i) + ": ";
    if (!players.HasOrIs(rec.owner[i], CSaveRecord::kNoOwner))
      return Reject(SAVE_RESTORE_BAD_COUNTRY, at + "owner " + std::to_string(rec.owner[i]), why);
    // Owner and troops must be present or absent together: 3 troops without an owner and an owner
    // with 0 troops are both refused.
    if ((rec.owner[i] == CSaveRecord::kNoOwner) != (rec.troops[i] == 0))
      return Reject(SAVE_RESTORE_BAD_COUNTRY, at + "troops do not match the owner", why);
    // The change counts from the start of the turn, so subtracting it gives the troops held then:
    // 5 troops with a change of -7 were 12. RestoreCountries stores this same difference, so its
    // range is checked here.
    const int atTurnStart = rec.troops[i] - rec.troopChange[i];
    if (atTurnStart < 0 || atTurnStart > CCountry::kMaxTroops)
      return Reject(SAVE_RESTORE_BAD_COUNTRY, at + "troop change " + std::to_string(rec.troopChange[i]), why);
    if (!players.HasOrIs(rec.capitalOwner[i], CSaveRecord::kNoOwner))
      return Reject(SAVE_RESTORE_BAD_COUNTRY, at + "capital owner " + std::to_string(rec.capitalOwner[i]), why);
  }
  if (!IsNoneOrOnBoard(rec.airfieldA, board) || !IsNoneOrOnBoard(rec.airfieldB, board))
    return Reject(SAVE_RESTORE_BAD_FEATURE, "an airfield is not on the board", why);
  // The freezing player is looked at when the frozen reference is valid; otherwise frozenBy may
  // hold any value.
  if (!IsNoneOrOnBoard(rec.frozen, board) || (rec.frozen.IsValid() && !players.Has(rec.frozenBy)))
    return Reject(SAVE_RESTORE_BAD_FEATURE, "the frozen country or its player", why);
  return SAVE_RESTORE_OK;
}

int CheckObjectives(const CSaveRecord& rec, const CGameObjectives& objectives, std::string* why)
{
  std::set<int> seen;
  for (int i = 0; i < rec.numObjectives; ++i) {
    // The insert reports false for an id that is already in the set, which is how a repeated
    // objective is caught.
    if (!objectives.FindPick(rec.objectiveIds[i]) || !seen.insert(rec.objectiveIds[i]).second)
      return Reject(SAVE_RESTORE_BAD_OBJECTIVE, "objective id " + std::to_string(rec.objectiveIds[i]), why);
    // Reward ids 0 to 7 pass, and kNoPlayer is the one value accepted outside that range.
    if (rec.rewardIds[i] >= 8 && rec.rewardIds[i] != CSaveRecord::kNoPlayer)
      return Reject(SAVE_RESTORE_BAD_OBJECTIVE, "reward id " + std::to_string(rec.rewardIds[i]), why);
  }
  return SAVE_RESTORE_OK;
}

// Held cards are taken in player order (every player's run of entries, one after the other),
// so an entry of a player out of that order, a card index the deck does not have or a card
// held twice would be lost or duplicated: each is refused.
int CheckCards(const CSaveRecord& rec, const CCardDeck& deck, std::string* why)
{
  const CPlayerIds players = PlayerIds(rec);
  std::set<int> held;
  // The position carries over from one player to the next. With players 0 and 1, holders 0, 0, 1
  // are taken in full, while holders 0, 1, 0 stop after the second entry and the third is refused
  // below because it is not on the pile.
  int entry = 0;
  for (int p = 0; p < players.count; ++p) {
    for (; entry < CSaveRecord::kMaxCards && rec.cards[entry].holder == players.ids[p]; ++entry) {
      const int index = rec.cards[entry].index;
      if (index >= deck.GetNumCards() || !held.insert(index).second)
        return Reject(SAVE_RESTORE_BAD_CARD, "card entry " + std::to_string(entry) + " names card " + std::to_string(index), why);
    }
  }
  // The smaller count keeps the loop inside the record's array and leaves entries beyond the
  // deck's size unread by it.
  const int listed = deck.GetNumCards() < CSaveRecord::kMaxCards ? deck.GetNumCards() : CSaveRecord::kMaxCards;
  for (; entry < listed; ++entry)
    if (rec.cards[entry].holder != CSaveRecord::kOnPile)
      return Reject(SAVE_RESTORE_BAD_CARD, "card entry " + std::to_string(entry) + " held by " + std::to_string(rec.cards[entry].holder), why);
  return SAVE_RESTORE_OK;
}

void RestoreCountries(const CSaveRecord& rec, CBoard& board)
{
  const bool variant2 = rec.rulesVariant == CSaveRecord::kRulesVariant;
  for (int i = 0; i < rec.numCountries; ++i) {
    const CCountryRef ref = CountryAt(board, i);
    CCountry& country = board.GetCountryByRef(ref);
    // Nobody becomes -1, so the owner tests below skip placing a capital and adding troops.
    const int owner = rec.owner[i] == CSaveRecord::kNoOwner ? -1 : rec.owner[i];
    country.SetCity(variant2 && rec.city[i]);
    if (rec.capital[i] && variant2 && owner >= 0)
      board.PlaceCapitalAt(ref.continent, ref.country, owner);
    if (owner >= 0)
      board.AddTroopsAt(ref, owner, rec.troops[i]);
    // An unowned country can have a count here too: 0 troops with a change of -4 give 4 at the
    // turn's start.
    country.SetTroopsAtTurnStart(rec.troops[i] - rec.troopChange[i]);
    // The capital's owner may differ from the country's holder. With holder 2 and capital owner 0,
    // the capital is placed for 2 above and again for 0 here, so the record's capital owner is
    // written last.
    if (rec.capital[i] && rec.capitalOwner[i] != CSaveRecord::kNoOwner) {
      country.SetCapitalOwner(rec.capitalOwner[i]);
      board.PlaceCapitalAt(ref.continent, ref.country, rec.capitalOwner[i]);
    }
    // An awake bit on a country that has no crypt is dropped.
    country.SetCryptAwake(rec.cryptAwake[i] && country.HasCrypt());
  }
  // A record written before the awakening was kept: the crypts of a player holding them all
  // woke at its freeze, as such a record's load always showed them.
  if (rec.cryptsKept != CSaveRecord::kCryptsKept)
    for (int p = 0; p < rec.numPlayers; ++p)
      if (const int index = rec.playerBlocks[p][0]; board.CountPlayerCrypts(index) > 2)
        board.WakeCryptsOf(index);
}

// The players take their blocks first: the board names them by the indices the blocks hold.
void RestoreBlocks(const CSaveRecord& rec, CGame& game)
{
  // The check has matched numPlayers to the player list, so the position is valid in both.
  for (int p = 0; p < rec.numPlayers; ++p)
    game.GetPlayers()[p]->ReadBlock(rec.playerBlocks[p], CPlayerGameData::kBlockSize);
}

void RestorePlayers(const CSaveRecord& rec, CGame& game)
{
  CCardDeck& deck = game.GetDeck();
  // A full deck lets the recorded cards be taken out by index; those not taken stay behind as the
  // pile.
  deck.Refill();
  int entry = 0;
  for (int p = 0; p < rec.numPlayers; ++p) {
    CInGamePlayer* player = game.GetPlayers()[p];
    // The same walk as in CheckCards, so the runs accepted there are the runs handed out here. It
    // compares with the player's own index, which needs the blocks to have been read.
    for (; entry < CSaveRecord::kMaxCards && rec.cards[entry].holder == player->GetIndex(); ++entry)
      if (const CCard* card = deck.TakeCard(rec.cards[entry].index))
        player->AddCard(card);
  }
  CGameObjectives& objectives = game.GetObjectiveList();
  for (int p = 0; p < rec.numPlayers; ++p) {
    CInGamePlayer* player = game.GetPlayers()[p];
    // Bit i stands for the active objective at position i: a mask of 5 claims positions 0 and 2.
    // The value is made unsigned so that shifting brings in zeros from the top.
    const uint32_t claimed = static_cast<uint32_t>(player->GetClaimedObjectiveMask());
    for (int i = 0; i < objectives.GetActiveCount(); ++i) {
      if (!((claimed >> i) & 1))
        continue;
      player->ClaimObjective(i);
      objectives.GetActive(i).SetAchievedBy(player->GetIndex());
    }
  }
}

void ResumeTurn(const CSaveRecord& rec, CGame& game)
{
  CInGamePlayer* current = game.GetPlayers()[rec.currentPlayer];
  // The game is started before the stored turn state is set, so that the stored state replaces the
  // one the start leaves.
  game.StartGame(current, true, true);
  const uint32_t earned = static_cast<uint32_t>(current->GetEarnedObjectiveMask());
  for (int i = 0; i < kEarnedMaskBits && i < rec.numObjectives; ++i)
    if ((earned >> i) & 1)
      current->AddAvailableObjective(i);
  current->SetTurnState(rec.turnState);
  // A state other than TURNSTATE_NONE is resumed as it stands. NONE names no step to wait in, so
  // the lines below carry the turn into its first step.
  if (current->GetTurnState() != TURNSTATE_NONE)
    return;
  current->SetTurnState(TURNSTATE_START_TURN);
  // The reinforcements are added while the state is START_TURN, and not during set-up. The state
  // then goes back to NONE, from which AdvanceTurnState moves on.
  if (game.GetGameState() != GAMESTATE_SETTING_UP_BOARD)
    current->AddReinforcements(game.GetRules().GetReinforcements(*current, game.GetBoard()));
  current->SetTurnState(TURNSTATE_NONE);
  game.AdvanceTurnState(current);
  current->StartTurn(1, false);
}

} // namespace

int CheckSaveRecord(const CSaveRecord& rec, CGame& game, std::string* why)
{
  if (rec.rulesVariant != CSaveRecord::kRulesVariant || rec.gameType < 0 || rec.gameType > 2)
    return Reject(SAVE_RESTORE_BAD_SETTINGS, "rules variant " + std::to_string(rec.rulesVariant) + ", game type " + std::to_string(rec.gameType), why);
  const std::vector<CInGamePlayer*>& players = game.GetPlayers();
  if (rec.numPlayers < 1 || rec.numPlayers != static_cast<int>(players.size()) || rec.currentPlayer >= rec.numPlayers)
    return Reject(SAVE_RESTORE_BAD_PLAYERS, std::to_string(rec.numPlayers) + " players, current " + std::to_string(rec.currentPlayer), why);
  for (int p = 0; p < rec.numPlayers; ++p) {
    const uint8_t id = rec.playerBlocks[p][0];
    // An index held by two players would make country owners and card holders ambiguous, so each
    // is compared with those before it.
    bool repeated = false;
    for (int q = 0; q < p; ++q)
      repeated |= rec.playerBlocks[q][0] == id;
    if (id > CSaveRecord::kMaxOwnerId || repeated || rec.playerTypes[p] < PLAYERTYPE_LOCAL_HUMAN || rec.playerTypes[p] > PLAYERTYPE_REMOTE_AI)
      return Reject(SAVE_RESTORE_BAD_PLAYERS, "player " + std::to_string(p) + "'s index or type", why);
    // A scratch object decodes the block, which leaves the game's own players untouched by the
    // check.
    CPlayerGameData data;
    data.ReadBlock(rec.playerBlocks[p], CPlayerGameData::kBlockSize);
    if (data.GetAttacksThisTurn() < 0 || data.GetAttacksThisTurn() > CPlayerGameData::kMaxAttacksThisTurn)
      return Reject(SAVE_RESTORE_BAD_PLAYERS, "player " + std::to_string(p) + "'s attacks this turn " + std::to_string(data.GetAttacksThisTurn()), why);
  }
  if (rec.turnState < 0 || rec.turnState >= TURNSTATE_COUNT)
    return Reject(SAVE_RESTORE_BAD_TURN, "turn state " + std::to_string(rec.turnState), why);
  // SAVE_RESTORE_OK is 0, so a non-zero result is a reason and ends the check.
  if (const int code = CheckPhase(rec, why))
    return code;
  if (rec.setsTraded < 0 || rec.setsTraded > CGame::kMaxClassicSetsTraded)
    return Reject(SAVE_RESTORE_BAD_TURN, "card sets traded " + std::to_string(rec.setsTraded), why);
  const CBoard& board = game.GetBoard();
  if (rec.numCountries != board.CountCountries())
    return Reject(SAVE_RESTORE_BAD_COUNTRY, std::to_string(rec.numCountries) + " countries on a board of " + std::to_string(board.CountCountries()), why);
  if (const int code = CheckCountries(rec, board, why))
    return code;
  if (const int code = CheckObjectives(rec, game.GetObjectiveList(), why))
    return code;
  return CheckCards(rec, game.GetDeck(), why);
}

int RestoreSaveRecord(const CSaveRecord& rec, CGame& game, std::string* why)
{
  if (const int code = CheckSaveRecord(rec, game, why))
    return code;
  CBoard& board = game.GetBoard();
  // Done before the blocks are read, so that nothing it sets can replace what a block brings.
  game.AssignSeatNumbers();
  RestoreBlocks(rec, game);
  RestoreCountries(rec, board);
  CGameObjectives& objectives = game.GetObjectiveList();
  // The list is emptied and refilled in record order because the claimed and earned masks name an
  // objective by its position in it.
  objectives.ClearActive();
  for (int i = 0; i < rec.numObjectives; ++i)
    objectives.ActivateObjective(rec.objectiveIds[i], game.GetRewardPool(), rec.rewardIds[i]);
  RestorePlayers(rec, game);
  ResumeTurn(rec, game);
  // The freeze goes on after the start: starting the turn thaws what the current player froze,
  // and a freeze made earlier in the saved turn must outlast the load.
  if (rec.frozen.IsValid())
    board.FreezeCountry(rec.frozen, rec.frozenBy);
  game.SetClassicSetsTraded(rec.setsTraded);
  // A reference of (-1, -1) means no airfield and is passed over.
  for (const CCountryRef& airfield : {rec.airfieldA, rec.airfieldB})
    if (airfield.IsValid())
      board.GetCountryByRef(airfield).SetAirfield();
  return SAVE_RESTORE_OK;
}
