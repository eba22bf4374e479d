#pragma once
// CContinent: one continent of the board with its troop bonus, its countries (in map-file order)
// and the models the board presentation shows for it.

#include "game/rules/country.h"

#include <string>
#include <string_view>
#include <vector>

class CContinent {
public:
  static constexpr int kMaxPath = 127;  // longest model path kept; longer ones are cut
  static constexpr const char* kDefaultCityModel = "\\Models\\city\\city";
  static constexpr const char* kNamedCityModel = "\\Models\\city\\Europe\\city";

  int GetIndex() const { return m_index; }
  // Text id of the name, as the map file gives it; also the key the continent file uses.
  const std::string& GetNameId() const { return m_nameId; }
  int GetBonus() const { return m_bonus; }
  void SetBonus(int bonus) { m_bonus = bonus; }
  int GetNumCountries() const { return static_cast<int>(m_countries.size()); }
  CCountry& GetCountry(int position)
  {
    XK_ASSERT(position >= 0 && position < GetNumCountries());
    return m_countries[position];
  }
  const CCountry& GetCountry(int position) const
  {
    XK_ASSERT(position >= 0 && position < GetNumCountries());
    return m_countries[position];
  }
  std::vector<CCountry>& GetCountries() { return m_countries; }
  const std::vector<CCountry>& GetCountries() const { return m_countries; }

  int GetTroops(int position) const { return GetCountry(position).GetTroops(); }
  int GetOwner(int position) const { return GetCountry(position).GetOwner(); }
  int GetTroopsAtTurnStart(int position) const { return GetCountry(position).GetTroopsAtTurnStart(); }
  bool IsCity(int position) const { return GetCountry(position).IsCity(); }
  bool IsCapital(int position) const { return GetCountry(position).IsCapital(); }
  void SetCity(int position, bool city) { GetCountry(position).SetCity(city); }
  void SetBarracks(int position) { GetCountry(position).SetBarracks(); }
  void SetTargetZone(int position) { GetCountry(position).SetTargetZone(); }
  void PlaceCapital(int position, int player) { GetCountry(position).PlaceCapital(player); }
  void SaveTroopsAtTurnStart(int position) { GetCountry(position).SaveTroopsAtTurnStart(); }

  // Sum of the troops of the player's occupied countries.
  int CountPlayerTroops(int player) const;
  // Every country holds at least 1 troop and is the player's (true for a continent without countries).
  bool IsHeldBy(int player) const;
  // Every country holds at least 1 troop and all belong to one player other than the given one.
  bool IsHeldByOtherSinglePlayer(int player) const;

  const std::string& GetModelPath() const { return m_modelPath; }
  const std::string& GetCityModelPath() const { return m_cityModelPath; }
  void SetModelPath(std::string_view path) { m_modelPath = path.substr(0, kMaxPath); }
  void SetCityModelPath(std::string_view path) { m_cityModelPath = path.substr(0, kMaxPath); }

  // Copies index, name, bonus and every country (CCountry::CopyFrom); the model paths stay.
  void CopyFrom(const CContinent& source);

  // Filled by the map loader only.
  void Define(int index, std::string nameId, std::vector<CCountry> countries);

private:
  int m_index = 0;
  std::string m_nameId;
  int m_bonus = 0;
  std::vector<CCountry> m_countries;
  std::string m_cityModelPath = kDefaultCityModel;
  std::string m_modelPath;
};
