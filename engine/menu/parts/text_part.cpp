// The text part's factory and its script methods ("XK_LubeMIPText").
#include "engine/menu/parts/text_part.h"

#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/text_block_rows.h"

namespace XK {

using Part = CLubeMIPText;
using Text = LubeTextBlock;

const char* const Part::kLuaTypeName = "XK_LubeMIPText";

namespace {

// Starts from all shared row groups and masks out those this kind does not offer to scripts.
constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsNormalisedOrigin | kPartRowsChannelGetters | kPartRowsRotation | kPartRowsRotate |
        kPartRowsRotVelocity);
// Joins the shared part rows, the text block's rows and the one row only this kind adds.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    xk_Lube_TextBlockRows<Part>(),
    std::array<LuaMethodRow<Part>, 1>{{
        {"set_kb_text", &Part::OnText<&Text::ScriptSetKbText>},
    }});

}  // namespace

// kRows has static storage, so the pointer stays valid for the whole run.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

CLubeMenuItemPart* xk_Lube_CreateText(CLubeMenuItem&)
{
    return new CLubeMIPText;
}

}  // namespace XK
