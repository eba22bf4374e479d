#pragma once
// The check a script-supplied movie name passes before it becomes part of a movie path: the
// name is one file inside a movie folder, never a way out of it.

#include <cstddef>

// True for a non-empty name of at most maxLength characters that holds no path separator
// ('\\', '/', ':') and no "..". A null name is refused.
bool xk_Movie_IsNameAcceptable(const char* name, std::size_t maxLength);
