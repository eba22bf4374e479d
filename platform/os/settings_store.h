#pragma once
// Machine settings that a Windows build would keep in the registry: 32-bit values by
// section and name, read from a small text file with environment overrides.
//
// File format, one value a line; blank lines and lines starting with '#' or ';' are skipped:
//   [SOFTWARE\Pellor\Tolmaran]
//   language = 2
// Values are decimal or 0x-prefixed hexadecimal and must fit 32 bits; a malformed line is
// ignored, never guessed at. An environment variable "<PREFIX>_<NAME>" (name upper-cased,
// non-alphanumerics as '_') overrides the value of that name in every section.
// The file is read once, at construction; WriteValue changes one value in the file itself.
//
// Threads: a store is immutable once made, so any thread may read it (the environment must
// not change meanwhile). xk_Os_ParseU32 and DefaultFile may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace XK {

class SettingsStore {
public:
  SettingsStore() = default;
  SettingsStore(const std::filesystem::path& file, std::string envPrefix);

  // Writes the value into *out and returns true when (section, name) has one.
  // Sections and names compare without regard to case.
  bool ReadValue(std::string_view section, std::string_view name, uint32_t* out) const;

  // Sets (section, name) to value in the file, keeping every other line as it stands (the
  // value's own line is replaced, or added at the end of its section, or the section is added);
  // the file and its folder are made when missing. Written whole beside the file and renamed
  // over it, so a failed write leaves the old file: false then.
  static bool WriteValue(const std::filesystem::path& file, std::string_view section, std::string_view name, uint32_t value);

  // The default file: "<config dir>/<app>/settings.cfg", the config dir being
  // $XDG_CONFIG_HOME or ~/.config.
  static std::filesystem::path DefaultFile(std::string_view app);

private:
  std::map<std::string, uint32_t> m_values;  // "section\name", upper case
  std::string m_envPrefix;
};

// Parses a decimal or 0x-hexadecimal 32-bit value; false for anything else.
bool xk_Os_ParseU32(std::string_view text, uint32_t* out);

} // namespace XK
