// Text parts in a menu system, with a menu font that every test can load: the engine's built-in
// bitmap font written as a font file, so the parts reach it through ui:add_font exactly as they
// reach the game's fonts.
#pragma once

#include "engine/menu/lube_fonts.h"
#include "engine/menu/tests/menu_fixture.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/render_device.h"
#include "platform/gpu/gpu.h"
#include "testsupport/bitmap_font_file.h"
#include "testsupport/temp_dir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace XK::Test {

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
