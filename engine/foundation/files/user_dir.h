#pragma once
// The user's writable directory: the log, settings, profiles, saves and caches go here,
// never into the install directory.
//
// Chosen in this order: xk_UserDir_Set (the program's command-line switch), the environment
// variable TOLMARAN_USER_DIR (tests point it at a temporary folder), $XDG_DATA_HOME/tolmaran,
// $HOME/.local/share/tolmaran. The folder is created on first use; a relative one is taken
// from the working folder at that use.
//
// Threads: set it before other threads start; reading it is safe from any thread after that.

#include <string>

void xk_UserDir_Set(const char* path); // null or "" returns to the default choice
// The directory, absolute and with no trailing separator, created when missing (a regular
// file standing under its name stays: the caller checks).
const std::string& xk_UserDir_Get();
// The directory joined with a file name.
std::string xk_UserDir_File(const char* name);
