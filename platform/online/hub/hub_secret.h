#pragma once
// The account's secret for the hub: 16 random bytes made the first time the account logs on to a
// hub from this user folder, kept in "<user data>/online/hub_account_<N>.key" (32 hex digits,
// readable by its owner only) and sent in every Hello. The hub lets in only the secret the
// account was first used with, so a copy of the game elsewhere cannot take the account over.
//
// Threads: main thread only.

#include "platform/online/hub/hub_protocol.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace XK {

// The key file's name of an account: "hub_account_<N>.key".
std::string xk_Online_HubKeyFileName(uint32_t account);
// Whether the name is an account's key file name.
bool xk_Online_IsHubKeyFileName(std::string_view name);
// Reads the account's secret from `folder`, making and storing a new one when there is none. A
// file that is not 32 hex digits is left alone and refused (false, `why` naming the file and
// what is wrong with it), since replacing it would lock the player out of the account for good.
bool xk_Online_HubSecret(const std::filesystem::path& folder, uint32_t account, HubToken* out, std::string* why);

} // namespace XK
