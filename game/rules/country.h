#pragma once
// CCountry: one country of the board: its links to neighbours, owner, troops, map features and
// the work values kept for the computer players and the board presentation.
//
// Invariants: troops stay within 0..kMaxTroops; a country whose troops reach 0 through SetTroops
// or RemoveTroops, or fall below 0 through AddTroops, has owner -1. The one way to own a country
// with 0 troops is AddTroops of exactly 0 to an empty country. Links are directed: each country
// lists its own neighbours; a closed link stays in the link list and is also held once in the
// closed-link list. Main thread only for the live board; a computer player's private copy belongs
// to its think thread.

#include "engine/foundation/core/asserts.h"
#include "game/rules/country_ref.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CBoard;

// Map features a country may carry, in the order the map file's tags are listed.
enum class EMapFeature : std::uint8_t {
  City,
  Barracks,
  TargetZone,
  Refinery,
  Crypt,
  OreMine,
  MineralMine,
  FirstDam,
  SecondDam,
  FloodPlain,
  FireTemple,
  WaterTemple,
  EarthTemple,
  LavaPlain,
  Count
};

// The feature's name as the map file writes it inside angle brackets ("CITY", "DAM1", ...).
const char* GetMapFeatureName(EMapFeature feature);
// The feature of that name, compared without regard to case; false when none has it.
bool FindMapFeature(const char* name, EMapFeature* feature);

class CCountry {
public:
  static constexpr int kMaxTroops = 65535;
  static constexpr int kNoBorder = 65536;  // border distance of a country that reaches no other continent
  static constexpr int kNoPathCost = 9999;

  CCountry() = default;

  int GetIndex() const { return m_index; }
  int GetContinentIndex() const { return m_continent; }
  CCountryRef GetRef() const { return {m_continent, m_index}; }
  // Text id of the name, as the map file gives it; the caller looks it up in the text table.
  const std::string& GetNameId() const { return m_nameId; }

  int GetTroops() const { return m_troops; }
  int GetOwner() const { return m_owner; }
  int GetPreviousOwner() const { return m_previousOwner; }
  int GetTemporaryTroops() const { return m_previewTroops; }
  int GetCapitalOwner() const { return m_capitalOwner; }
  int GetFrozenBy() const { return m_frozenBy; }
  int GetTroopsAtTurnStart() const { return m_troopsAtTurnStart; }
  int GetBorderDistance() const { return m_borderDistance; }
  int GetRepelCount() const { return m_repelCount; }
  int GetHostileNeighbourCount() const { return m_hostileNeighbours; }
  float GetAIScore() const { return m_aiScore; }
  int GetPathCost() const { return m_pathCost; }
  int GetMineralTally() const { return m_mineralTally; }
  int GetPreviousMineralTally() const { return m_previousMineralTally; }
  int GetOreTally() const { return m_oreTally; }
  int GetPreviousOreTally() const { return m_previousOreTally; }

  bool HasFeature(EMapFeature feature) const { return m_features[static_cast<int>(feature)]; }
  bool IsCity() const { return HasFeature(EMapFeature::City); }
  bool IsCapital() const { return m_capital; }
  bool HasAirfield() const { return m_airfield; }
  bool HasBarracks() const { return HasFeature(EMapFeature::Barracks); }
  bool IsTargetZone() const { return HasFeature(EMapFeature::TargetZone); }
  bool HasMineralMine() const { return HasFeature(EMapFeature::MineralMine); }
  bool HasOreMine() const { return HasFeature(EMapFeature::OreMine); }
  bool HasFirstDam() const { return HasFeature(EMapFeature::FirstDam); }
  bool HasSecondDam() const { return HasFeature(EMapFeature::SecondDam); }
  bool HasRefinery() const { return HasFeature(EMapFeature::Refinery); }
  bool HasCrypt() const { return HasFeature(EMapFeature::Crypt); }
  bool IsFloodPlain() const { return HasFeature(EMapFeature::FloodPlain); }
  bool HasFireTemple() const { return HasFeature(EMapFeature::FireTemple); }
  bool HasEarthTemple() const { return HasFeature(EMapFeature::EarthTemple); }
  bool HasWaterTemple() const { return HasFeature(EMapFeature::WaterTemple); }
  bool IsLavaPlain() const { return HasFeature(EMapFeature::LavaPlain); }
  bool HasTemple() const { return HasFireTemple() || HasEarthTemple() || HasWaterTemple(); }
  bool IsFrozen() const { return m_frozen; }
  // A crypt woken at a player's freeze stays awake, whoever holds it later, until the game ends.
  bool IsCryptAwake() const { return m_cryptAwake; }

  void SetOwner(int player) { m_owner = player; }
  // Owner := player, troops := count; a count of 0 or less empties the country (owner -1).
  void SetTroops(int count, int player);
  // Owner := player, troops += count clamped at kMaxTroops; below 0 empties the country.
  // Returns the new troops.
  int AddTroops(int count, int player);
  // Troops -= count; 0 or less empties the country. Returns the new troops.
  int RemoveTroops(int count);
  void RememberOwner() { m_previousOwner = m_owner; }
  void SetTemporaryTroops(int count) { m_previewTroops = count; }

  void SetCity(bool city) { m_features[static_cast<int>(EMapFeature::City)] = city; }
  void SetBarracks() { m_features[static_cast<int>(EMapFeature::Barracks)] = true; }
  void SetTargetZone() { m_features[static_cast<int>(EMapFeature::TargetZone)] = true; }
  void ClearFeatures() { m_features = {}; }
  void SetAirfield() { m_airfield = true; }
  void ClearAirfield() { m_airfield = false; }
  void SetCapitalOwner(int player) { m_capitalOwner = player; }
  // Sets the capital flag and its owner. Recording the country as the player's capital is the
  // board's job (CBoard::PlaceCapitalAt), which can reach the players.
  void PlaceCapital(int player);
  void SetFrozen(bool frozen, int player);
  void SetCryptAwake(bool awake) { m_cryptAwake = awake; }
  void AddMineralTally(int count);
  void AddOreTally(int count);
  void SaveTroopsAtTurnStart() { m_troopsAtTurnStart = m_troops; }
  // A saved game's restore gives the turn-start troops back.
  void SetTroopsAtTurnStart(int troops) { m_troopsAtTurnStart = troops; }
  void ResetRepelCount() { m_repelCount = 0; }
  void AddRepelCount(int count) { m_repelCount += count; }
  void ClearMarks() { m_marks = {}; }
  std::uint8_t GetMark(int n) const
  {
    XK_ASSERT(n >= 0 && n < 4);
    return m_marks[n];
  }
  void SetMark(int n, std::uint8_t value)
  {
    XK_ASSERT(n >= 0 && n < 4);
    m_marks[n] = value;
  }
  // The board view's per-turn marks: the source (mark 0) and the target (mark 1) of the attack
  // or move it shows; the troop labels read them.
  void SetSourceMark(bool on) { m_marks[0] = on ? 1 : 0; }
  void SetTargetMark(bool on) { m_marks[1] = on ? 1 : 0; }
  void SetHostileNeighbourCount(int count) { m_hostileNeighbours = count; }
  void SetAIScore(float score) { m_aiScore = score; }
  void SetPathCost(int cost) { m_pathCost = cost; }

  // Links: with includeClosed false, closed links are left out of the count and skipped by n.
  int GetNumLinks(bool includeClosed) const;
  CCountryRef GetLink(int n, bool includeClosed) const;
  bool IsLinkOpen(const CCountryRef& link) const { return !IsLinkClosed(link); }
  bool IsLinkClosed(const CCountryRef& link) const;
  // True if a link (closed or open) names that country.
  bool IsLinkedTo(int continentIndex, int countryIndex) const;
  bool IsLinkedToRef(const CCountryRef& ref) const { return IsLinkedTo(ref.continent, ref.country); }
  bool IsNeighbour(const CCountry& other) const { return IsLinkedTo(other.m_continent, other.m_index); }
  // Closing adds the reference to the closed links unless it is there; opening removes it.
  void CloseLink(const CCountryRef& ref);
  void OpenLink(const CCountryRef& ref);
  const std::vector<CCountryRef>& GetLinks() const { return m_links; }
  const std::vector<CCountryRef>& GetClosedLinks() const { return m_closedLinks; }

  // Breadth-first link steps (closed links included) to the nearest country of another
  // continent, kNoBorder when there is none; stored and returned.
  int UpdateBorderDistance(const CBoard& board);

  // Copies everything but the work values of the copy (frozen-by, preview troops, hostile
  // neighbour count, computer score, path cost, marks, turn-start troops, repel count), so a
  // computer player's work values survive a fresh copy of the live board.
  void CopyFrom(const CCountry& source);

  // Filled by the map loader only.
  void Define(int index, int continent, std::string nameId, std::vector<CCountryRef> links);
  void SetFeature(EMapFeature feature) { m_features[static_cast<int>(feature)] = true; }

private:
  void Empty() { m_troops = 0; m_owner = -1; }

  int m_index = 0;
  std::string m_nameId;
  std::vector<CCountryRef> m_links;
  std::vector<CCountryRef> m_closedLinks;  // each reference at most once
  int m_continent = 0;
  int m_troops = 0;
  int m_owner = -1;
  int m_previousOwner = -1;
  int m_previewTroops = 0;
  bool m_capital = false;
  int m_capitalOwner = 0;
  bool m_airfield = false;
  std::array<bool, static_cast<int>(EMapFeature::Count)> m_features{};
  int m_mineralTally = 0;
  int m_previousMineralTally = 0;
  int m_oreTally = 0;
  int m_previousOreTally = 0;
  int m_frozenBy = -1;
  bool m_frozen = false;
  bool m_cryptAwake = false;
  int m_hostileNeighbours = 0;
  float m_aiScore = 0.0f;
  int m_pathCost = 0;
  std::array<std::uint8_t, 4> m_marks{};
  int m_troopsAtTurnStart = 0;
  int m_repelCount = 0;
  int m_borderDistance = 0;
};
