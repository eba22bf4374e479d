#pragma once
// The saved-game record's country bit stream: 8 bits a country in board order, written most
// significant bit first through the engine's bit buffer: owner (5 bits, 31 for none), city,
// capital, and whether the country's crypt has woken (0 in records written before it was kept,
// when the bit was reserved). The stream covers exactly its 80-byte field:
// it is sized to the countries it holds, never past the field's end.
// Any thread; no state.

#include <cstddef>
#include <cstdint>

struct CCountryBits {
  uint8_t owner = 31;
  bool city = false;
  bool capital = false;
  bool cryptAwake = false;
};

inline constexpr size_t kCountryBitFieldBytes = 80;

// Packs `count` (at most 80) countries into `field`, which is cleared first. False, with the
// field cleared, when count is above 80 or the bit buffer cannot be made.
bool WriteCountryBits(const CCountryBits* countries, int count, uint8_t* field);
// Unpacks `count` (at most 80) countries from the field. False when count is above 80.
bool ReadCountryBits(const uint8_t* field, int count, CCountryBits* countries);
