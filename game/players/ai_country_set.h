#pragma once
// CLocalAIPlayer_CountrySet: the computer player's sets of countries of its board copy (target
// clusters, the candidates of a path search, its own countries, a plan's defend set). Countries
// are kept in board order, (continent index, country index), which also settles ties between
// equal path costs.
//
// A board has a few dozen countries, and the path searches copy, fill and empty these sets many
// times a think: the set is a sorted array, so a copy into a set that already has the room and
// every insert and erase run without touching the heap.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "game/rules/country.h"

struct CLocalAIPlayer_CountryOrder {
  bool operator()(const CCountry* a, const CCountry* b) const {
    if (a->GetContinentIndex() != b->GetContinentIndex()) return a->GetContinentIndex() < b->GetContinentIndex();
    return a->GetIndex() < b->GetIndex();
  }
};

class CLocalAIPlayer_CountrySet {
public:
  using const_iterator = std::vector<CCountry*>::const_iterator;

  CLocalAIPlayer_CountrySet() = default;
  CLocalAIPlayer_CountrySet(std::initializer_list<CCountry*> countries) {
    for (CCountry* country : countries) insert(country);
  }

  const_iterator begin() const { return m_items.begin(); }
  const_iterator end() const { return m_items.end(); }
  bool empty() const { return m_items.empty(); }
  size_t size() const { return m_items.size(); }
  void clear() { m_items.clear(); }
  // Room for n countries, so later inserts and copies into the set do not allocate.
  void reserve(size_t n) { m_items.reserve(n); }

  size_t count(const CCountry* country) const {
    return Holds(Find(country), country) ? 1 : 0;
  }
  // True when the country was not in the set.
  bool insert(CCountry* country) {
    const auto at = Find(country);
    if (Holds(at, country)) return false;
    m_items.insert(at, country);
    return true;
  }
  template <typename It> void insert(It first, It last) {
    for (; first != last; ++first) insert(*first);
  }
  size_t erase(const CCountry* country) {
    const auto at = Find(country);
    if (!Holds(at, country)) return 0;
    m_items.erase(at);
    return 1;
  }

private:
  // Countries are the same place when their board positions are (as std::set would see them).
  template <typename It> bool Holds(It at, const CCountry* country) const {
    return at != m_items.end() && !CLocalAIPlayer_CountryOrder()(country, *at);
  }
  std::vector<CCountry*>::iterator Find(const CCountry* country) {
    return std::lower_bound(m_items.begin(), m_items.end(), country, CLocalAIPlayer_CountryOrder());
  }
  std::vector<CCountry*>::const_iterator Find(const CCountry* country) const {
    return std::lower_bound(m_items.begin(), m_items.end(), country, CLocalAIPlayer_CountryOrder());
  }

  std::vector<CCountry*> m_items;
};
