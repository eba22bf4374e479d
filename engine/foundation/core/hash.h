#pragma once
// The engine's hashes. Strings are zero-terminated 8-bit texts; the terminator is not hashed.
// All arithmetic wraps; pure functions, any thread.
//   xk_Hash_String64    FNV-1 64-bit (multiply, then xor), bytes sign-extended: shader names
//   xk_Hash_Block64     FNV-1 64-bit over an 80-byte record, bytes unsigned: vertex declarations
//   xk_Hash_String      start 0x050C5D1F, xor then multiply by the FNV 32-bit prime, bytes
//                       sign-extended: the network game's identifier
//   xk_Hash_StringNoCase  the same after folding A-Z to a-z: material and font names
//   xk_Hash_Buffer      FNV-1 32-bit (multiply, then xor), bytes unsigned: saved-file and state
//                       checksums
//   xk_Hash_Bytes64     FNV-1 64-bit over any bytes, bytes unsigned, continuing from a hash
//                       (xk_Hash_Bytes64Start to begin): what a drawing shows, to see it change
//   xk_Hash_NameNoCase  four-byte groups, each byte ANDed with 0xDF, xor then rotate left by one:
//                       image and model names

#include <cstddef>
#include <cstdint>

namespace XK {
inline constexpr size_t HASH_BLOCK64_SIZE = 80;
}

uint64_t xk_Hash_String64(const char* text);
uint64_t xk_Hash_Block64(const void* record);
uint32_t xk_Hash_String(const char* text);
uint32_t xk_Hash_StringNoCase(const char* text);
uint32_t xk_Hash_Buffer(size_t length, const void* bytes);
uint32_t xk_Hash_NameNoCase(const char* name);
inline constexpr uint64_t xk_Hash_Bytes64Start = 0xCBF29CE484222325ull;
uint64_t xk_Hash_Bytes64(uint64_t hash, const void* bytes, size_t length);
