// The script face of the graphic part: the methods of "XK_LubeMIPGraphic".
#include "engine/menu/parts/graphic_part.h"

#include "engine/menu/parts/graphic_quad.h"
#include "engine/menu/parts/part_image.h"
#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

#include <algorithm>

namespace XK {

using Part = CLubeMIPGraphic;

// The type name under which scripts know the part.
const char* const Part::kLuaTypeName = "XK_LubeMIPGraphic";

namespace {

// The graphic takes all the shared groups, including the rotation velocity one that the frame
// leaves out.
constexpr std::uint32_t kGroups = kPartRowsAll;
// The three flag rows share the single byte m_flags; each setter is bound to its own bit at
// compile time, so no method body is needed for them.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 9>{{
        {"set_crop", &Part::ScriptSetCrop},
        {"get_crop", &Part::ScriptGetCrop},
        {"is_cropping", &Part::ScriptIsCropping},
        {"set_image", &Part::ScriptSetImage},
        {"set_mask", &Part::ScriptSetMask},
        {"set_pixel_shader", &Part::ScriptSetPixelShader},
        {"set_uv", &Part::ScriptSetUv},
        {"get_uv", &Part::ScriptGetUv},
        {"is_uv_changing", &Part::ScriptIsUvChanging},
    }},
    xk_Lube_BlendModeRows<Part>(),
    std::array<LuaMethodRow<Part>, 5>{{
        {"set_flip_x", xk_Lube_FlagSetter<Part, &Part::m_flags, kGraphicFlipX>},
        {"set_flip_y", xk_Lube_FlagSetter<Part, &Part::m_flags, kGraphicFlipY>},
        {"set_as_folly", xk_Lube_FlagSetter<Part, &Part::m_flags, kGraphicFolly>},
        {"set_tint", &Part::ScriptSetTint},
        {"set_brightness", &Part::ScriptSetBrightness},
    }},
    xk_Lube_SkewRows<Part>());

}  // namespace

// Points into a constant array with static lifetime, so it stays valid for as long as the program
// runs.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

namespace {

// Pushes in array order, so the first element is the first result; returns the count that a script
// method must report.
int PushFour(IStack& stream, const float values[4])
{
    stream.PushScalar(values[0]).PushScalar(values[1]).PushScalar(values[2]).PushScalar(values[3]);
    return 4;
}

}  // namespace

int Part::ScriptSetCrop(IStack& stream)
{
    // Hands over the field itself as the target, so the four values can change over time instead
    // of at once.
    xk_LubePart_PopTransitioned(*this, stream, m_crop, 4);
    return 0;
}

int Part::ScriptGetCrop(IStack& stream) { return PushFour(stream, m_crop); }

int Part::ScriptIsCropping(IStack& stream)
{
    // A running transition is looked up by the address of the value it changes; the first of the
    // four floats stands for the whole crop.
    stream.PushBool(IsTransitionRunning(&m_crop[0]));
    return 1;
}

int Part::ScriptSetImage(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    // The script learns whether an image is now shown; naming the current one again also gives
    // true.
    stream.PushBool(SetImage(name));
    return 1;
}

int Part::ScriptSetMask(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    // Unlike SetImage there is no comparison of names, so setting the same mask again releases it
    // and asks for it anew. The size of the part is not affected.
    xk_LubePart_ReleaseImage(m_mask);
    m_mask = xk_LubePart_LoadImage(name, false);
    return 0;
}

int Part::ScriptSetPixelShader(IStack& stream)
{
    stream.PopS32(m_pixelShader);
    return 0;
}

int Part::ScriptSetUv(IStack& stream)
{
    // Works as for the crop, with the uv rectangle as the target.
    xk_LubePart_PopTransitioned(*this, stream, m_uv, 4);
    return 0;
}

int Part::ScriptGetUv(IStack& stream) { return PushFour(stream, m_uv); }

int Part::ScriptIsUvChanging(IStack& stream)
{
    // Asks about the first uv value, whose address identifies the transition.
    stream.PushBool(IsTransitionRunning(&m_uv[0]));
    return 1;
}

int Part::ScriptSetTint(IStack& stream)
{
    std::uint32_t colour = 0;
    float amount = 0.0f;
    stream.PopU32(colour);
    stream.PopScalar(amount);
    std::int32_t kind = kTransitionNone, duration = 0;
    CTransitionManager::ReadTransitionArgs(stream, kind, duration);
    return 0;
}

// Turns a brightness into a grey level and passes it to SetColour, so it replaces the part's
// colour rather than scaling it.
int Part::ScriptSetBrightness(IStack& stream)
{
    float brightness = 0.0f;
    stream.PopScalar(brightness);
    // Read after the brightness, because the stream gives its arguments in order.
    std::int32_t kind = kTransitionNone, duration = 0;
    CTransitionManager::ReadTransitionArgs(stream, kind, duration);
    // Only negative values darken: -0.5 gives -127.5 + 255 = 127.5, and -1 or less gives 0. Zero
    // and any positive value are clamped to 0 before the addition and give 255.
    const float channel = std::clamp(255.0f * brightness, -255.0f, 0.0f) + 255.0f;
    // The same value in all three channels keeps the tint neutral.
    SetColour(channel, channel, channel, kind, duration);
    return 0;
}

}  // namespace XK
