// Flip-book frame animations: the frames and the frame clock that the flip-book animation part
// shows over its rectangle.
//
//   CMultFrameAnimation  the cells of one image laid out in columns and rows (a grid sheet);
//   CMultImageAnimation  one whole image per frame;
//   CFlipBook2Animation  an image, texture coordinates, a trimmed size and a page rectangle per
//                        frame (a trimmed sprite sheet described frame by frame).
//
// A run shows frames 0 to count - 1 for one frame time each and stops on the last frame. Frame
// indices at or beyond the frame count are ignored. Images are held by reference and released
// with their frames. Main thread only.
#pragma once

#include "engine/maths/types.h"

#include <cstdint>
#include <vector>

struct xkImage;

namespace XK {

// Texture corners of a frame: top-left, top-right, bottom-left, bottom-right.
struct LubeFrameUV {
    xkV2 corners[4];
    void Set(float u0, float v0, float u1, float v1);
};

// Where and how a frame is drawn: the part's rectangle (0, 0)-(width, height) under its world
// transform, its packed colour and the alpha it inherits.
struct LubeAnimationTarget {
    float width = 0.0f;
    float height = 0.0f;
    xkM23 world{};
    std::uint32_t colour = 0xFFFFFFFF;
    int inheritedAlpha = 255;
};

class CAnimation {
public:
    virtual ~CAnimation() = default;

    // Moves the frame clock on by the frame's duration in milliseconds.
    void Advance(std::int32_t frameMs);
    virtual void Render(const LubeAnimationTarget& target) const = 0;
    virtual void Release() = 0;
    virtual void SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1) = 0;
    virtual void SetFramePage(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                              std::uint32_t height);
    virtual void SetFrameSize(std::uint32_t index, std::uint32_t width, std::uint32_t height);
    virtual void SetFrameCount(std::uint32_t count);
    virtual void SetImage(const char* name);
    virtual void SetFrameImage(std::uint32_t index, const char* name);

    // Starts a run from the first frame (when there are frames).
    void Restart();
    // Halts the run where it is.
    void Stop();

    std::int32_t m_blendMode = 0;
    std::uint32_t m_currentFrame = 0;
    std::int32_t m_frameTime = 50;
    std::int32_t m_clock = 0;
    std::uint32_t m_frameCount = 0;
    std::int32_t m_framesLeft = -1;
    std::uint8_t m_playing = 0;

protected:
    // Draws one textured quad over the rectangle (x0, y0)-(x1, y1) of the part.
    void DrawQuad(const LubeAnimationTarget& target, xkImage* image, const LubeFrameUV& uv, float x0, float y0,
                  float x1, float y1) const;
};

class CMultFrameAnimation final : public CAnimation {
public:
    ~CMultFrameAnimation() override { Release(); }

    // Lays count frames over the cells of a grid sheet, from cell start (counted from 1), row by
    // row from the top. False, leaving no frames, for a missing name or a zero columns, rows or
    // count. *cellWidth and *cellHeight receive the size of one cell (0 without the image).
    bool SetGrid(const char* image, std::uint32_t columns, std::uint32_t rows, std::uint32_t start,
                 std::uint32_t count, float* cellWidth, float* cellHeight);

    void Render(const LubeAnimationTarget& target) const override;
    void Release() override;
    void SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1) override;

    const LubeFrameUV& GetFrameUV(std::uint32_t index) const { return m_uvs[index]; }

private:
    xkImage* m_image = nullptr;
    std::vector<LubeFrameUV> m_uvs;
};

class CMultImageAnimation final : public CAnimation {
public:
    CMultImageAnimation() { m_uv.Set(0, 0, 1, 1); }
    ~CMultImageAnimation() override { Release(); }

    // One frame per name, each image loaded or queued.
    void SetImages(const std::vector<const char*>& names);
    xkImage* GetFrameImage(std::uint32_t index) const { return index < m_images.size() ? m_images[index] : nullptr; }

    void Render(const LubeAnimationTarget& target) const override;
    void Release() override;
    void SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1) override;
    void SetFrameCount(std::uint32_t count) override;

private:
    std::vector<xkImage*> m_images;
    LubeFrameUV m_uv;
};

class CFlipBook2Animation final : public CAnimation {
public:
    ~CFlipBook2Animation() override { Release(); }

    void Render(const LubeAnimationTarget& target) const override;
    void Release() override;
    void SetFrameUV(std::uint32_t index, float u0, float v0, float u1, float v1) override;
    void SetFramePage(std::uint32_t index, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                      std::uint32_t height) override;
    void SetFrameSize(std::uint32_t index, std::uint32_t width, std::uint32_t height) override;
    void SetFrameCount(std::uint32_t count) override;
    void SetImage(const char* name) override;
    void SetFrameImage(std::uint32_t index, const char* name) override;

private:
    struct Frame {
        xkImage* image = nullptr;
        LubeFrameUV uv;
        xkV2 size{0, 0};
        xkV2 pagePosition{0, 0};
        xkV2 pageSize{0, 0};
    };
    std::vector<Frame> m_frames;
};

}  // namespace XK
