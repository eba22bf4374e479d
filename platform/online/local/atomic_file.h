#pragma once
// Whole-file replacement that survives a crash at any point: the bytes go to a temporary
// file beside the target (".<name>.<pid>.tmp"), which is flushed to the disk and then
// renamed over the target, and the folder is flushed so the rename itself is kept. A
// reader therefore sees either the old file or the new one, whole. A temporary left by a
// killed process is never read (its name starts with '.') and is swept at the next start.
//
// Threads: any thread; two writers of the same target leave one of the two files whole.

#include <cstddef>
#include <filesystem>
#include <system_error>

namespace XK {

// False (target untouched, temporary removed) when any step fails; `failure`, when given,
// then holds the system's reason (no space, read-only folder, ...).
bool xk_Online_WriteFileAtomic(const std::filesystem::path& target, const void* data, size_t size,
                               std::error_code* failure = nullptr);

// Removes the temporaries in the folder whose writing process no longer runs.
void xk_Online_RemoveStaleTemporaries(const std::filesystem::path& folder);

} // namespace XK
