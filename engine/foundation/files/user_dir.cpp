#include "engine/foundation/files/user_dir.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex g_lock;
std::string g_override;
std::string g_resolved;

std::string DefaultDir() {
  if (const char* env = std::getenv("TOLMARAN_USER_DIR"); env && *env) return env;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/tolmaran";
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/tolmaran";
  return "tolmaran-user";
}

} // namespace

void xk_UserDir_Set(const char* path) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_override = path ? path : "";
  g_resolved.clear();
}

const std::string& xk_UserDir_Get() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_resolved.empty()) {
    std::string dir = g_override.empty() ? DefaultDir() : g_override;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    g_resolved = dir;
  }
  return g_resolved;
}

std::string xk_UserDir_File(const char* name) {
  return xk_UserDir_Get() + "/" + (name ? name : "");
}
