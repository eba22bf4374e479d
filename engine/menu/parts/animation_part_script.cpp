// The script face of the flip-book animation part: the methods of "XK_LubeMIPAnimation".
#include "engine/menu/parts/animation_part.h"
#include "engine/menu/script_numbers.h"

#include "engine/images/image.h"
#include "engine/images/image_loader.h"
#include "engine/menu/parts/part_field_rows.h"
#include "engine/menu/parts/part_rows.h"
#include "engine/menu/parts/part_script_args.h"
#include "engine/script/stack.h"

namespace XK {

using Part = CLubeMIPAnimation;

const char* const Part::kLuaTypeName = "XK_LubeMIPAnimation";

namespace {

// The part takes the shared row groups except the channel getters.
constexpr std::uint32_t kGroups = kPartRowsAll & ~kPartRowsChannelGetters;
// Joins the shared rows, the part's own, the skew rows and the fb2 rows into one table. The sizes
// 13 and 7 must match the rows listed: a size too large leaves rows with null names, and a walk
// such as xk_Lube_BuildOpcodeIndex would stop at the first of them.
constexpr auto kRows = xk_Lube_PartRows<Part, kGroups>(
    std::array<LuaMethodRow<Part>, 13>{{
        {"set_blend_mode", &Part::ScriptSetBlendMode},
        {"get_blend_mode", &Part::ScriptGetBlendMode},
        {"set_image_sequence", &Part::ScriptSetImageSequence},
        {"set_frame_time", &Part::ScriptSetFrameTime},
        {"get_frame_time", &Part::ScriptGetFrameTime},
        {"play", &Part::ScriptPlay},
        {"play_loop", &Part::ScriptPlayLoop},
        {"stop", &Part::ScriptStop},
        {"is_playing", &Part::ScriptIsPlaying},
        {"set_current_frame", &Part::ScriptSetCurrentFrame},
        {"get_current_frame", &Part::ScriptGetCurrentFrame},
        {"advance_frame", &Part::ScriptAdvanceFrame},
        {"set_uv", &Part::ScriptSetUv},
    }},
    xk_Lube_SkewRows<Part>(),
    std::array<LuaMethodRow<Part>, 7>{{
        {"set_fb2_image", &Part::ScriptSetFb2Image},
        {"set_fb2_set_num_frames", &Part::ScriptSetFb2NumFrames},
        {"set_fb2_set_frame_image", &Part::ScriptSetFb2FrameImage},
        {"set_fb2_set_frame_uv", &Part::ScriptSetFb2FrameUv},
        {"set_fb2_set_frame_size", &Part::ScriptSetFb2FrameSize},
        {"set_fb2_set_frame_page", &Part::ScriptSetFb2FramePage},
        {"set_fb2_set_looping", &Part::ScriptSetFb2Looping},
    }});

}  // namespace

// Only the address of the first row is published, which stays valid because kRows has static
// storage.
const LuaMethodRow<Part>* const Part::kLuaMethods = kRows.data();

namespace {

// Each call takes one argument off the stream. Callers store the results in separate statements or
// a loop, because C++ does not fix the order in which the arguments of one call are evaluated.
float PopFloat(IStack& stream)
{
    float value = 0.0f;
    stream.PopScalar(value);
    return value;
}

std::uint32_t PopUnsigned(IStack& stream)
{
    std::uint32_t value = 0;
    stream.PopU32(value);
    return value;
}

// A field of the table at the bottom of the stream as an unsigned number; 0 when absent.
std::uint32_t UnsignedField(IStack& stream, const char* name)
{
    // The fetched field sits at position 1, in front of the table. Both paths remove exactly that
    // one value, so the table is at the bottom again for the next field.
    stream.FieldTopTable(name);
    if (stream.IsNil(1)) {
        stream.DropBottom(1);
        return 0;
    }
    return PopUnsigned(stream);
}

}  // namespace

// The mode is kept in the animation, not in the part. It has no effect before an animation exists,
// and a later set_image_sequence replaces the animation that holds it.
int Part::ScriptSetBlendMode(IStack& stream)
{
    std::int32_t mode = 0;
    xk_LubePart_PopBlendMode(stream, mode);
    if (m_animation)
        m_animation->m_blendMode = mode;
    return 0;
}

int Part::ScriptGetBlendMode(IStack& stream)
{
    stream.PushS32(m_animation ? m_animation->m_blendMode : 0);
    return 1;
}

// Accepts three forms: a table with an "image" field (one image cut into a grid), a table listing
// image names, or the names as plain arguments.
int Part::ScriptSetImageSequence(IStack& stream)
{
    std::vector<std::string> names;
    if (stream.Size() > 0 && stream.IsTable(1)) {
        stream.FieldTopTable("image");
        if (!stream.IsNil(1)) {
            SetSequenceGrid(stream);
            return 0;
        }
        // Removes the nil left by the field lookup, so that the table is back in place for the
        // length and index calls.
        stream.DropBottom(1);
        const std::size_t count = stream.TopLength();
        // Lua lists count from 1. An entry without a string becomes an empty name instead of being
        // skipped, so later images keep their frame numbers.
        for (std::size_t k = 1; k <= count; ++k) {
            const char* name = nullptr;
            stream.IndexTopTable(int(k));
            stream.PopCString(name);
            names.emplace_back(name ? name : "");
        }
        stream.DropBottom(1);
    } else {
        // Takes every argument that is left, one frame for each.
        while (stream.Size() > 0) {
            const char* name = nullptr;
            stream.PopCString(name);
            names.emplace_back(name ? name : "");
        }
    }
    SetSequenceImages(names);
    return 0;
}

// Expects the image value at the bottom of the stream with its table behind it, as
// ScriptSetImageSequence leaves them.
void Part::SetSequenceGrid(IStack& stream)
{
    const char* image = nullptr;
    stream.PopCString(image);
    // Copied at once, since Lua may collect a string that is no longer on its stack.
    const std::string name = image ? image : "";
    const std::uint32_t columns = UnsignedField(stream, "columns");
    const std::uint32_t rows = UnsignedField(stream, "rows");
    const std::uint32_t start = UnsignedField(stream, "start");
    const std::uint32_t count = UnsignedField(stream, "count");
    stream.DropBottom(1);
    auto grid = std::make_unique<CMultFrameAnimation>();
    float cellWidth = 0.0f, cellHeight = 0.0f;
    // The part takes the size of one cell, but only if the grid was set and the cell has a width;
    // otherwise it keeps its own size. The new grid replaces the old animation either way.
    if (grid->SetGrid(name.c_str(), columns, rows, start, count, &cellWidth, &cellHeight) && cellWidth > 0.0f)
        SetSize(cellWidth, cellHeight);
    m_animation = std::move(grid);
}

void Part::SetSequenceImages(const std::vector<std::string>& names)
{
    auto images = std::make_unique<CMultImageAnimation>();
    std::vector<const char*> list;
    // The list only points into the strings of names, which therefore must stay unchanged until
    // SetImages has returned.
    for (const std::string& name : names)
        list.push_back(name.c_str());
    images->SetImages(list);
    // The part takes the first image's size; with no image it keeps its own.
    if (xkImage* first = images->GetFrameImage(0)) {
        // A zero width or height means the size is not known yet, so the loader is waited for
        // before the size is read.
        if (first->width == 0 || first->height == 0)
            xk_ImageLoader_WaitForImage(first);
        SetSize(float(first->width), float(first->height));
    }
    m_animation = std::move(images);
}

// Scripts give seconds while m_frameTime holds milliseconds. Like the blend mode, the value
// belongs to the current animation and goes with it.
int Part::ScriptSetFrameTime(IStack& stream)
{
    const float seconds = PopFloat(stream);
    if (m_animation)
        m_animation->m_frameTime = xk_Lube_ScriptMilliseconds(seconds);
    return 0;
}

// Converts back to seconds: 250 stored gives 0.25. Without an animation the answer is 0.
int Part::ScriptGetFrameTime(IStack& stream)
{
    stream.PushScalar(m_animation ? float(m_animation->m_frameTime) / 1000.0f : 0.0f);
    return 1;
}

// The looping flag is read here and nowhere else, so changing it during a run counts only from the
// next play. The value -1 makes Step restart for ever; 0 gives a single run.
int Part::ScriptPlay(IStack&)
{
    Restart();
    m_loopsLeft = m_looping ? -1 : 0;
    return 0;
}

// Sets the counter directly and ignores the looping flag. A count of 0 still plays one run,
// because Restart comes first; a negative count repeats until stopped.
int Part::ScriptPlayLoop(IStack& stream)
{
    std::int32_t runs = 0;
    stream.PopS32(runs);
    Restart();
    m_loopsLeft = runs;
    return 0;
}

// Step treats an animation that is not playing as a finished run, so a counter left above or below
// zero would start it again on the next update. The looping flag is kept for the next play.
int Part::ScriptStop(IStack&)
{
    if (m_animation)
        m_animation->Stop();
    // A stopped animation stays stopped, looping or not.
    m_loopsLeft = 0;
    return 0;
}

int Part::ScriptIsPlaying(IStack& stream)
{
    stream.PushBool(m_animation && m_animation->m_playing);
    return 1;
}

// Frames count from 1 in scripts and from 0 inside. Anything out of range selects the last frame:
// with 5 frames, 3 gives index 2, while 0 and 9 both give index 4.
int Part::ScriptSetCurrentFrame(IStack& stream)
{
    const std::uint32_t frame = PopUnsigned(stream);
    if (m_animation && m_animation->m_frameCount > 0)
        m_animation->m_currentFrame = frame >= 1 && frame - 1 < m_animation->m_frameCount ? frame - 1
                                                                                          : m_animation->m_frameCount - 1;
    return 0;
}

int Part::ScriptGetCurrentFrame(IStack& stream)
{
    stream.PushU32(m_animation ? m_animation->m_currentFrame + 1 : 1);
    return 1;
}

int Part::ScriptAdvanceFrame(IStack& stream)
{
    std::int32_t steps = 0;
    stream.PopS32(steps);
    // An empty animation has to leave here, since the remainder by zero below is undefined.
    if (!m_animation || m_animation->m_frameCount == 0)
        return 0;
    const std::int64_t count = m_animation->m_frameCount;
    // Wraps in both directions. A C++ remainder keeps the sign of the steps, so count is added
    // before the second remainder: with 5 frames, index 1 and -3 steps, 1 - 3 + 5 gives index 3.
    // Signed 64-bit values keep negative steps negative and the sum from overflowing.
    const std::int64_t moved = (std::int64_t(m_animation->m_currentFrame) + steps % count + count) % count;
    m_animation->m_currentFrame = std::uint32_t(moved);
    return 0;
}

// Sets the rectangle of the first frame only (index 0); set_fb2_set_frame_uv reaches the others.
int Part::ScriptSetUv(IStack& stream)
{
    float uv[4];
    for (float& value : uv)
        value = PopFloat(stream);
    if (m_animation)
        m_animation->SetFrameUV(0, uv[0], uv[1], uv[2], uv[3]);
    return 0;
}

// Starts a fresh animation, so the calls that set up single frames must come after it. The same
// holds for set_fb2_set_num_frames, and of the two only the later call's animation remains.
int Part::ScriptSetFb2Image(IStack& stream)
{
    const char* name = nullptr;
    stream.PopCString(name);
    m_animation = std::make_unique<CFlipBook2Animation>();
    m_animation->SetImage(name);
    return 0;
}

int Part::ScriptSetFb2NumFrames(IStack& stream)
{
    const std::uint32_t count = PopUnsigned(stream);
    m_animation = std::make_unique<CFlipBook2Animation>();
    m_animation->SetFrameCount(count);
    return 0;
}

// Scripts number frames from 1, hence the subtraction here and in the other fb2 frame methods.
// Without an animation the arguments are popped and dropped.
int Part::ScriptSetFb2FrameImage(IStack& stream)
{
    const std::uint32_t frame = PopUnsigned(stream);
    const char* name = nullptr;
    stream.PopCString(name);
    if (m_animation)
        m_animation->SetFrameImage(frame - 1, name);
    return 0;
}

int Part::ScriptSetFb2FrameUv(IStack& stream)
{
    const std::uint32_t frame = PopUnsigned(stream);
    float uv[4];
    for (float& value : uv)
        value = PopFloat(stream);
    if (m_animation)
        m_animation->SetFrameUV(frame - 1, uv[0], uv[1], uv[2], uv[3]);
    return 0;
}

int Part::ScriptSetFb2FrameSize(IStack& stream)
{
    const std::uint32_t frame = PopUnsigned(stream);
    const std::uint32_t width = PopUnsigned(stream);
    const std::uint32_t height = PopUnsigned(stream);
    if (m_animation)
        m_animation->SetFrameSize(frame - 1, width, height);
    return 0;
}

// Only the first of the five values is a frame number and is lowered by one; the other four are
// passed on as given.
int Part::ScriptSetFb2FramePage(IStack& stream)
{
    std::uint32_t values[5];
    for (std::uint32_t& value : values)
        value = PopUnsigned(stream);
    if (m_animation)
        m_animation->SetFramePage(values[0] - 1, values[1], values[2], values[3], values[4]);
    return 0;
}

// Stores the flag without touching m_loopsLeft, so a run in progress ends or repeats as it was
// started.
int Part::ScriptSetFb2Looping(IStack& stream)
{
    bool looping = false;
    stream.PopBool(looping);
    m_looping = looping ? 1 : 0;
    return 0;
}

}  // namespace XK
