/*
 * Holds one settings store, replaced whole at each open; reads fail while there is none.
 */
#include "engine/foundation/system/registry.h"

#include "platform/os/settings_store.h"

#include <cctype>
#include <memory>
#include <string>

namespace XK {
namespace {

std::unique_ptr<SettingsStore> g_store;

} // namespace

void xk_Registry_Open(std::string_view appName) {
  std::string prefix;
  for (char c : appName) {
    // "Corvale Application" becomes "CORVALE_APPLICATION". The unsigned char casts matter because
    // the ctype functions do not accept negative values.
    prefix += std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : '_';
  }
  g_store = std::make_unique<SettingsStore>(SettingsStore::DefaultFile(appName), prefix);
}

void xk_Registry_Close() {
  g_store.reset();
}

bool xk_Registry_ReadValue(std::string_view subkey, int, std::string_view name, uint32_t* out) {
  return g_store && g_store->ReadValue(subkey, name, out);
}

} // namespace XK
