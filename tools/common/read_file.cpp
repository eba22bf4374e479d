/*
 * Copies the file whole through a string stream; an empty file gives empty text and true.
 */
#include "tools/common/read_file.h"

#include <fstream>
#include <sstream>

bool xk_Tool_ReadFile(const std::string& path, std::string* text)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return true;
}
