#pragma once
// The dynamics object list: entries (a data block and the next entry) from a pool of their own.
// Nothing fills the list or makes its pool in this game; the dynamics shut-down frees whatever it
// holds. Main thread.

namespace XK {

struct xkDynListEntry {
  void* data;
  xkDynListEntry* next;
};

// Frees every entry with its data block.
void xk_DynList_Free();
// Frees the entries, then destroys the list's pool.
void xk_DynList_Shutdown();

}  // namespace XK
