// A model part drawn on the headless OpenGL device: a box fitted into the part's rectangle, drawn
// at two angles of its spin, and lit by the part's own light or by the ambient colour alone. The
// frames are written as PNG files to look at.
#include "engine/menu/parts/model_part.h"

#include "engine/foundation/system/render_lock.h"
#include "engine/foundation/tasks/task.h"
#include "engine/materials/material.h"
#include "engine/materials/pass_program.h"
#include "engine/materials/shaders/material_programs.h"
#include "engine/maths/matrix23.h"
#include "engine/render/device_helpers.h"
#include "engine/render/display.h"
#include "engine/render/draw2d/draw_list.h"
#include "engine/render/draw2d/draw_state.h"
#include "engine/render/draw2d/frame_state.h"
#include "engine/render/draw_layer.h"
#include "engine/render/render_device.h"
#include "engine/render/scene_capture.h"
#include "engine/render/scene_view.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/model_procedural.h"
#include "engine/scene/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace XK::Test {

namespace {

constexpr int kSize = 256;
constexpr std::uint32_t kBackground = 0xFF202020;

struct Picture {
    std::vector<std::uint8_t> argb;
    std::uint32_t width = 0, height = 0;
    std::uint32_t At(int x, int y) const
    {
        const std::uint8_t* b = &argb[(std::size_t(y) * width + std::size_t(x)) * 4];
        return std::uint32_t(b[3]) << 24 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[1]) << 8 | b[0];
    }
};

// A model lump of a box between two corners, with a material of one colour.
Lump* BoxModel(xkV3 lo, xkV3 hi, std::uint32_t colour)
{
    Model* model = xk_Model_Create(0, 0);
    xk_Model_SetName(model, "menu box");
    auto* material = new Material("menu box", colour);
    xk_Material_BuildPasses(material);
    xk_Model_BuildBox(lo, hi, model);
    for (ModelMesh& mesh : model->geometry->meshes) {
        ReferenceCount::Release(mesh.material);
        mesh.material = material;
        material->AddRef();
    }
    material->Release();
    auto* lump = new Lump(XK_LUMP_TYPE_MODEL, "menu box");
    Lump_SetObject(lump, model);
    model->Release();
    return lump;
}

class GlModelPart : public ::testing::Test {
protected:
    void SetUp() override
    {
        int result = 0;
        auto system = xk_Gpu_CreateSystem(GpuBackend::Gl, GpuPresentation::Headless, &result);
        if (!system)
            GTEST_SKIP() << "no headless OpenGL device";
        xk_Render_SetSystem(std::move(system));
        xk_Render_InstallSceneServices(true);
        ASSERT_EQ(xk_Display_Initialise(0, kSize, kSize, kSize, kSize, 0.0f, XK_DISPLAY_NO_WINDOW, 0, nullptr), 0);
        xk_DepthSort_Init();
        xk_MaterialShaders_Install();
        xk_Models_InstallSceneHooks();
        xk_Material_CreateDefault();
        xk_Draw2D_ResetState();
        world = xk_World_Create(CLubeMIPModel::kLightWorld);
        scene = new Lump(XK_LUMP_TYPE_NULL, "menu scene");
        camera = Lump_CreateCamera(nullptr, 45.0f);
        viewport = xk_Viewport_Create(camera, 0, scene, 0, 0, kSize, kSize, 0, true, world);
        viewport->flags = 0;
        viewport->ambientColour = 0xFF909090;
        xk_Draw2D_SetViewport(viewport);
        m_open = true;
    }
    void TearDown() override
    {
        if (!m_open)
            return;
        xk_DrawList_FreePool();
        xk_Draw2D_SetViewport(nullptr);
        xk_Viewport_Destroy(viewport);
        delete camera;
        delete scene;
        xk_Material_ReleaseDefault();
        xk_Material_SetShaderHooks({});
        xk_DepthSort_Shutdown();
        xk_Render_InstallSceneServices(false);
        xk_Display_Release();
        xk_Render_ReleaseSystem();
    }

    // One frame as the engine runs it: the world updated and its light pass run, then the part
    // drawn after frameMs milliseconds of spin, the list executed, the frame read back and written.
    Picture Frame(CLubeMIPModel& part, const xkM23& at, std::int32_t frameMs, const char* png)
    {
        {
            RenderLockScope lock;
            xk_Render_BeginScene();
            xk_DepthSort_BeginFrame();
            xk_SetFullScreenViewport();
            xk_ClearTarget(true, true, kBackground, 0, 1.0f);
        }
        xk_World_Update(world);
        xk_World_RenderLights(world);
        part.Draw(at, frameMs);
        Picture picture;
        RenderLockScope lock;
        xk_DrawList_Execute();
        xk_Task_RunAll();
        xk_Render_EndScene();
        EXPECT_EQ(xk_Render_Device()->ReadRenderTarget(&picture.argb, &picture.width, &picture.height), kGpuOk);
        xk_Gpu_WritePng(png, picture.argb.data(), picture.width, picture.height);
        return picture;
    }

    World* world = nullptr;
    Lump* scene = nullptr;
    Lump* camera = nullptr;
    Viewport* viewport = nullptr;

private:
    bool m_open = false;
};

// The rectangle of the pixels a picture covers (right and bottom exclusive).
struct Covered {
    int left = kSize, top = kSize, right = 0, bottom = 0;
};

Covered CoveredBy(const Picture& p)
{
    Covered c;
    for (int y = 0; y < int(p.height); ++y) {
        for (int x = 0; x < int(p.width); ++x) {
            if (p.At(x, y) == kBackground)
                continue;
            c.left = std::min(c.left, x);
            c.top = std::min(c.top, y);
            c.right = std::max(c.right, x + 1);
            c.bottom = std::max(c.bottom, y + 1);
        }
    }
    return c;
}

TEST_F(GlModelPart, ASpinningBoxIsFittedToItsRectangleAndTurns)
{
    CLubeMIPModel part;
    part.m_model = BoxModel({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, 0xFFD08030);
    part.m_orthographic = 1;
    part.SetSize(96.0f, 96.0f);
    part.m_spinAxis = {0.0f, 1.0f, 0.0f};
    part.m_spinSpeed = 90.0f;
    part.m_spinForever = 1;
    xk_World_AddLights(world, part.m_light);
    xkM23 at = *xk_M23_GetIdentity();
    at.tx = 80.0f;
    at.ty = 40.0f;

    // The spin about y keeps the box's height, which the fit maps onto the rectangle's, and widens
    // its outline to 2 (|cos a| + |sin a|) units at an angle a (the shared angle goes on from
    // wherever other spinning parts left it).
    const auto outlineWidth = [] {
        const float a = CLubeMIPModel::SharedSpinAngle() * 3.14159265f / 180.0f;
        return 48.0f * 2.0f * (std::fabs(std::cos(a)) + std::fabs(std::sin(a)));
    };
    const float start = CLubeMIPModel::SharedSpinAngle();
    const Covered first = CoveredBy(Frame(part, at, 100, "gl_menu_model_spin_a.png"));
    const float firstWidth = outlineWidth();
    const Covered second = CoveredBy(Frame(part, at, 300, "gl_menu_model_spin_b.png"));
    const float secondWidth = outlineWidth();
    for (const Covered* c : {&first, &second}) {
        EXPECT_NEAR(c->top, 40, 2);
        EXPECT_NEAR(c->bottom, 136, 2);
        EXPECT_NEAR(c->left + c->right, 2 * 128, 3) << "centred on the rectangle";
    }
    EXPECT_NEAR(first.right - first.left, firstWidth, 4.0f);
    EXPECT_NEAR(second.right - second.left, secondWidth, 4.0f);
    EXPECT_NEAR(std::fmod(CLubeMIPModel::SharedSpinAngle() - start + 720.0f, 360.0f), 36.0f, 1e-3f);
    xk_World_RemoveLights(world, part.m_light);
}

// The part's light shines along +z, onto the face the camera sees: that face is lit well above
// the ambient colour while the light is in the world, and falls back to it once taken out.
TEST_F(GlModelPart, ItsLightBrightensTheFaceItShinesOn)
{
    CLubeMIPModel part;
    part.m_model = BoxModel({-1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, 0xFFC0C0C0);
    part.m_orthographic = 1;
    part.SetSize(96.0f, 96.0f);
    viewport->ambientColour = 0xFF606060;
    xkM23 at = *xk_M23_GetIdentity();
    at.tx = 80.0f;
    at.ty = 40.0f;
    // The face's middle: red, green and blue added up.
    const auto brightness = [](const Picture& p) {
        const std::uint32_t c = p.At(128, 88);
        return int((c >> 16) & 0xFF) + int((c >> 8) & 0xFF) + int(c & 0xFF);
    };

    xk_World_AddLights(world, part.m_light);
    const int lit = brightness(Frame(part, at, 16, "gl_menu_model_lit.png"));
    xk_World_RemoveLights(world, part.m_light);
    const int unlit = brightness(Frame(part, at, 16, "gl_menu_model_unlit.png"));
    EXPECT_NEAR(unlit, 3 * 0xC0 * 0x60 / 0xFF, 12) << "the ambient colour alone";
    EXPECT_GT(lit, 2 * unlit) << "lit " << lit << ", unlit " << unlit;
}

}  // namespace

}  // namespace XK::Test
