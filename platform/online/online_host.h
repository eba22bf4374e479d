#pragma once
// What the program gives the online layer at start, as it gives the other platform layers
// theirs: where the layer's log lines go, the user's folder below which the local and hub
// services keep their files ("online/"), and the names of the cloud files the program writes.
//
// Threads: both are set on the main thread before the services start; the log may be written
// from the main thread only, like the rest of the layer.

#include <filesystem>
#include <string>

#include "platform/os/user_file_write.h"

namespace XK {

// Takes one whole line (its newline included).
using OnlineLogSink = void (*)(const char* line);

// Null sends the lines to stderr.
void xk_Online_SetLogSink(OnlineLogSink sink);
// The user's folder; empty (the default) leaves the services that keep files without one, so
// they refuse to start.
void xk_Online_SetUserFolder(const std::filesystem::path& folder);
const std::filesystem::path& xk_Online_UserFolder();
// The cloud files the program writes ("online/cloud/"): the local services sweep the
// temporaries of these names only, left by killed runs. Unset, none is swept.
void xk_Online_SetCloudFileNames(UserFileTargets names);
const UserFileTargets& xk_Online_CloudFileNames();

// Formats a line and hands it to the sink; a line longer than 1 KiB is cut.
void xk_Online_Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Logs a line as xk_Online_Log does and keeps it (without its end of line) as the reason the
// services could not start, which the program shows in its start-up message.
void xk_Online_LogStartFailure(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Why the last start of the services failed; empty before a start and after one that worked.
const std::string& xk_Online_StartFailure();
// Forgets the reason kept above (a new start begins).
void xk_Online_ClearStartFailure();

} // namespace XK
