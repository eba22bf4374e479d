/*
 * Keeps one 16-byte secret per account number in a text file of lower-case hex digits, so later
 * calls hand back the token the first one made. A file that exists is narrowed to its owner,
 * checked and decoded; only a missing one leads to fresh random bytes and a write. The name test
 * rebuilds names with the same function that picks the file, so the two agree on spelling.
 */
#include "platform/online/hub/hub_secret.h"

#include "platform/os/user_file_write.h"
#include "platform/online/online_host.h"
#include "platform/os/user_file.h"

#include <charconv>
#include <cstdio>
#include <sstream>
#include <string>
#include <system_error>

namespace XK {
namespace {

// A key file holds 32 digits and a line end; anything much larger is not one.
constexpr size_t kMaxKeyFile = 4096;
// "hub_account_<N>.key".
constexpr std::string_view kKeyFileStart = "hub_account_";
constexpr std::string_view kKeyFileEnd = ".key";

// A key others may read is made the owner's alone: whoever reads it may play as the account.
void KeepToOwner(const std::filesystem::path& file) {
  // For example, mode 0644 masked with 0077 leaves 0044, so the file is reset to 0600, while 0600
  // leaves nothing and returns early. A failed change is only logged, and the caller goes on to
  // use the key.
  std::error_code ec;
  const std::filesystem::perms perms = std::filesystem::status(file, ec).permissions();
  const std::filesystem::perms others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
  if (ec || (perms & others) == std::filesystem::perms::none) return;
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(perms));
  if (ec)
    xk_Online_Log("ONLINE: [%s] The key file is open to others (%s) and cannot be made the owner's only: %s\n", file.c_str(), mode,
                  ec.message().c_str());
  else
    xk_Online_Log("ONLINE: [%s] The key file was open to others (%s); it is the owner's only now (0600)\n", file.c_str(), mode);
}

} // namespace

std::string xk_Online_HubKeyFileName(uint32_t account) {
  return std::string(kKeyFileStart) + std::to_string(account) + std::string(kKeyFileEnd);
}

bool xk_Online_IsHubKeyFileName(std::string_view name) {
  if (!name.starts_with(kKeyFileStart) || !name.ends_with(kKeyFileEnd)) return false;
  // The start ends in "_" and the end begins with ".", so the two cannot overlap and the length
  // here never wraps. With nothing between them the parse below fails.
  const std::string_view digits = name.substr(kKeyFileStart.size(), name.size() - kKeyFileStart.size() - kKeyFileEnd.size());
  uint32_t account = 0;
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), account);
  // The name the account's file has, and no other spelling of the number ("+1", "01").
  return error == std::errc() && stop == digits.data() + digits.size() && name == xk_Online_HubKeyFileName(account);
}

// On false, *why names the file and the reason, and *out may already have been overwritten.
bool xk_Online_HubSecret(const std::filesystem::path& folder, uint32_t account, HubToken* out, std::string* why) {
  const std::filesystem::path file = folder / xk_Online_HubKeyFileName(account);
  const auto refuse = [&](const std::string& what) {
    *why = file.string() + " " + what;
    return false;
  };
  std::error_code ec;
  const UserFileRead read = xk_Os_ReadUserFile(file, kMaxKeyFile);
  if (read.status == UserFileStatus::NotAFile) return refuse(read.problem.substr(0, read.problem.find(',')) + ", not a key file");
  // Only a missing file may lead to a new key: replacing one that merely failed to read would lose
  // the secret the hub already ties to the account.
  if (read.status != UserFileStatus::Read && read.status != UserFileStatus::Missing) return refuse(read.problem);
  if (read.status == UserFileStatus::Read) {
    KeepToOwner(file);
    std::istringstream in(read.bytes);
    std::string text;
    // Takes the first word only, which drops the line end.
    if (!(in >> text)) return refuse("is empty");
    const size_t digits = out->size() * 2;
    if (text.find_first_not_of("0123456789abcdef") != std::string::npos)
      return refuse("is not hexadecimal (it must hold " + std::to_string(digits) + " digits 0-9, a-f)");
    if (text.size() != digits)
      return refuse("holds " + std::to_string(text.size()) + " digits where the key has " + std::to_string(digits));
    // Both checks above must come first: they keep stoul from throwing and substr in range. "0a"
    // becomes 10.
    for (size_t i = 0; i < out->size(); ++i) (*out)[i] = uint8_t(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return true;
  }
  if (!HubFillRandom(out)) return refuse("cannot be made: no random source");
  std::string text;
  char pair[3];
  for (uint8_t byte : *out) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  text += '\n';
  // The error code only keeps this from throwing; the write below decides the outcome.
  std::filesystem::create_directories(folder, ec);
  return xk_Os_ReplaceUserFile(file, text.data(), text.size()) || refuse("cannot be written");
}

} // namespace XK
