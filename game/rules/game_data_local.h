#pragma once
// Helpers shared by the game data loaders of this area.

#include "engine/foundation/data/script_file.h"
#include "game/rules/game_data_error.h"

#include <memory>
#include <string>

namespace GameData {

// Room for any section header, tag or value the reader returns, and its terminator.
constexpr size_t kNameSize = kScriptValueMax + 2;

// Records a failure: fills the record when there is one, writes the engine's last error and
// logs one line. Returns the code.
int Fail(CGameDataError* error, int code, const char* file, const std::string& message);

// Closes the reader when it goes out of scope.
struct ScriptCloser {
  void operator()(XK::ScriptFile* reader) const;
};
using ScriptPtr = std::unique_ptr<XK::ScriptFile, ScriptCloser>;
ScriptPtr Open(const char* name);

// The next value of the current section, or null at a tag, a section header or the end (the
// cursor then stays where it was). The text lasts until the next read of any reader.
const char* ReadValue(XK::ScriptFile* reader);

// Reads `count` integers from a value whose numeric fields are separated by commas, blanks or
// tabs. Unlike the reader's own number reads, a field that is not a whole decimal number, or a
// missing field, makes it fail, so a malformed line is refused instead of read as a stale value.
bool ParseInts(const char* value, int* out, int count);
bool ParseFloat(const char* value, float* out);
// The value's first comma- or tab-separated field, cut to `limit` bytes.
std::string FirstField(const char* value, size_t limit);

// The next value read as `count` integers; false when there is no value or it is malformed.
bool ReadInts(XK::ScriptFile* reader, int* out, int count);

} // namespace GameData
