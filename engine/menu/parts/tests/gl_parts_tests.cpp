// Menu parts drawn on the headless OpenGL device, checked by pixel probes; the frames are written
// as PNG files to look at.
#include "engine/menu/parts/bar_part.h"

#include "engine/images/image.h"
#include "engine/maths/matrix23.h"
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

}  // namespace

}  // namespace XK::Test
