#include "platform/online/hub/hub_secret.h"

#include "platform/online/local/atomic_file.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace XK {

std::string xk_Online_HubKeyFileName(uint32_t account) {
  return "hub_account_" + std::to_string(account) + ".key";
}

bool xk_Online_HubSecret(const std::filesystem::path& folder, uint32_t account, HubToken* out, std::string* why) {
  const std::filesystem::path file = folder / xk_Online_HubKeyFileName(account);
  const auto refuse = [&](const std::string& what) {
    *why = file.string() + " " + what;
    return false;
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (std::filesystem::is_directory(status)) return refuse("is a folder, not a key file");
  if (std::filesystem::exists(status)) {
    std::ifstream in(file);
    if (!in) return refuse("cannot be read");
    std::string text;
    if (!(in >> text)) return refuse("is empty");
    const size_t digits = out->size() * 2;
    if (text.find_first_not_of("0123456789abcdef") != std::string::npos)
      return refuse("is not hexadecimal (it must hold " + std::to_string(digits) + " digits 0-9, a-f)");
    if (text.size() != digits)
      return refuse("holds " + std::to_string(text.size()) + " digits where the key has " + std::to_string(digits));
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return true;
  }
  if (ec && ec != std::errc::no_such_file_or_directory) return refuse("cannot be reached: " + ec.message());
  if (!HubFillRandom(out)) return refuse("cannot be made: no random source");
  std::string text;
  char pair[3];
  for (uint8_t byte : *out) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  text += '\n';
  std::filesystem::create_directories(folder, ec);
  return xk_Online_WriteFileAtomic(file, text.data(), text.size()) || refuse("cannot be written");
}

} // namespace XK
