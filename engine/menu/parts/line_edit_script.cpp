// The line edit's script methods ("XK_LubeMIPLineEdit"): the text part's, with set_rotation and
// without set_kb_text, then the four that edit the input buffer.
#include "engine/menu/parts/line_edit.h"

#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/text_block_rows.h"

namespace XK {

using Part = CLubeMIPLineEdit;

const char* const Part::kLuaTypeName = "XK_LubeMIPLineEdit";

namespace {

constexpr std::uint32_t kGroups =
    kPartRowsAll & ~(kPartRowsNormalisedOrigin | kPartRowsChannelGetters | kPartRowsRotate | kPartRowsRotVelocity);
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    xk_Lube_TextBlockRows<Part>(),
    std::array<LuaMethodRow<Part>, 4>{{
        {"capture_key_press", &Part::ScriptCaptureKeyPress},
        {"reset_message", &Part::ScriptResetMessage},
        {"delete_char", &Part::ScriptDeleteChar},
        {"set_caret_pos", &Part::ScriptSetCaretPos},
    }});

}  // namespace

const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

}  // namespace XK
