#pragma once
// Shared between the RBA reader and the instance list.

struct xkRBAAnim;

// Frees the animation's tracks, arrays and record (nothing after memory-manager shut-down).
void Rba_FreeAnimation(xkRBAAnim* anim);
