/*
 * Converts statistics snapshots to lines of text and back, and reads or replaces the file that
 * holds them. Writer and parser apply the same name check, so a name that is written can also be
 * read back.
 */
#include "platform/online/local/local_stats_file.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/os/user_file_write.h"
#include "platform/online/online_host.h"
#include "platform/os/user_file.h"

namespace XK {
namespace {

// A statistics file larger than this is damaged (one line a statistic or an achievement).
constexpr size_t kMaxStatsFile = size_t{1} << 20;

// A space inside a name would split it into two fields when read. Where char is signed, bytes from
// 0x80 up are negative and fail the first comparison; where it is unsigned they fail the second.
bool IsName(const std::string& name) {
  if (name.empty() || name.size() > 128) return false;
  for (char c : name) {
    if (c <= 0x20 || c > 0x7E) return false;
  }
  return true;
}

bool ParseS32(const std::string& text, int32_t* out) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, *out);
  // The whole text must be used up: "12x" stops at the x and fails, and 2147483648 fails as out of
  // range.
  return error == std::errc() && at == end;
}

// A snapshot from the file's text (bad lines skipped).
OnlineStatsSnapshot ParseStats(const std::string& text) {
  OnlineStatsSnapshot values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string kind, name, value, extra;
    // Exactly three fields are required, so a line such as "stat name 5 6" is skipped for its
    // fourth.
    if (!(fields >> kind >> name >> value) || (fields >> extra) || !IsName(name)) continue;
    int32_t number = 0;
    if (!ParseS32(value, &number)) continue;
    // An achievement value other than 0 or 1 and an unknown kind match neither test and are
    // dropped. When a name is repeated, the last line wins.
    if (kind == "achievement" && (number == 0 || number == 1)) values.achievements[name] = number == 1;
    if (kind == "stat") values.stats[name] = number;
  }
  return values;
}

} // namespace

std::string xk_Online_FormatStats(const OnlineStatsSnapshot& values) {
  std::string text;
  for (const auto& [name, achieved] : values.achievements) {
    if (IsName(name)) text += "achievement " + name + (achieved ? " 1\n" : " 0\n");
  }
  for (const auto& [name, value] : values.stats) {
    if (IsName(name)) text += "stat " + name + " " + std::to_string(value) + "\n";
  }
  return text;
}

// The output is cleared first, so a failed read leaves an empty snapshot rather than old values.
bool xk_Online_ReadStatsFile(const std::filesystem::path& file, OnlineStatsSnapshot* out) {
  *out = {};
  const UserFileRead read = xk_Os_ReadUserFile(file, kMaxStatsFile);
  if (read.status == UserFileStatus::Missing) return true;
  if (read.status != UserFileStatus::Read) {
    xk_Online_Log("ONLINE: [%s] The statistics cannot be read: it %s\n", file.c_str(), read.problem.c_str());
    return false;
  }
  *out = ParseStats(read.bytes);
  return true;
}

bool xk_Online_WriteStatsFile(const std::filesystem::path& file, const OnlineStatsSnapshot& values) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  const std::string text = xk_Online_FormatStats(values);
  // Only the outcome of the replacement is reported; the folder's error code is not looked at.
  return xk_Os_ReplaceUserFile(file, text.data(), text.size());
}

} // namespace XK
