#pragma once
// The sky of a scene render: a lump subtree drawn before the scene, centred on the eye, so it
// never comes nearer however the camera moves. Render lock held, main thread.
namespace XK {

class Lump;
struct RenderViewDesc;

// Draws one sky model lump (type 1) with the camera lump's world position as translation; the
// models area installs it (xk_Model_DrawFirstMesh). Without one no sky is drawn.
using SkyModelDrawFn = void (*)(Lump* lump, Lump* camera, const RenderViewDesc& desc);
void xk_RenderTask_SetSkyModelDraw(SkyModelDrawFn draw);

// Refreshes the world matrices of the sky subtree from the sky lump's local matrix and draws
// each model lump, in pre-order; the walk ends at the first disabled lump. Nothing for a null sky
// or camera.
void xk_DrawSkyLumps(Lump* skyLump, Lump* camera, const RenderViewDesc& desc);

} // namespace XK
