#pragma once
// CCountryRef: how every part of the game names a country of the board, by the pair
// (continent index, country index). (-1, -1) is no country. A reference is a plain value and
// says nothing about whether the board holds that country: CBoard::IsOnBoard answers that,
// and anything read from a file, a packet or a script is checked with it before use.

class CCountryRef {
public:
  int continent = -1;
  int country = -1;

  constexpr CCountryRef() = default;
  constexpr CCountryRef(int continentIndex, int countryIndex) : continent(continentIndex), country(countryIndex) {}

  constexpr void Set(int continentIndex, int countryIndex) { continent = continentIndex; country = countryIndex; }
  constexpr void Assign(const CCountryRef& other) { *this = other; }
  constexpr void Reset() { continent = -1; country = -1; }
  // Valid unless either index is -1.
  constexpr bool IsValid() const { return continent != -1 && country != -1; }
  constexpr const CCountryRef& Get() const { return *this; }

  constexpr bool operator==(const CCountryRef&) const = default;
};
