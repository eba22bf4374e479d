#pragma once
// The RC4 stream cipher used for enciphered text in archives.
//
// The key is 1 to 256 bytes, repeated over the 256 key-schedule positions; no keystream
// bytes are discarded. Enciphering and deciphering are the same operation.
//
// Threads: any; no shared state.

#include <cstddef>
#include <cstdint>

// XORs `count` bytes of `data` in place with the keystream, starting at keystream byte 0.
void xk_RC4_Apply(const uint8_t* key, int keyLength, uint8_t* data, size_t count);
