#pragma once
// Writing the files of the user's folders (the display settings, the settings store, the log, the
// shader cache, the online layer's profiles, saved games, leaderboards and statistics) without
// trusting what stands under their names. Every write makes its own temporary file beside the
// target, new ("<folder>/.<name>.<pid>-XXXXXX.tmp", made with O_CREAT|O_EXCL, so a link, a FIFO
// or a stale file under any name it might pick is never opened, followed or emptied), fills it,
// flushes it to the disk and renames it over the target, then flushes the folder so the rename
// is kept (unless the caller asks for no flush, UserFileSync). A reader therefore sees the old
// file or the new one, whole, and whatever stood under the target's name (a link included) is
// replaced, never written through. Every file made is its owner's alone (0600). A temporary left
// by a killed process is never read (its name starts with '.') and is swept by
// xk_Os_RemoveStaleTemporaries.
//
// Threads: any thread; two writers of the same target leave one of the two files whole.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace XK {

// Whether a replaced file is flushed to the disk (the file, then the rename in its folder).
// A file whose loss loses the player something is; a file the program makes again when it is
// missing or damaged (the shader cache) need not be: after a power cut it may be found old,
// empty or cut short, so its reader checks it whole. Either way a running reader sees the old
// file or the new one, whole.
enum class UserFileSync { Flushed, Unflushed };

// Replaces the target with `size` bytes. False (target untouched, temporary removed) when a
// step fails; `failure`, when given, then holds the system's reason (no space, read-only
// folder, a folder under the target's name, ...).
bool xk_Os_ReplaceUserFile(const std::filesystem::path& target, const void* data, size_t size,
                           std::error_code* failure = nullptr, UserFileSync sync = UserFileSync::Flushed);

// Puts a new, empty file in the target's place and returns its descriptor open for writing
// (the caller closes it), for a file written as the run goes (the log). -1 when it cannot,
// `problem` then saying why after the file's name ("is a folder, not a file", "cannot be made:
// Permission denied").
int xk_Os_CreateUserFile(const std::filesystem::path& target, std::string* problem);

// Whether the program writes a file of this name (no folder) in the folder being swept.
using UserFileTargets = std::function<bool(std::string_view name)>;

// Removes the temporaries in the folder whose writing process no longer runs: regular files of
// this user's named exactly as the writer names them (".<target>.<pid>-XXXXXX.tmp", six letters or
// digits for the X's), whose target is one of the files the program writes in that folder
// (`targets`), the process id of no running process. Anything else is left alone: other names,
// the writer's form around a name the program never writes there (a user's own file may look so
// in a shared folder such as the home folder), the older ".<target>.<pid>.tmp", folders, links,
// FIFOs, other users' files. The program sweeps each folder it writes at start (the user folder,
// "online", "online/cloud", the shader cache, the settings folder). A folder that is missing, or
// changes under the walk so that the walk breaks off, is no error: what is left is swept at a
// later start.
//
// The liveness test is the process id alone, as this process sees it: the temporary of a
// writer in another PID namespace (a container sharing the folder) or on another machine (a
// folder on a network disk) names a process that may not exist here, so that writer's file in
// progress would be taken for stale, its write then failing at the rename; and a process id
// reused by another program keeps a stale temporary until a later start.
void xk_Os_RemoveStaleTemporaries(const std::filesystem::path& folder, const UserFileTargets& targets);

} // namespace XK
