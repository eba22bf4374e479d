#pragma once
// The sky model of a scene render: drawn about the eye with one material turned into a sky
// material the first time. Render lock held, main thread.
namespace XK {

class Lump;
struct RenderViewDesc;

// Draws the first mesh of the lump's model that has a material (none: nothing), rotated by the
// lump's local rotation and placed at the camera lump's world position. Before the first draw a
// lit material is converted once to the unlit, shadowless sky form and its passes rebuilt.
void xk_Model_DrawFirstMesh(Lump* lump, Lump* camera, const RenderViewDesc& viewDesc);
// Makes xk_Model_DrawFirstMesh the sky draw of the scene render.
void xk_SkyModel_InstallRenderHook();

} // namespace XK
