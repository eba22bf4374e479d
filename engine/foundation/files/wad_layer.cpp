#include "engine/foundation/files/wad.h"

namespace {
bool g_active = false;
} // namespace

bool xk_WAD_IsActive() { return g_active; }
const XK::WadFileNode* xk_WAD_FindFile(const char*) { return nullptr; }
XK::WadGroup* xk_WAD_Mount(const char*) { return nullptr; }
