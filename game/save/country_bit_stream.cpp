/*
 * Packs each country into one byte through the engine's bit buffer and unpacks it again. Both
 * directions go through the fields in the same order and widths, so a change to one must be made
 * in the other, or older bytes read back as different countries.
 */
#include "game/save/country_bit_stream.h"

#include "engine/foundation/bits/bit_stream.h"

#include <cstring>
#include <memory>

namespace {

struct StreamDeleter {
  void operator()(XK::BitStream* stream) const { xk_BitStream_Destroy(stream); }
};
using StreamPtr = std::unique_ptr<XK::BitStream, StreamDeleter>;

constexpr int kBitsPerCountry = 8;

} // namespace

bool WriteCountryBits(const CCountryBits* countries, int count, uint8_t* field)
{
  std::memset(field, 0, kCountryBitFieldBytes);
  if (count < 0 || static_cast<size_t>(count) > kCountryBitFieldBytes)
    return false;
  if (count == 0)
    return true;
  StreamPtr stream(xk_BitStream_CreateWriter(nullptr, 0, kCountryBitFieldBytes));
  if (!stream)
    return false;
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    // Owner 5 with a city and a woken crypt gives 00101 1 0 1, the byte 0x2D. The mask keeps the
    // low five bits, so an owner of 32 would be stored as 0.
    ok &= xk_BitStream_WriteValue(5, countries[i].owner & 31, stream.get(), true);
    ok &= xk_BitStream_WriteValue(1, countries[i].city ? 1 : 0, stream.get(), true);
    ok &= xk_BitStream_WriteValue(1, countries[i].capital ? 1 : 0, stream.get(), true);
    ok &= xk_BitStream_WriteValue(1, countries[i].cryptAwake ? 1 : 0, stream.get(), true);
  }
  if (!ok)
    return false;
  // At eight bits a country, `count` countries fill exactly `count` bytes; the rest of the field
  // keeps its zeros.
  std::memcpy(field, stream->data, static_cast<size_t>(count));
  return true;
}

bool ReadCountryBits(const uint8_t* field, int count, CCountryBits* countries)
{
  if (count < 0 || static_cast<size_t>(count) > kCountryBitFieldBytes)
    return false;
  if (count == 0)
    return true;
  StreamPtr stream(xk_BitStream_CreateReader(field, static_cast<uint32_t>(count * kBitsPerCountry)));
  if (!stream)
    return false;
  for (int i = 0; i < count; ++i) {
    uint8_t owner = 0, city = 0, capital = 0, awake = 0;
    xk_BitStream_ReadBits(stream.get(), &owner, 5);
    xk_BitStream_ReadBits(stream.get(), &city, 1);
    xk_BitStream_ReadBits(stream.get(), &capital, 1);
    xk_BitStream_ReadBits(stream.get(), &awake, 1);
    // The reader leaves the bits it read at the top of the byte: owner 5 arrives as 00101000 and
    // is shifted down by 3, and a single flag sits in bit 7.
    countries[i].owner = static_cast<uint8_t>(owner >> 3);
    countries[i].city = (city >> 7) != 0;
    countries[i].capital = (capital >> 7) != 0;
    countries[i].cryptAwake = (awake >> 7) != 0;
  }
  return !stream->overrun;
}
