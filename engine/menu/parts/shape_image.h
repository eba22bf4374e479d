// The texture of the bar and poly shape parts: set_image's name rule. Main thread of the menu
// system.
#pragma once

struct xkImage;
class IStack;

namespace XK {

class CLubeMenuItemPart;

// Reads a name and makes it the part's texture: the name up to its first "." is used, the held
// image is kept when the name is the same ignoring case, else released, and a "DATA_360" prefix
// (any case) is dropped before the image is found or loaded. A new image is waited for until its
// size is known and sizes the part. Pushes whether the part now has an image (one result); no
// name pushes false and changes nothing.
int xk_LubePart_ScriptSetShapeImage(CLubeMenuItemPart& part, xkImage*& held, IStack& stream);

}  // namespace XK
