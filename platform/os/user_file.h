#pragma once
// Reading the files of the user's folders (the display settings, the language setting, the
// online layer's files, profiles and saved games, the account key) without trusting what stands
// under their names: a file is opened without waiting (a FIFO would hold the open, and every
// read after it, until a writer came), checked on the open descriptor to be a regular file (a
// folder, a device, a FIFO or a socket is refused as "not a file") and read only when it holds
// at most the bound its kind sets, so no file can stop, hang or exhaust the program. A read that
// fails gives the reason in words for the log and the player.
// Any thread; no state.

#include <cstddef>
#include <filesystem>
#include <string>

namespace XK {

enum class UserFileStatus {
  Read,        // `bytes` holds the whole file
  Missing,     // nothing stands under the name
  NotAFile,    // a folder, a device, a FIFO or a socket
  TooLarge,    // more than the bound
  Unreadable,  // the system refused the open or a read
};

struct UserFileRead {
  UserFileStatus status = UserFileStatus::Missing;
  std::string bytes;
  // What is wrong, after the file's name: "is a folder, not a file", "is larger than 65536
  // bytes", "cannot be read: Permission denied"; "" when read or missing.
  std::string problem;
};

// Reads the file whole when it is a regular file of at most `limit` bytes (a link is followed).
UserFileRead xk_Os_ReadUserFile(const std::filesystem::path& file, size_t limit);
// Reads the first `size` bytes of a regular file at most, whatever its length.
UserFileRead xk_Os_ReadUserFileStart(const std::filesystem::path& file, size_t size);

// Moves a damaged regular file out of the way of later writes, beside it as
// "<stem>-damaged<ext>" (then "-damaged-2" and on, up to nine, never over another): the name
// it is kept under, or "" when it could not be moved.
std::filesystem::path xk_Os_SetAsideUserFile(const std::filesystem::path& file);

} // namespace XK
