#pragma once
// Machine settings by key and value name, in place of registry reads. The values live in
// the settings store of the OS layer (a settings file in the user's config folder,
// "<config>/<application name>/settings.cfg", with environment overrides
// "<APPLICATION NAME>_<VALUE NAME>"), opened by xk_Registry_Open. Main thread.

#include <cstdint>
#include <string_view>

namespace XK {

// The key and root the game reads its values from.
inline constexpr std::string_view kRegistryProductKey = "SOFTWARE\\Pellor\\Tolmaran";
inline constexpr int kRegistryMachineRoot = 0;

// Opens the settings of the application `appName` (re-reads them when called again).
void xk_Registry_Open(std::string_view appName);
// Forgets them; reads fail until the next open.
void xk_Registry_Close();

// Reads a 32-bit value; true only when it exists. The root selects nothing here: one
// store serves every root.
bool xk_Registry_ReadValue(std::string_view subkey, int root, std::string_view name, uint32_t* out);

} // namespace XK
