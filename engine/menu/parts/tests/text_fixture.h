// Text parts in a menu system, with a menu font that every test can load: the engine's built-in
// 8 x 15 bitmap font written as a font file (a texture whose data block holds a version-8 glyph
// table), so the parts reach it through ui:add_font exactly as they reach the game's fonts.
// Every glyph advances 8 pixels; lines are 15 pixels high and drawn 16 apart.
#pragma once

#include "engine/menu/lube_fonts.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/render_device.h"
#include "engine/render/text/default_font.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_types.h"
#include "testsupport/temp_dir.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace XK::Test {

inline std::vector<std::uint8_t> BitmapFontFile()
{
    std::vector<std::uint8_t> out;
    const auto put16 = [&out](std::uint32_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    const auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    const auto putFloat = [&](float f) {
        std::uint32_t w;
        std::memcpy(&w, &f, 4);
        put32(w);
    };
    constexpr int kWidth = 256, kHeight = 64, kFirst = 32, kLast = 126;
    std::vector<std::uint8_t> block;
    std::swap(out, block);
    put32(8u << 16);
    put32(0), put32(0), put32(0);
    put32(kLast - kFirst + 1);
    // widest digit, widest glyph, spacing, line gap, x height, baseline, capital height, descent,
    // ascender: a line 15 high, its glyphs' cells starting at the top anchor.
    for (float v : {8.0f, 8.0f, 0.0f, 0.0f, 8.0f, 0.0f, 11.5f, 3.0f, 12.0f})
        putFloat(v);
    for (int code = kFirst; code <= kLast; ++code) {
        const float x = float(code % 32 * kDefaultFontCellWidth), y = float(code / 32 * kDefaultFontCellHeight);
        for (float v : {x / kWidth, (x + kDefaultFontCellWidth) / kWidth, y / kHeight, (y + kDefaultFontCellHeight) / kHeight,
                        8.0f, 0.0f, 12.0f})
            putFloat(v);
        put32(std::uint32_t(code));
        put32(0);
    }
    std::swap(out, block);
    put16(0x0200), put16(kWidth), put16(kHeight), put16(1);
    out.insert(out.end(), {0x08 | 0x40 | 0x80, 0x01 | 0x02 | 0x04, 0, 0});  // alpha, uncompressed, 8 bits; extra block, one level
    put32(std::uint32_t(GpuFormat::A8R8G8B8));
    put32(std::uint32_t(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const bool set = (kDefaultFontBits[y][x / 32] >> (x % 32)) & 1;
            put32(set ? 0xFFFFFFFFu : 0x00FFFFFFu);
        }
    }
    return out;
}

// The bitmap font file in a folder of its own, made the registry's font folder while it lives.
class MenuFontFolder {
public:
    MenuFontFolder()
    {
        const std::vector<std::uint8_t> bytes = BitmapFontFile();
        m_dir.Write("BITMAP8.tdx", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        xk_Lube_SetFontPath(m_dir.Path().string().c_str());
    }
    ~MenuFontFolder() { xk_Lube_SetFontPath(nullptr); }
    MenuFontFolder(const MenuFontFolder&) = delete;
    MenuFontFolder& operator=(const MenuFontFolder&) = delete;

private:
    TempDir m_dir;
};

// Text parts need a device: fonts are textures. The null device loads them without drawing.
class TextPartTest : public MenuTest {
protected:
    void SetUp() override
    {
        int result = 0;
        auto system = xk_Gpu_CreateSystem(GpuBackend::Null, GpuPresentation::Headless, &result);
        ASSERT_TRUE(system);
        xk_Render_SetSystem(std::move(system));
        ASSERT_EQ(xk_Display_Initialise(0, 64, 64, 64, 64, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
        xk_Draw2D_ResetState();
        m_display = true;
    }
    void TearDown() override
    {
        lube.Shutdown();
        if (m_display) {
            xk_Display_Release();
            xk_Render_ReleaseSystem();
        }
    }

    MenuFontFolder fonts;

private:
    bool m_display = false;
};

}  // namespace XK::Test
