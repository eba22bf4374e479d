// Tokenised text: every reader walks the whole file.

#include <cstddef>
#include <cstdint>
#include "engine/foundation/data/script_file.h"

#include <climits>

// The input is parsed once and read in two passes: the section and tag cursors first, then, after
// a rewind, the value readers in turn.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The size is cast to int below, so a size that int cannot hold is turned away first.
  if (size > INT_MAX) return 0;
  XK::ScriptFile* r = xk_Script_CreateFromMemory(data, int(size), 0);
  if (!r) return 0;
  char name[32];
  xk_Script_CountSections(r);
  while (xk_Script_NextSection(r)) {
    xk_Script_ReadSectionName(name, sizeof name, r);
    while (xk_Script_NextTag(r)) xk_Script_ReadTagName(name, sizeof name, r);
  }
  xk_Script_Rewind(r);
  // The step count picks the reader, so step 9 (9 % 7 = 2) tries a bool. The cap bounds the work
  // per input.
  for (int step = 0; step < 4096; ++step) {
    int a = 0, b = 0;
    bool flag = false;
    float v[12];
    char text[64];
    bool any = false;
    switch (step % 7) {
      case 0: any = xk_Script_ReadInt(r, &a); break;
      case 1: any = xk_Script_ReadInt2(r, &a, &b); break;
      case 2: any = xk_Script_ReadBool(r, &flag); break;
      case 3: any = xk_Script_ReadVector(r, v); break;
      case 4: any = xk_Script_ReadString(r, text, sizeof text); break;
      case 5: any = xk_Script_ReadMatrix(r, v); break;
      default: any = xk_Script_PeekEnd(r) != nullptr; break;
    }
    // When the chosen reader takes nothing, moving on a line lets the next one try elsewhere; the
    // loop ends early only when both fail.
    if (!any && !xk_Script_ReadLine(r)) break;
  }
  xk_Script_FindSection(r, "MAP", false);
  xk_Script_FindTag(r, "SIZE");
  xk_Script_Close(r);
  return 0;
}
