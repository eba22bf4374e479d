#pragma once
// The engine's file search, merged over the mounted archives and the disk.
//
// A search lists the entries of one directory that match a wildcard pattern (wad.h's
// xk_WildcardMatch; "*.*" lists everything). Archives are listed before the disk unless the
// WAD layer was started disk-first. Searches nest: only the newest can be continued or closed.
//
// Threads: searches belong to one thread at a time.

#include <string>

// Starts a search of `directory` ("" for the current one) for `pattern` (null: "*.*");
// 0, or ERR_FILE_NOT_FOUND when neither the archives nor the disk list anything.
int xk_File_FindFirst(const char* directory, const char* pattern);
// The next name of the newest search (valid until the next call), or null.
const char* xk_File_FindNext(bool wantFiles, bool wantDirectories);
const char* xk_File_FindNextEntry();
const char* xk_File_FindNextFile();
const char* xk_File_FindNextDirectory();
// Closes the newest search, which must be of `directory` (case and a trailing separator do
// not matter); ERR_BAD_DATA otherwise.
int xk_File_FindClose(const char* directory);
// 0 when the name is an archive entry, or exists on disk (found: its spelling there); else
// ERR_FILE_NOT_FOUND.
int xk_File_FindAnywhere(const char* name, std::string& found);
