#pragma once
// The file-name renamer: walks a folder tree and renames every file and folder to a short name
// that is legal on a target platform (8 characters of name, an extension of at most 3, a
// restricted character set), writing a summary and a change log.
//
// The renamer acts only on the folder it is given; the console command that runs it refuses the
// installed data (console_files.cpp). Symbolic links to folders are renamed but never entered.
// Two entries are never renamed onto each other or onto another file: every change goes through
// a temporary name first, and a rename whose target exists is undone.
//
// Threads: the calling thread; one walk at a time.

#include <cstdint>

// Character rules 0-7; any other rule leaves the character unchanged. Bytes 128-255 count as
// control characters.
char xk_FileName_Legalise(char c, int rule);

inline constexpr int XK_RENAME83_BAD_TYPE = 246;
inline constexpr uint32_t XK_RENAME83_SUMMARY = 0x20000;  // write "SUMMRY83.TXT" in the user directory
inline constexpr uint32_t XK_RENAME83_CHANGES = 0x40000;  // append to "CHANGE83.TXT" in each folder
inline constexpr int XK_RENAME83_MAX_ENTRIES = 1000;

// Renames the tree under folder for target type 0-3. Returns 0, 246 for another type, or 20
// when the folder cannot be searched.
int xk_Rename83_Tree(const char* folder, int type, uint32_t flags);
// Renames the entries of one folder.
int xk_Rename83_Folder(const char* folder, int type, uint32_t flags);
// The short name of one name without extension, for target type 0-3.
void xk_Rename83_Shorten(const char* name, int type, char* out, int size);
