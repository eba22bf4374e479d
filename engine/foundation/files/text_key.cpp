/*
 * Keeps one key for the whole process and reads the environment only if the key is asked for
 * before anything was set.
 */
#include "engine/foundation/files/text_key.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t g_key[256];
int g_length = -1; // -1: not set yet, take the environment on first use

} // namespace

void xk_WAD_SetTextKey(const uint8_t* key, int length) {
  // A null key stores 0, not -1, so clearing the key also rules out the environment.
  g_length = key ? std::clamp(length, 0, 256) : 0;
  if (g_length > 0) std::memcpy(g_key, key, static_cast<size_t>(g_length));
}

bool xk_WAD_GetTextKey(const uint8_t** key, int* length) {
  if (g_length < 0) {
    const char* env = std::getenv("TOLMARAN_TEXT_KEY");
    xk_WAD_SetTextKey(reinterpret_cast<const uint8_t*>(env), env ? static_cast<int>(std::strlen(env)) : 0);
  }
  *key = g_key;
  *length = g_length;
  return true;
}
