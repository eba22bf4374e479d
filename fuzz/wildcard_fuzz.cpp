// Wildcard patterns: the input is a name, a zero byte and a pattern.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/files/wad.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string name = input.substr(0, split);
  const std::string pattern = split == std::string::npos ? input : input.substr(split + 1);
  xk_WildcardMatch(name.c_str(), pattern.c_str());
  return 0;
}
