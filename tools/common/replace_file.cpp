/*
 * Writes to `path` with ".part" appended, then renames; a failure in either step removes the
 * temporary.
 */
#include "tools/common/replace_file.h"

#include <cstdio>
#include <fstream>
#include <string>

bool xk_Tool_ReplaceFile(const char* path, std::string_view bytes)
{
  const std::string temporary = std::string(path) + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings out a write error, such as a full disk, before the rename.
    if (!out.flush()) {
      out.close();
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}
