#pragma once
// The user's runtime directory: $XDG_RUNTIME_DIR when it names an existing directory by an
// absolute path; otherwise a private one made for the user in the temporary directory,
// "tolmaran-runtime-<uid>" (mode 0700, owned by the user, not a link; one that fails those
// checks is not used). Headless runs from services, containers and CI have no session that
// sets the variable, and the window system's probe complains on every start without it.
//
// xk_Os_PrepareRuntimeDir resolves it and, when the fallback is used, exports it as
// $XDG_RUNTIME_DIR so the libraries the OS layer starts (SDL and the window systems it probes)
// all use the same place (the single-instance guard keeps its lock in the user folder instead). Call it on the main thread before
// anything starts a thread that reads the environment; later calls return the same path.
// Returns an empty path when no directory could be made (the variable is then left alone and the
// libraries report it themselves).

#include <filesystem>

namespace XK {

std::filesystem::path xk_Os_PrepareRuntimeDir();

} // namespace XK
