/*
 * Computes SHA-256 digests, either of bytes handed over in parts or of the start of an open file.
 * A context must pass through Init, then Update zero or more times, then Final; the digest does
 * not depend on how the input was cut into parts. Update sends whole 64-byte blocks to Transform
 * and keeps the remainder in the context, where Final pads it. HashFile runs the same sequence
 * over pieces read through the file-function table.
 */
#include "engine/foundation/files/sha256.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/files/file_io.h"

#include <cstring>

namespace {

constexpr uint32_t kRound[64] = {
  0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01,
  0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc,
  0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
  0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
  0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116, 0x1e376c08,
  0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
  0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// A multiple of 64 (16384 blocks), so full pieces go straight to Transform and leave nothing in
// the context's block.
constexpr size_t kPiece = 1048576;

// n must be 1 to 31: with 0 the left shift would be by 32, which is undefined. The calls here use
// 2 to 25.
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline uint32_t LoadBig(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

// Updates state in place. A count of 0 reads nothing and changes nothing, which Update relies on
// when it has less than a block.
void xk_Sha256_Transform(uint32_t state[8], const uint8_t* blocks, size_t count) {
  uint32_t w[64];
  for (size_t b = 0; b < count; ++b, blocks += 64) {
    for (int i = 0; i < 16; ++i) w[i] = LoadBig(blocks + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], bb = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = bb;
      bb = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += bb;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

void xk_Sha256_Init(XK::Sha256* c) {
  static const uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(c->state, kInitial, sizeof kInitial);
  c->bits = 0;
}

void xk_Sha256_Update(XK::Sha256* c, const void* data, size_t bytes) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Must be read before bits is raised, since the fill of the block is not stored but derived from
  // the old total.
  size_t used = static_cast<size_t>((c->bits / 8) % 64);
  c->bits += static_cast<uint64_t>(bytes) * 8;
  if (used) {
    // With 60 bytes held and 10 arriving, 4 complete the block and the other 6 end up at its
    // start.
    const size_t take = bytes < 64 - used ? bytes : 64 - used;
    std::memcpy(c->block + used, p, take);
    p += take;
    bytes -= take;
    // The block is still not full. Going on would copy to the block's start over bytes already
    // held.
    if (used + take < 64) return;
    xk_Sha256_Transform(c->state, c->block, 1);
  }
  xk_Sha256_Transform(c->state, p, bytes / 64);
  std::memcpy(c->block, p + bytes / 64 * 64, bytes % 64);
}

void xk_Sha256_Final(XK::Sha256* c, uint8_t digest[32]) {
  // Taken before padding, because the padding goes through Update and raises c->bits too.
  const uint64_t bits = c->bits;
  const uint8_t pad = 0x80;
  xk_Sha256_Update(c, &pad, 1);
  const uint8_t zero = 0;
  while ((c->bits / 8) % 64 != 56) xk_Sha256_Update(c, &zero, 1);
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  xk_Sha256_Update(c, length, 8);
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) digest[4 * i + k] = static_cast<uint8_t>(c->state[i] >> (24 - 8 * k));
  }
}

bool xk_Sha256_HashFile(long long count, XK::FileHandle* handle, uint8_t digest[32]) {
  if (count == -1) {
    if (!handle) {
      xk_SetLastError(XK::ERR_FILE_NOT_FOUND);
      return false;
    }
    count = handle->length;
  }
  // An empty file is refused as well, so true always means at least one byte was hashed.
  if (count <= 0 || !handle) return false;
  const XK::FileFunctions& f = xk_FileIO_Functions();
  if (f.Fseek(handle, 0, SEEK_SET) != 0) return false;
  auto* piece = static_cast<uint8_t*>(xk_Mem_AllocPlain(kPiece));
  if (!piece) return false;
  XK::Sha256 context;
  xk_Sha256_Init(&context);
  bool ok = true;
  while (count > 0 && ok) {
    const size_t want = count < static_cast<long long>(kPiece) ? static_cast<size_t>(count) : kPiece;
    xk_Loading_Tick();
    ok = f.Fread(piece, 1, want, handle) == want;
    if (ok) xk_Sha256_Update(&context, piece, want);
    count -= static_cast<long long>(want);
  }
  xk_Mem_Free(piece);
  // After a short read the digest is left unwritten.
  if (ok) xk_Sha256_Final(&context, digest);
  return ok;
}
