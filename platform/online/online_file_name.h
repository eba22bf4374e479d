#pragma once
// The names cloud files may have: 1 to kOnlineFileNameMax bytes of printable ASCII, no
// path separator ('/' or '\\'), no ':' and no leading '.', so "..", hidden files and the
// local backend's temporary files can never be named. Pure; any thread.

#include <string_view>

namespace XK {

inline constexpr size_t kOnlineFileNameMax = 64;

bool xk_Online_IsValidFileName(std::string_view name);

// The same check for a name a caller passed as a C string, which may be null.
inline bool xk_Online_IsValidFileName(const char* name) {
  return name && xk_Online_IsValidFileName(std::string_view(name));
}

} // namespace XK
