/*
 * Tests the name's length before its characters, so the unbounded searches run only on a string
 * known to end.
 */
#include "game/frontend/movie_name.h"

#include <cstring>

bool xk_Movie_IsNameAcceptable(const char* name, std::size_t maxLength)
{
  if (!name || !name[0])
    return false;
  const std::size_t length = strnlen(name, maxLength + 1);
  if (length > maxLength)
    return false;
  if (std::strpbrk(name, "\\/:") || std::strstr(name, ".."))
    return false;
  return true;
}
