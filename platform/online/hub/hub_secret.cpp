#include "platform/online/hub/hub_secret.h"

#include "platform/online/local/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace XK {

bool xk_Online_HubSecret(const std::filesystem::path& folder, uint32_t account, HubToken* out) {
  const std::filesystem::path file = folder / ("hub_account_" + std::to_string(account) + ".key");
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    std::ifstream in(file);
    std::string text;
    if (!(in >> text) || text.size() != out->size() * 2 || text.find_first_not_of("0123456789abcdef") != std::string::npos)
      return false;
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return true;
  }
  if (ec || !HubFillRandom(out)) return false;
  std::string text;
  char pair[3];
  for (uint8_t byte : *out) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  text += '\n';
  std::filesystem::create_directories(folder, ec);
  return xk_Online_WriteFileAtomic(file, text.data(), text.size());
}

} // namespace XK
