#pragma once
// Small boards built in code for the rules tests: each continent is a list of countries, each
// country a list of links given as (continent, country) pairs.

#include "game/rules/board.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace TestBoard {

struct Country {
  std::vector<CCountryRef> links;
  std::vector<EMapFeature> features = {};
};

inline std::vector<CContinent> Continents(std::initializer_list<std::vector<Country>> continents)
{
  std::vector<CContinent> built;
  for (const std::vector<Country>& countries : continents) {
    const int c = static_cast<int>(built.size());
    std::vector<CCountry> records(countries.size());
    for (size_t i = 0; i < countries.size(); ++i) {
      records[i].Define(static_cast<int>(i), c, "COUNTRY_" + std::to_string(c) + "_" + std::to_string(i),
                        countries[i].links);
      for (EMapFeature feature : countries[i].features)
        records[i].SetFeature(feature);
    }
    built.emplace_back().Define(c, "CONTINENT_" + std::to_string(c), std::move(records));
  }
  return built;
}

inline CBoard Make(std::initializer_list<std::vector<Country>> continents, IBoardOwner* owner = nullptr)
{
  CBoard board(owner);
  board.SetContinents(Continents(continents));
  return board;
}

} // namespace TestBoard
