/*
 * Checks cloud file names byte by byte; bytes above 0x7E fail whether char is signed or unsigned.
 */
#include "platform/online/online_file_name.h"

namespace XK {

bool xk_Online_IsValidFileName(std::string_view name) {
  if (name.empty() || name.size() > kOnlineFileNameMax || name.front() == '.') return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

} // namespace XK
