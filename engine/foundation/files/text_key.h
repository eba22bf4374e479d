#pragma once
// The engine's text key: the key that deciphers text entries of archives flagged as
// enciphered. It is a setting, never a constant of the program: the application sets it
// from its settings, and when nothing has set it the environment variable
// TOLMARAN_TEXT_KEY is used. Without a key enciphered text cannot be read.
//
// Threads: set it at start-up, before files are read.

#include <cstdint>

void xk_WAD_SetTextKey(const uint8_t* key, int length); // 0 to 256 bytes
// The key's bytes and length (0 when none is set); always true.
bool xk_WAD_GetTextKey(const uint8_t** key, int* length);
