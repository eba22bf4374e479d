#pragma once
// CLocalAIPlayer_CountrySet: the computer player's sets of countries of its board copy (target
// clusters, the candidates of a path search, its own countries, a plan's defend set). Countries
// are kept in board order, (continent index, country index), which also settles ties between
// equal path costs.

#include <set>

#include "game/rules/country.h"

struct CLocalAIPlayer_CountryOrder {
  bool operator()(const CCountry* a, const CCountry* b) const {
    if (a->GetContinentIndex() != b->GetContinentIndex()) return a->GetContinentIndex() < b->GetContinentIndex();
    return a->GetIndex() < b->GetIndex();
  }
};

using CLocalAIPlayer_CountrySet = std::set<CCountry*, CLocalAIPlayer_CountryOrder>;
