#pragma once
// CBoard: the game's picture of the world map: continents of countries with their owners,
// troops, features and links. It has no display and no rules beyond clamping and emptying; the
// rules, decisions, players and board presentation read and change it through these operations.
//
// Countries are walked continent by continent, each in country order ("board order"). Every
// operation that takes a CCountryRef from outside (a file, a decision, a script) ignores one that
// names no country of this board (IsOnBoard); GetCountry and the other direct accessors expect
// an existing country and assert.
//
// The live board belongs to the main thread; a computer player's think thread works on its own
// copy, filled with CopyFrom before the thread starts.

#include "game/rules/board_owner.h"
#include "game/rules/continent.h"

#include <string>
#include <vector>

struct CGameDataError;

// The input of the reinforcement formula.
struct CPlayerSummary {
  int countries = 0;
  int cities = 0;
  int capitals = 0;
  int continentBonus = 0;
};

class CBoard {
public:
  explicit CBoard(IBoardOwner* owner = nullptr) : m_owner(owner) {}

  IBoardOwner* GetOwner() const { return m_owner; }
  void SetOwner(IBoardOwner* owner) { m_owner = owner; }
  int GetNumContinents() const { return static_cast<int>(m_continents.size()); }
  bool HasVolcano() const { return m_volcano; }
  CGFX_Board* GetBoardView() const { return m_owner ? m_owner->GetBoardView() : nullptr; }

  // --- single countries
  bool IsOnBoard(const CCountryRef& ref) const { return FindCountry(ref) != nullptr; }
  const CCountry* FindCountry(const CCountryRef& ref) const;
  CCountry* FindCountry(const CCountryRef& ref);
  CContinent& GetContinent(int continent)
  {
    XK_ASSERT(continent >= 0 && continent < GetNumContinents());
    return m_continents[continent];
  }
  const CContinent& GetContinent(int continent) const
  {
    XK_ASSERT(continent >= 0 && continent < GetNumContinents());
    return m_continents[continent];
  }
  CCountry& GetCountry(int continent, int country) { return GetContinent(continent).GetCountry(country); }
  const CCountry& GetCountry(int continent, int country) const { return GetContinent(continent).GetCountry(country); }
  CCountry& GetCountryByRef(const CCountryRef& ref) { return GetCountry(ref.continent, ref.country); }
  const CCountry& GetCountryByRef(const CCountryRef& ref) const { return GetCountry(ref.continent, ref.country); }
  const std::vector<CContinent>& GetContinents() const { return m_continents; }

  int GetTroops(int continent, int country) const { return GetCountry(continent, country).GetTroops(); }
  int GetOwner(int continent, int country) const { return GetCountry(continent, country).GetOwner(); }
  int GetTroopsAtTurnStart(int continent, int country) const { return GetCountry(continent, country).GetTroopsAtTurnStart(); }
  bool IsCapitalAt(int continent, int country) const { return GetCountry(continent, country).IsCapital(); }
  bool IsCityAt(int continent, int country) const { return GetCountry(continent, country).IsCity(); }
  // 0 troops and owner -1 for a reference that names no country.
  int GetTroopsAtRef(const CCountryRef& ref) const;
  int GetOwnerAtRef(const CCountryRef& ref) const;

  // CCountry::AddTroops on the named country; 0 for a reference off the board.
  int AddTroopsAt(const CCountryRef& ref, int player, int count);
  // These ignore a position off the board, so a scenario cannot name a country that is not there.
  void SetCityAt(int continent, int country, bool city);
  void SetBarracksAt(int continent, int country);
  void SetTargetZoneAt(int continent, int country);
  // Takes every map feature off the board, the volcano with its lava plains: a Classic game
  // plays the map's countries and links alone.
  void ClearMapFeatures();
  // Places the player's capital and records it with the owner; false (nothing placed) when the
  // position is off the board or the owner has no such player.
  bool PlaceCapitalAt(int continent, int country, int player);

  // True if country b has a link (closed or open) to country a.
  bool AreLinked(const CCountryRef& a, const CCountryRef& b) const;
  // Classic: the destination is among the source's links. Otherwise: a chain of the player's
  // countries over open links joins source and destination (the destination must be the player's).
  bool IsMovePossible(const CCountryRef& from, const CCountryRef& to, int player) const;
  bool HasAirfieldSupport(int player, const CCountryRef& ref) const;
  // Neighbour queries over open links; a null country gives 0, 0 and true.
  int GetStrongestEnemyNeighbour(const CCountry* country, int player) const;
  int CountFriendlyNeighbourTroops(const CCountry* country, int player) const;
  bool IsInterior(const CCountry* country, int player) const;
  bool IsInteriorAtRef(const CCountryRef& ref, int player) const { return IsInterior(FindCountry(ref), player); }

  // --- queries over all countries
  int CountCountries() const;
  int CountEmptyCountries() const;
  int CountCapitals() const;
  int CountCities() const;
  int CountCrypts() const;
  int CountRefineries() const;
  int CountMineralMines() const;
  int CountOreMines() const;
  int CountBarracks() const;
  int CountPlayerCrypts(int player) const;
  int CountPlayerRefineries(int player) const;
  int CountPlayerMineralMines(int player) const;
  int CountPlayerOreMines(int player) const;
  int CountPlayerBarracks(int player) const;
  int CountPlayerCountries(int player) const;
  int CountPlayerCities(int player) const;
  int CountPlayerContinents(int player) const;
  int CountPlayerTroops(int player) const;
  int CountPlayerTroopsInContinent(int continent, int player) const;
  bool PlayerHoldsContinent(int continent, int player) const;
  int CountPlayerEnemyCapitals(int player) const;
  bool PlayerHoldsOwnCapital(int player) const;
  // The last match in board order, or none.
  CCountryRef FindPlayerCapital(int player) const;
  CCountryRef FindCapitalHeldBy(int player) const;
  bool PlayerHoldsFirstDam(int player) const;
  bool PlayerHoldsSecondDam(int player) const;
  bool PlayerHoldsBothDams(int player) const;
  bool PlayerHoldsFireTemple(int player) const;
  bool PlayerHoldsEarthTemple(int player) const;
  bool PlayerHoldsWaterTemple(int player) const;
  bool PlayerHoldsAllTemples(int player) const;
  bool PlayerHoldsThreeBarracks(int player) const { return CountPlayerBarracks(player) > 2; }
  CPlayerSummary GetPlayerSummary(int player) const;
  // Distinct owners 0..5 among the occupied countries.
  int CountPlayersOnBoard() const;
  bool IsSetupIncomplete() const;
  // The first continent whose name id equals the text, ignoring case; null when none does.
  CContinent* FindContinentByName(const std::string& nameId);

  // --- whole-board changes
  void SaveTroopsAtTurnStart();
  void ClearCountryCounters();
  void ClearCountryMarks();
  // Every country's preview troops (a move's, shown before it is made) back to 0.
  void ClearPreviewTroops();
  void UpdateHostileNeighbourCounts();
  void FreezeCountry(const CCountryRef& ref, int player);
  // Closes (opens) every link of the country in both directions.
  void CloseCountryLinks(const CCountryRef& ref);
  void UnfreezeCountry(const CCountryRef& ref);
  void ThawCountriesFrozenBy(int player);
  // The crypts the player holds wake (at its freeze) and stay awake until the game ends.
  void WakeCryptsOf(int player);
  // The dam link is open while one player, or nobody, holds both dam countries.
  void UpdateDamLink();
  // Leaves 1 troop in every flood plain (EruptLavaPlains: lava plain) holding more.
  void FloodPlains();
  void EruptLavaPlains();
  // For every mine of the kind owned by the player: adds troops - 1 to its tally; returns the total.
  int HarvestMineralMines(int player);
  int HarvestOreMines(int player);
  // Deep copy of continents, countries and owner; the copy's work values, volcano flag and
  // model paths stay as they were.
  void CopyFrom(const CBoard& source);
  // Border distance of every country.
  void UpdateBorderDistances();

  // --- files (map_files.cpp)
  // Reads the map file and then the continent file. On any failure the board is left empty,
  // the error says what and where, and the result is its code (0 on success).
  int LoadMap(const char* mapFile, const char* continentFile, CGameDataError* error = nullptr);
  // Places a career mission's troops, cities, capitals, barracks and target zones for a game
  // whose players have the indices `players`. The whole file is checked first: an entry that
  // names no country of the board, a player index not among `players`, troops outside 1..CCountry::kMaxTroops or an entry cut
  // short refuses the file (the error names its line) and the board is left as it was.
  // Tags that do not belong to their section are read past.
  int LoadScenario(const char* scenarioFile, const std::vector<int>& players, CGameDataError* error = nullptr);

  // Replaces the board's continents (used by the map loader and by tests that build boards).
  void SetContinents(std::vector<CContinent> continents);

private:
  // visit(country) for every country, in board order.
  template <typename Visit> void ForEachCountry(Visit visit) const;
  template <typename Visit> void ForEachCountry(Visit visit);
  // visit(neighbour) for every country of the board that an open link of `country` names.
  template <typename Visit> void ForEachOpenNeighbour(const CCountry& country, Visit visit) const;
  template <typename Test> int CountIf(Test test) const;
  template <typename Test> bool AnyOf(Test test) const { return CountIf(test) > 0; }
  void LeaveOneTroopWhere(bool (CCountry::*hasFeature)() const);
  int Harvest(int player, bool (CCountry::*hasMine)() const, void (CCountry::*addTally)(int));

  IBoardOwner* m_owner = nullptr;
  std::vector<CContinent> m_continents;
  bool m_volcano = false;
};
