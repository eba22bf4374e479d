/*
 * Opens script files and turns the text of their values into numbers and strings, refusing
 * malformed fields. Text goes from ReadValue through ParseInts into the caller's array, and
 * ReadInts joins the two steps. Fail gives a loader one call that records, logs and returns its
 * error code, so it can end with that result.
 */
#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/log/log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace GameData {

int Fail(CGameDataError* error, int code, const char* file, const std::string& message)
{
  if (error) {
    error->code = code;
    error->file = file ? file : "";
    error->message = message;
  }
  xk_Log_Printf("GAMEDATA: [%s] %s", file ? file : "", message.c_str());
  return xk_SetLastError(code);
}

void ScriptCloser::operator()(XK::ScriptFile* reader) const
{
  xk_Script_Close(reader);
}

ScriptPtr Open(const char* name)
{
  return ScriptPtr(name ? xk_Script_Open(name) : nullptr);
}

const char* ReadValue(XK::ScriptFile* reader)
{
  return xk_Script_PeekEnd(reader);
}

namespace {

bool IsSeparator(char c)
{
  return c == ',' || c == ' ' || c == '\t';
}

} // namespace

bool ParseInts(const char* value, int* out, int count)
{
  if (!value)
    return false;
  const char* at = value;
  for (int i = 0; i < count; ++i) {
    while (IsSeparator(*at))
      ++at;
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(at, &end, 10);
    // A long can be wider than int, hence the range test beside ERANGE. The last test refuses "3x"
    // and "2.5", whose leftover text does not start with a separator.
    if (end == at || errno == ERANGE || number < INT_MIN || number > INT_MAX || (*end && !IsSeparator(*end)))
      return false;
    out[i] = static_cast<int>(number);
    at = end;
  }
  while (IsSeparator(*at))
    ++at;
  return *at == 0;
}

bool ParseFloat(const char* value, float* out)
{
  if (!value)
    return false;
  char* end = nullptr;
  const float number = std::strtof(value, &end);
  if (end == value || !std::isfinite(number))
    return false;
  while (IsSeparator(*end))
    ++end;
  if (*end)
    return false;
  *out = number;
  return true;
}

std::string FirstField(const char* value, size_t limit)
{
  const std::string_view text(value);
  // Without a comma or tab, find_first_of gives npos and min picks the limit. Blanks do not end
  // the field: "North Sea,4" gives "North Sea".
  return std::string(text.substr(0, std::min(text.find_first_of(",\t"), limit)));
}

bool ReadInts(XK::ScriptFile* reader, int* out, int count)
{
  return ParseInts(ReadValue(reader), out, count);
}

} // namespace GameData
