/*
 * Keeps unsigned 32-bit settings in a text file of bracketed section headings and "name = number"
 * lines. Constructing a store parses the file once into a map keyed by upper-cased section,
 * backslash and name, so lookups ignore case. ReadValue asks the environment first and the map
 * second. WriteValue works on the file alone: it reads the lines afresh, changes one and replaces
 * the file, so a store that is already loaded keeps its old value.
 */
#include "platform/os/settings_store.h"

#include "platform/os/user_file.h"
#include "platform/os/user_file_write.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace XK {
namespace {

// A settings file larger than this is not one (it holds a line a setting).
constexpr size_t kMaxSettingsFile = size_t{64} << 10;

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// Returns a view into the caller's characters, so the text behind it must outlive the result.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) {
    s.remove_prefix(1);
  }
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) {
    s.remove_suffix(1);
  }
  return s;
}

} // namespace

// Accepts decimal, or hexadecimal after 0x: "0x1F" gives 31, while "010" is decimal 10. *out is
// left alone on failure.
bool xk_Os_ParseU32(std::string_view text, uint32_t* out) {
  text = Trim(text);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) {
    return false;
  }
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The number must fill the whole text: "12abc", "-1" and 4294967296 (out of range) all fail.
  if (ec != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  *out = value;
  return true;
}

SettingsStore::SettingsStore(const std::filesystem::path& file, std::string envPrefix)
    : m_envPrefix(std::move(envPrefix)) {
  const UserFileRead read = xk_Os_ReadUserFile(file, kMaxSettingsFile);
  if (read.status != UserFileStatus::Read && read.status != UserFileStatus::Missing) {
    std::fprintf(stderr, "SETTINGS: [%s] %s; its settings are not read\n", file.c_str(), read.problem.c_str());
  }
  std::istringstream in(read.bytes);
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    std::string_view s = Trim(line);
    if (s.empty() || s.front() == '#' || s.front() == ';') {
      continue;
    }
    if (s.front() == '[') {
      // "[ Video ]" becomes "VIDEO". A heading without its closing bracket resets the section to
      // empty, so the lines after it don't land in the previous section.
      section = s.back() == ']' ? Upper(Trim(s.substr(1, s.size() - 2))) : std::string();
      continue;
    }
    size_t eq = s.find('=');
    uint32_t value = 0;
    if (eq == std::string_view::npos || !xk_Os_ParseU32(s.substr(eq + 1), &value)) {
      continue;
    }
    std::string_view name = Trim(s.substr(0, eq));
    if (!name.empty()) {
      // "Width = 0x280" under [Video] is stored as VIDEO\WIDTH with 640; a later duplicate
      // replaces an earlier one.
      m_values[section + "\\" + Upper(name)] = value;
    }
  }
}

bool SettingsStore::ReadValue(std::string_view section, std::string_view name, uint32_t* out) const {
  // The variable name leaves the section out, so one variable overrides that name in every
  // section. With prefix "APP", "Full Screen" is looked up as APP_FULL_SCREEN. A value that
  // doesn't parse falls through to the map.
  if (!m_envPrefix.empty()) {
    std::string var = m_envPrefix + "_";
    for (char c : Upper(name)) {
      var += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    const char* env = std::getenv(var.c_str());
    uint32_t value = 0;
    if (env && xk_Os_ParseU32(env, &value)) {
      *out = value;
      return true;
    }
  }
  auto it = m_values.find(Upper(section) + "\\" + Upper(name));
  if (it == m_values.end()) {
    return false;
  }
  *out = it->second;
  return true;
}

bool SettingsStore::WriteValue(const std::filesystem::path& file, std::string_view section, std::string_view name,
                               uint32_t value) {
  // What cannot be read is not written over: it may hold the player's settings.
  const UserFileRead read = xk_Os_ReadUserFile(file, kMaxSettingsFile);
  if (read.status != UserFileStatus::Read && read.status != UserFileStatus::Missing) {
    std::fprintf(stderr, "SETTINGS: [%s] %s; it is not written\n", file.c_str(), read.problem.c_str());
    return false;
  }
  std::vector<std::string> lines;
  {
    std::istringstream in(read.bytes);
    for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
    }
  }
  const std::string wantedSection = Upper(section);
  const std::string wantedName = Upper(name);
  const std::string entry = std::string(name) + " = " + std::to_string(value);
  // The value's line in its section, or the end of that section.
  bool inSection = false;
  // Stays at the end of the file unless another heading follows the wanted section. With "[A]", "x
  // = 1", "[B]", adding y to A stops at index 2 and inserts before "[B]".
  size_t sectionEnd = lines.size();
  bool sectionSeen = false;
  bool written = false;
  for (size_t i = 0; i < lines.size() && !written; ++i) {
    const std::string_view s = Trim(lines[i]);
    if (!s.empty() && s.front() == '[') {
      if (inSection) {
        sectionEnd = i;
        break;
      }
      inSection = s.back() == ']' && Upper(Trim(s.substr(1, s.size() - 2))) == wantedSection;
      sectionSeen |= inSection;
      continue;
    }
    const size_t eq = s.find('=');
    if (inSection && eq != std::string_view::npos && Upper(Trim(s.substr(0, eq))) == wantedName) {
      // The whole line is replaced, so a hexadecimal value comes back as decimal.
      lines[i] = entry;
      written = true;
    }
  }
  if (!written && sectionSeen) {
    lines.insert(lines.begin() + std::ptrdiff_t(sectionEnd), entry);
  } else if (!written) {
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::string text;
  for (const std::string& line : lines) text += line + '\n';
  return xk_Os_ReplaceUserFile(file, text.data(), text.size());
}

// An empty variable counts as unset. The temporary directory is the last resort, and that call
// throws when there is none.
std::filesystem::path SettingsStore::DefaultFile(std::string_view app) {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  if (xdg && *xdg) {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = std::filesystem::temp_directory_path();
  }
  return base / std::string(app) / "settings.cfg";
}

} // namespace XK
