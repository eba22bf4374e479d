/*
 * Draws a 3D model as a menu part and looks after the tint, light and animations that go with it.
 * The constructor makes the tint and the light, while the model comes later from a script; until
 * then a draw returns at once and no spin time passes. Render hands the frame time to Draw, which
 * rebuilds the model's local matrix from identity on each call, tints the lumps and queues the
 * model.
 */
#include "engine/menu/parts/model_part.h"

#include "engine/foundation/core/colour.h"
#include "engine/foundation/time/clock.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/physics/rba.h"
#include "engine/render/draw2d/model_in_2d.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/lump_bounds.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <cmath>

namespace XK {

namespace {

constexpr float kLightRange = 100.0f;
constexpr xkV3 kLightPosition{10.0f, 10.0f, -10.0f};

// Each spinning part adds its own step here, so two parts drawn once a frame at 90 degrees per
// second both turn at 180.
float g_spinAngle = 0.0f;

// The largest distance from the origin to a corner of the box.
float CornerRadius(const xkBox& box)
{
    float largest = 0.0f;
    // Bits 0, 1 and 2 of the index pick max over min for x, y and z: corner 5 is (max.x, min.y,
    // max.z).
    for (int corner = 0; corner < 8; ++corner) {
        const xkV3 p{corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                     corner & 4 ? box.max.z : box.min.z};
        largest = std::max(largest, xk_V3_Length(p));
    }
    return largest;
}

}  // namespace

CLubeMenuItemPart* xk_Lube_CreateModel(CLubeMenuItem&) { return new CLubeMIPModel; }

float CLubeMIPModel::SharedSpinAngle() { return g_spinAngle; }

CLubeMIPModel::CLubeMIPModel() : m_tint(new FloatColour)
{
    xkM34 placement = *xk_M34_GetIdentity();
    placement.t = kLightPosition;
    m_light = Lump_CreateDirectionalLight(&placement, kLightRange);
}

CLubeMIPModel::~CLubeMIPModel()
{
    FreeAnimations();
    // The light must leave the world before it is deleted, as set_lit may have added it.
    if (World* world = xk_World_Find(kLightWorld))
        xk_World_RemoveLights(world, m_light);
    Lump_Unlink(m_light);
    delete m_light;
    if (m_model) {
        Lump_Unlink(m_model);
        delete m_model;
    }
    m_tint->Release();
}

void CLubeMIPModel::FreeAnimations()
{
    for (LubeModelAnimation& entry : m_animations) {
        xk_RBA_FreeInstance(entry.instance);
        xk_RBA_Free(entry.animation);
    }
    m_animations.clear();
}

void CLubeMIPModel::Render(const xkM23& world, std::uint32_t) { Draw(world, xk_Time_FrameMs()); }

void CLubeMIPModel::Draw(const xkM23& world, std::int32_t frameMs)
{
    if (!m_model)
        return;
    const float x = world.tx, y = world.ty;
    const float w = m_size.x * world.m00 + m_size.y * world.m10;
    const float h = m_size.x * world.m01 + m_size.y * world.m11;

    xkM34& matrix = m_model->local;
    xk_M34_SetIdentity(&matrix);
    const std::int32_t before = m_spinTimeLeft;
    m_spinTimeLeft = std::max(before - frameMs, 0);
    // A timed spin ends on the frame that uses up its time. With 20 ms left, a 16 ms frame spins
    // and leaves 4; the next one finds 4 not above 16 and goes back to the fixed angles.
    if (m_spinForever || before > frameMs) {
        g_spinAngle += float(frameMs) / 1000.0f * m_spinSpeed;
        if (g_spinAngle > 360.0f)
            g_spinAngle -= 360.0f;
        else if (g_spinAngle < -360.0f)
            g_spinAngle += 360.0f;
        xk_M34_SetAxisRotationAboutPoint(&matrix, m_spinAxis, g_spinAngle, m_spinPivot);
    } else {
        xk_M34_PreRotateZ(&matrix, m_rotationXYZ[2]);
        xk_M34_PreRotateY(&matrix, m_rotationXYZ[1]);
        xk_M34_PreRotateX(&matrix, m_rotationXYZ[0]);
    }
    xkBox box;
    // This offset counts only for the orthographic path, because the perspective path overwrites
    // the whole translation below. A farthest corner at (2, 2, 1) adds 3 to z.
    if (m_nearClipOffset && Lump_GetBoundingBox(&box, m_model) == 0)
        matrix.t.z += CornerRadius(box);

    xk_Colour_FromARGB(m_packedColour, m_tint);
    Lump_SetMaterialOnTree(m_model, m_tint);

    if (m_orthographic) {
        xk_Draw2D_ModelInRect(x, y, w, h, m_model);
    } else {
        matrix.t = m_worldPosition;
        xk_Draw2D_Model(m_model, m_cameraPosition.x, m_cameraPosition.y, m_cameraPosition.z);
    }
}

}  // namespace XK
