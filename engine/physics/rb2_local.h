#pragma once
// Shared between the .RB2 reader and the instance list.

struct xkRB2Anim;

// Frees the animation's curves, arrays and record (nothing after memory-manager shut-down).
void Rb2_FreeAnimation(xkRB2Anim* anim);
