#pragma once
// Maps engine paths to paths on the local disk.
//
// Engine paths use '\' (or '/') as separator and are usually upper-cased; files on disk may
// use any case. xk_DiskPath_Resolve turns '\' into '/' and finds each component without
// regard to case through a cached index of each directory it has looked at. A miss rescans
// the directory once, so files created by other programs are found; the layer's own creates,
// removes and renames drop the directory's index.
//
// Threads: any thread; the index has its own lock.

#include <string>

// Resolves `path` to the spelling on disk. Returns true when every component exists.
// When the last component does not exist (forCreate or not) `out` still holds the
// resolved folder followed by the last component as given, ready for creating it.
bool xk_DiskPath_Resolve(const char* path, std::string* out);
// Drops the cached index of the folder holding `diskPath` (after a create, remove or rename).
void xk_DiskPath_Forget(const std::string& diskPath);
// Drops every cached index (after a change of the current directory).
void xk_DiskPath_ForgetAll();
