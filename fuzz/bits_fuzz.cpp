// Bit readers, memory cursors, the bit stream and the unpackers of quantised values.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/bits/bit_pack.h"
#include "engine/foundation/bits/bit_stream.h"
#include "engine/foundation/bits/quantise.h"

#include <cstring>

// Makes four independent passes over the same input, each from its first byte, discarding what it
// decodes. The first two loop until their reader flags an overrun, the third until a read fails.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* end = data + size;
  XK::BitReader bits{data, end};
  XK::MemReader mem{data, end};
  // The first byte chooses the read sizes of this run.
  const int count = size ? 1 + data[0] % 32 : 1;
  while (!bits.overrun) {
    xk_Bits_ReadBits(&bits, count);
    // count is 1 to 32, so this width is too: 5 pairs with 28.
    xk_Bits_ReadBitsB(&bits, 33 - count);
    xk_Bits_ReadBit(&bits);
    xk_Bits_ReadByte(&bits);
  }
  char field[XK::MEM_STRING_FIELD];
  while (!mem.overrun) {
    // The bytes left pick the next read: 12 left gives 12 % 7 = 5, a string.
    switch (size_t(mem.end - mem.at) % 7) {
      case 0: xk_Mem_ReadByte(&mem); break;
      case 1: xk_Mem_ReadU16(&mem); break;
      case 2: xk_Mem_ReadInt(&mem); break;
      case 3: xk_Mem_ReadInt64(&mem); break;
      case 4: xk_Mem_ReadFloat(&mem); break;
      case 5: xk_Mem_ReadString(&mem, field); break;
      default: xk_Mem_ReadVarInt(&mem); break;
    }
  }
  // Keeps the bit count within 32 bits: 0x1FFFFFFF bytes give 0xFFFFFFF8, and one more would wrap
  // to 0.
  if (size <= 0x1FFFFFFF) {
    XK::BitStream* stream = xk_BitStream_CreateReader(data, uint32_t(size * 8));
    // Widths below run from 2 to 33 bits, so 5 bytes at most.
    uint8_t out[8];
    while (xk_BitStream_ReadBits(stream, out, uint32_t(count) % 64 + 1)) xk_BitStream_ReadUnary(stream);
    xk_BitStream_WriteValue(3, 5, stream, true); // a reader refuses writes
    xk_BitStream_Destroy(stream);
  }
  if (size >= 12) {
    uint32_t words[2];
    std::memcpy(words, data, sizeof words);
    float range[2];
    // Ends at byte 12, hence the size check; raw bytes can make either float NaN or infinite.
    std::memcpy(range, data + 4, sizeof range);
    XK::xkV3 v;
    xk_Quant_UnpackVector21(words, range[0], range[1], &v);
    uint16_t packed[4];
    std::memcpy(packed, data + 4, sizeof packed);
    XK::xkM33 m;
    xk_Quant_UnpackRotation(packed, &m);
    xk_Quant_UnpackNormal(&v, data);
  }
  return 0;
}
