// Menu parts drawn on the headless OpenGL device, checked by pixel probes; the frames are written
// as PNG files to look at.
#include "engine/menu/parts/bar_part.h"
#include "engine/menu/parts/particles_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
#include "engine/render/draw2d/shapes.h"
#include "engine/render/draw2d/tests/gl_shot.h"

namespace XK::Test {

namespace {

// A square image of one colour, made on the device.
xkImage* SolidImage(const char* name, int size, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    xkImage* image = xk_Image_Create(XK_IMAGE_CREATE_MANAGED | XK_IMAGE_CREATE_SINGLE_LEVEL |
                                         XK_IMAGE_CREATE_KEEP_UNCOMPRESSED | XK_IMAGE_CREATE_HIGH_COLOUR,
                                     name, size, size, XK_IMAGE_8888);
    if (!image)
        return nullptr;
    RenderLockScope lock;
    xk_Image_Lock(image, -1);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            xk_Image_SetPixel(image, x, y, red, green, blue, 255);
    }
    xk_Image_Unlock(image, -1);
    return image;
}

class GlParts : public GlShotTest {};

TEST_F(GlParts, ABarFilledToOneHalfCoversHalfItsLength)
{
    xkImage* image = SolidImage("GlBarStrip", 16, 40, 200, 60);
    ASSERT_TRUE(image);
    {
        CLubeMIPBar bar;
        bar.m_image = image;
        xk_Image_AddRef(image);
        bar.m_points = {{20.0f, 64.0f}, {236.0f, 64.0f}};
        bar.m_screenPoints.resize(2);
        bar.m_coordinateCount = 4;
        bar.m_barWidth = 16.0f;  // the image's height: one texel per pixel along the bar
        bar.m_fillWidth = 1;
        bar.m_fillAmount = 0.5f;
        const Shot shot = Draw(0xFF101010, [&] { bar.Render(*xk_M23_GetIdentity(), 255); }, "gl_menu_bar_half.png");
        // 216 pixels long, so the fill ends at x = 128.
        for (int x : {24, 70, 124}) {
            SCOPED_TRACE(x);
            EXPECT_NEAR(Green(shot.At(x, 64)), 200, 3);
            EXPECT_NEAR(Green(shot.At(x, 58)), 200, 3) << "half the width above the line";
        }
        for (int x : {132, 180, 232}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(shot.At(x, 64), 0xFF101010u);
        }
        EXPECT_EQ(shot.At(70, 50), 0xFF101010u) << "beyond the bar's width";
    }
    xk_Image_Release(image);
}

// Particles without an image over a button's background: white squares in their stage colour
// over the blue background, never black ones hiding it.
TEST_F(GlParts, ParticlesWithoutAnImageOverAButtonBackground)
{
    xkImage* image = SolidImage("GlButtonBack", 16, 40, 60, 200);
    ASSERT_TRUE(image);
    {
        CLubeMIPParticles particles;
        particles.m_size = {60.0f, 20.0f};
        particles.System().rate = 50.0f;
        particles.System().speed = 0.0f;
        for (int i = 0; i < 10; ++i)
            particles.Step(0.1f);
        ASSERT_GT(particles.System().live, 10);
        xkM23 world = *xk_M23_GetIdentity();
        world.tx = 30.0f;
        world.ty = 30.0f;
        const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
        const Shot shot = Draw(0xFF101010, [&] {
            xk_Draw2D_Quad(20, 20, 80, 40, 0, image, white, nullptr);
            particles.Render(world, 255);
        }, "gl_menu_particles_button.png");
        int background = 0, particle = 0, other = 0;
        for (int y = 22; y < 58; ++y) {
            for (int x = 22; x < 98; ++x) {
                const std::uint32_t c = shot.At(x, y);
                if (std::abs(Blue(c) - 200) <= 3 && std::abs(Red(c) - 40) <= 3)
                    ++background;
                else if (Red(c) >= 250 && Green(c) >= 250 && Blue(c) >= 250)
                    ++particle;
                else
                    ++other;
            }
        }
        EXPECT_GT(background, 0) << "the background shows around the particles";
        EXPECT_GT(particle, 0) << "the particles are drawn in their stage colour";
        EXPECT_LT(other, 76 * 36 / 20) << "only edge pixels are neither";
    }
    xk_Image_Release(image);
}

}  // namespace

}  // namespace XK::Test
