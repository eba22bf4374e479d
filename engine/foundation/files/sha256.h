#pragma once
// SHA-256 (FIPS 180-2), used to check archive signatures.
//
// Threads: a context belongs to one thread; xk_Sha256_HashFile uses its own block.

#include <cstddef>
#include <cstdint>

namespace XK {
struct FileHandle;

struct Sha256 {
  uint32_t state[8];
  uint64_t bits;
  uint8_t block[64];
};
} // namespace XK

void xk_Sha256_Init(XK::Sha256* context);
void xk_Sha256_Update(XK::Sha256* context, const void* data, size_t bytes);
void xk_Sha256_Final(XK::Sha256* context, uint8_t digest[32]);
void xk_Sha256_Transform(uint32_t state[8], const uint8_t* blocks, size_t count); // whole 64-byte blocks
// Hashes the first `count` bytes of an open file (-1: its whole length) in 1 MB pieces
// read through the file-function table; false on a short read or a null handle.
bool xk_Sha256_HashFile(long long count, XK::FileHandle* handle, uint8_t digest[32]);
