/*
 * Steps through frames on a millisecond clock and draws the current one as a single textured quad.
 * Advance moves the frame index, and each kind's Render looks up that frame's image and corners
 * and passes them to DrawQuad. The frames have to be set up before Restart, which copies the frame
 * count into the run and does nothing when it is zero. The base class setters are empty, so a kind
 * overrides just those that suit its frames.
 */
#include "engine/menu/anim/flipbook.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/render/draw2d/shapes.h"

namespace XK {

void LubeFrameUV::Set(float u0, float v0, float u1, float v1)
{
    // The order is row by row and has to match the corner order in DrawQuad, or the picture is
    // twisted.
    corners[0] = {u0, v0};
    corners[1] = {u1, v0};
    corners[2] = {u0, v1};
    corners[3] = {u1, v1};
}

void CAnimation::Advance(std::int32_t frameMs)
{
    m_clock += frameMs;
    // A frame time below 1 ms would never use the clock up.
    const std::int32_t frameTime = m_frameTime > 0 ? m_frameTime : 1;
    // One call may cross several frames. With 3 frames of 50 ms, a run given 120 ms moves to frame
    // 2 and keeps 20 ms; 30 ms more ends it.
    while (m_clock >= frameTime) {
        m_clock -= frameTime;
        // With no run left the time is still used up, so the clock stays below one frame time.
        if (m_framesLeft <= 0)
            continue;
        // The last frame keeps its index but still spends its own frame time, so a run of N frames
        // lasts N frame times.
        if (m_currentFrame + 1 < m_frameCount)
            ++m_currentFrame;
        if (--m_framesLeft == 0) {
            m_playing = 0;
            if (m_frameCount != 0)
                m_clock = 0;
            return;
        }
    }
}

void CAnimation::Restart()
{
    if (m_frameCount == 0)
        return;
    m_playing = 1;
    m_clock = 0;
    m_currentFrame = 0;
    m_framesLeft = std::int32_t(m_frameCount);
}

void CAnimation::Stop()
{
    // Advance goes by m_framesLeft and does not test m_playing, so the frame holds only while the
    // caller stops advancing.
    m_playing = 0;
    if (m_frameCount != 0)
        m_clock = 0;
}

void CAnimation::SetFramePage(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}

void CAnimation::SetFrameSize(std::uint32_t, std::uint32_t, std::uint32_t) {}

void CAnimation::SetFrameCount(std::uint32_t) {}

void CAnimation::SetImage(const char*) {}

void CAnimation::SetFrameImage(std::uint32_t, const char*) {}

void CAnimation::DrawQuad(const LubeAnimationTarget& target, xkImage* image, const LubeFrameUV& uv, float x0,
                          float y0, float x1, float y1) const
{
    const xkV2 corners[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    xkV2 points[4];
    for (int i = 0; i < 4; ++i)
        xk_M23_TransformPoint(&points[i], corners[i], target.world);
    // The product is divided by 256, so two full alphas of 255 give 254, and 128 with 255 gives
    // 127.
    const std::uint32_t alpha = (std::uint32_t(target.inheritedAlpha) * (target.colour >> 24)) / 256;
    const std::uint32_t colour = (target.colour & 0x00FFFFFF) | (alpha << 24);
    xk_Draw2D_Image(image, points, uv.corners, nullptr, colour, m_blendMode, nullptr);
}

// --- Grid sheet ---------------------------------------------------------------------------------

bool CMultFrameAnimation::SetGrid(const char* image, std::uint32_t columns, std::uint32_t rows, std::uint32_t start,
                                  std::uint32_t count, float* cellWidth, float* cellHeight)
{
    Release();
    // Release leaves the count alone in this class, so it is cleared here; a refusal below then
    // leaves no frames.
    m_frameCount = 0;
    *cellWidth = *cellHeight = 0.0f;
    if (!image || columns == 0 || rows == 0 || count == 0)
        return false;
    m_frameCount = count;
    m_uvs.assign(count, LubeFrameUV{});
    m_image = xk_Image_LoadByName(image);
    // Without the image the call still succeeds: the frames exist and the clock can run, but
    // Render draws nothing.
    if (m_image) {
        *cellWidth = float(m_image->width) / float(columns);
        *cellHeight = float(m_image->height) / float(rows);
    }
    // Signed 64-bit, so cells before the start give a negative frame instead of wrapping. With 4
    // columns, start 3 and count 4, the third cell is frame 0 and the first cell of the second row
    // is 4 + 0 - 2 = frame 2.
    const std::int64_t first = std::int64_t(start) - 1;
    for (std::uint32_t row = 0; start != 0 && row < rows; ++row)
        for (std::uint32_t column = 0; column < columns; ++column) {
            const std::int64_t frame = std::int64_t(row) * columns + column - first;
            if (frame >= 0 && frame < std::int64_t(count))
                m_uvs[std::size_t(frame)].Set(float(column) / float(columns), float(row) / float(rows),
                                              float(column + 1) / float(columns), float(row + 1) / float(rows));
        }
    return true;
}

void CMultFrameAnimation::Render(const LubeAnimationTarget& target) const
{
    // SetGrid does not reset m_currentFrame, so after a change to fewer frames it can lie past the
    // end.
    if (m_image && m_currentFrame < m_uvs.size())
        DrawQuad(target, m_image, m_uvs[m_currentFrame], 0.0f, 0.0f, target.width, target.height);
}

void CMultFrameAnimation::Release()
{
    xk_Image_Release(m_image);
    // Cleared so that the destructor's Release does not give the same image back twice.
    m_image = nullptr;
    m_uvs.clear();
}

void CMultFrameAnimation::SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1)
{
    if (index < m_frameCount && index < m_uvs.size())
        m_uvs[index].Set(u0, v0, u1, v1);
}

// --- One image per frame ------------------------------------------------------------------------

void CMultImageAnimation::SetImages(const std::vector<const char*>& names)
{
    SetFrameCount(std::uint32_t(names.size()));
    // A null name makes a blank frame: it still takes its frame time, but nothing is drawn.
    for (std::size_t i = 0; i < names.size(); ++i)
        m_images[i] = names[i] ? xk_Image_LoadByName(names[i]) : nullptr;
}

void CMultImageAnimation::Render(const LubeAnimationTarget& target) const
{
    if (xkImage* image = GetFrameImage(m_currentFrame))
        DrawQuad(target, image, m_uv, 0.0f, 0.0f, target.width, target.height);
}

void CMultImageAnimation::Release()
{
    for (xkImage* image : m_images)
        xk_Image_Release(image);
    m_images.clear();
    m_frameCount = 0;
}

// All frames share one set of corners, so the index is ignored.
void CMultImageAnimation::SetFrameUV(std::uint32_t, float u0, float v0, float u1, float v1) { m_uv.Set(u0, v0, u1, v1); }

void CMultImageAnimation::SetFrameCount(std::uint32_t count)
{
    // Has to come first: it gives back the old images before assign overwrites their pointers, and
    // it zeroes the count set below.
    Release();
    m_images.assign(count, nullptr);
    m_frameCount = count;
}

// --- Trimmed sprite sheet -----------------------------------------------------------------------

void CFlipBook2Animation::Render(const LubeAnimationTarget& target) const
{
    if (m_currentFrame >= m_frames.size())
        return;
    const Frame& frame = m_frames[m_currentFrame];
    // A frame is skipped until its image, size and page are all set; a zero page would also divide
    // by zero below.
    if (!frame.image || frame.size.x == 0 || frame.size.y == 0 || frame.pageSize.x == 0 || frame.pageSize.y == 0)
        return;
    // Scales page units to the part. A 100 x 50 page on a 200 x 100 part doubles everything: a 30
    // x 20 piece at (10, 5) covers (20, 10)-(80, 50).
    const float sx = target.width / frame.pageSize.x;
    const float sy = target.height / frame.pageSize.y;
    const float x0 = frame.pagePosition.x * sx;
    const float y0 = frame.pagePosition.y * sy;
    DrawQuad(target, frame.image, frame.uv, x0, y0, x0 + frame.size.x * sx, y0 + frame.size.y * sy);
}

void CFlipBook2Animation::Release()
{
    for (Frame& frame : m_frames)
        xk_Image_Release(frame.image);
    m_frames.clear();
}

void CFlipBook2Animation::SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1)
{
    // Both tests matter: Release empties the frames but leaves m_frameCount as it was.
    if (index < m_frameCount && index < m_frames.size())
        m_frames[index].uv.Set(u0, v0, u1, v1);
}

void CFlipBook2Animation::SetFramePage(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                       std::uint32_t height)
{
    if (index < m_frameCount && index < m_frames.size()) {
        m_frames[index].pagePosition = {float(x), float(y)};
        m_frames[index].pageSize = {float(width), float(height)};
    }
}

void CFlipBook2Animation::SetFrameSize(std::uint32_t index, std::uint32_t width, std::uint32_t height)
{
    if (index < m_frameCount && index < m_frames.size())
        m_frames[index].size = {float(width), float(height)};
}

void CFlipBook2Animation::SetFrameCount(std::uint32_t count)
{
    Release();
    m_frames.resize(count);
    for (Frame& frame : m_frames)
        frame.uv.Set(0, 0, 1, 1);
    m_frameCount = count;
}

// The name is not used. The frames are dropped, and the per-frame setters have no effect until
// SetFrameCount makes new ones.
void CFlipBook2Animation::SetImage(const char*) { Release(); }

void CFlipBook2Animation::SetFrameImage(std::uint32_t index, const char* name)
{
    if (index >= m_frameCount || index >= m_frames.size() || !name)
        return;
    Frame& frame = m_frames[index];
    xk_Image_Release(frame.image);
    frame.image = xk_Image_FindByName(name);
    // A found image gets a reference added here and a loaded one does not; Release gives back one
    // in either case.
    if (frame.image)
        xk_Image_AddRef(frame.image);
    else
        frame.image = xk_Image_LoadByName(name);
}

}  // namespace XK
