/*
 * Answers who holds a continent by scanning its countries, and fills or copies one. A country
 * counts for a player only while it has at least one troop, so ownership of an empty country
 * counts for nothing.
 */
#include "game/rules/continent.h"

#include <algorithm>

int CContinent::CountPlayerTroops(int player) const
{
  int total = 0;
  for (const CCountry& country : m_countries)
    if (country.GetTroops() > 0 && country.GetOwner() == player)
      total += country.GetTroops();
  return total;
}

bool CContinent::IsHeldBy(int player) const
{
  return std::all_of(m_countries.begin(), m_countries.end(), [player](const CCountry& country) {
    return country.GetTroops() >= 1 && country.GetOwner() == player;
  });
}

bool CContinent::IsHeldByOtherSinglePlayer(int player) const
{
  if (m_countries.empty())
    return false;
  // If one player holds everything, it must be the first country's owner, so testing that one is
  // enough.
  const int holder = m_countries.front().GetOwner();
  return holder != player && IsHeldBy(holder);
}

void CContinent::CopyFrom(const CContinent& source)
{
  m_index = source.m_index;
  m_nameId = source.m_nameId;
  m_bonus = source.m_bonus;
  // Countries are replaced only when the number differs; otherwise references to them stay valid.
  if (m_countries.size() != source.m_countries.size())
    m_countries.assign(source.m_countries.size(), CCountry());
  for (size_t i = 0; i < m_countries.size(); ++i)
    m_countries[i].CopyFrom(source.m_countries[i]);
}

void CContinent::Define(int index, std::string nameId, std::vector<CCountry> countries)
{
  m_index = index;
  m_nameId = std::move(nameId);
  m_countries = std::move(countries);
  m_cityModelPath = kDefaultCityModel;
}
