#pragma once
// The board model's draw order: its sea and land (the "background" lump's tree) are keyed as
// farther than anything standing on them, so the opaque pass, which goes front to back, draws
// them last: the countries have filled the depth buffer by then, and the background is shaded
// only where it shows. The board view and the front end's turning map both use it.

namespace XK {
class Lump;
}

void xk_Board_DrawBackgroundLast(XK::Lump* background);
