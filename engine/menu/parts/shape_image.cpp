/*
 * Swaps the texture held by a shape part for the one a script names and reports the outcome as one
 * boolean. It leaves early when no name is given or the held image already matches; otherwise the
 * old image goes before the new one is looked up.
 */
#include "engine/menu/parts/shape_image.h"

#include "engine/images/image.h"
#include "engine/menu/menu_item_part.h"
#include "engine/menu/parts/part_image.h"
#include "engine/script/stack.h"

#include <strings.h>

#include <string>

namespace XK {

namespace {

constexpr const char kConsolePrefix[] = "DATA_360";
constexpr std::size_t kConsolePrefixLength = sizeof kConsolePrefix - 1;

}  // namespace

int xk_LubePart_ScriptSetShapeImage(CLubeMenuItemPart& part, xkImage*& held, IStack& stream)
{
    const char* given = nullptr;
    if (stream.Size() > 0)
        stream.PopCString(given);
    if (!given) {
        stream.PushBool(false);
        return 1;
    }
    std::string name = given;
    // Without a dot, find gives npos and the whole name stays. "data_360bar.x" becomes
    // "data_360bar" here and "bar" below.
    name = name.substr(0, name.find('.'));
    if (held) {
        const char* heldName = xk_LubePart_ImageName(held);
        if (!name.empty() && heldName && strcasecmp(name.c_str(), heldName) == 0) {
            stream.PushBool(true);
            return 1;
        }
        xk_LubePart_ReleaseImage(held);
    }
    if (name.size() >= kConsolePrefixLength && strncasecmp(name.c_str(), kConsolePrefix, kConsolePrefixLength) == 0)
        name.erase(0, kConsolePrefixLength);
    // A failed load leaves held null, as the former image is already released, and the part keeps
    // its former size.
    held = xk_LubePart_LoadImage(name.c_str(), false);
    if (held) {
        // The size is read next, so the wait has to come first.
        xk_LubePart_AwaitSize(held);
        part.SetSize(float(held->width), float(held->height));
    }
    stream.PushBool(held != nullptr);
    return 1;
}

}  // namespace XK
