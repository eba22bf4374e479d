/*
 * Builds the menu backdrop from a script file, hides and tints its lumps, and links it into and
 * out of the viewport's scene tree. LoadProperties makes the detached model, its two colours and
 * its lights; Load attaches them under the viewport's scene, and Unload detaches the model but
 * keeps it for the next Load. Whether m_scene has a parent is the one flag that tells loaded from
 * unloaded. CreateCamera has to run before LoadProperties, or the file's camera presets are
 * skipped.
 */
#include "game/frontend/front_end_scene.h"

#include "game/state/app_state.h"
#include "game/app/halden.h"
#include "game/board/gfx.h"
#include "game/board/gfx_camera.h"
#include "game/frontend/front_end_scene_local.h"

#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model.h"
#include "game/settings/picture_quality.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"
#include "engine/scene/world.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace {

// Compares without regard to case. A lump with no model, no mesh, no material or no material name
// never matches, so it is not hidden.
bool FirstMaterialIs(const XK::Lump* lump, std::initializer_list<const char*> names)
{
  const XK::Material* material = FrontEndFirstMaterial(lump);
  const char* name = material ? material->GetName() : nullptr;
  if (!name)
    return false;
  return std::any_of(names.begin(), names.end(), [name](const char* wanted) { return strcasecmp(name, wanted) == 0; });
}

// Every lump of the model, its later siblings and all their descendants.
template <typename Visit> void ForEachSceneLump(XK::Lump* model, Visit visit)
{
  for (XK::Lump* top = model; top; top = top->nextSibling)
    for (XK::Lump* lump = top; lump; lump = XK::Lump_NextInTree(lump, top))
      visit(lump);
}

void HideByMaterial(XK::Lump* model, std::initializer_list<const char*> names)
{
  ForEachSceneLump(model, [&](XK::Lump* lump) {
    if (FirstMaterialIs(lump, names))
      lump->Hide();
  });
}

// The caller owns the returned colour and gives it up through ReferenceCount::Release.
XK::FloatColour* ReadSceneColour(XK::ScriptFile* file)
{
  int red = 255, green = 255, blue = 255, alpha = 255;
  xk_Script_ReadInt4(file, &red, &green, &blue, &alpha);
  // Clamping comes before the division, so 300 gives 1.0 and -5 gives 0.0.
  const auto unit = [](int v) { return float(std::clamp(v, 0, 255)) / 255.0f; };
  return new XK::FloatColour(unit(red), unit(green), unit(blue), unit(alpha));
}

// Below the full picture the backdrop takes its level's material where its folder holds one
// ("<material>_<level>" beside the model, lit at the corners of its cells): the backdrop covers
// the whole canvas, and lit per pixel it is a large part of a menu frame on a software rasteriser.
void UsePictureLevelBackdrop(XK::Lump* background)
{
  const int level = xk_PictureQuality_Applied().level;
  XK::Model* model = background ? background->GetModel() : nullptr;
  if (level <= 0 || !model || !model->geometry)
    return;
  // Each material once (a replacement takes every mesh that uses it).
  std::vector<XK::Material*> used;
  // The materials are gathered before any is replaced, because a replacement changes the mesh
  // entries this loop reads.
  for (const XK::ModelMesh& mesh : model->geometry->meshes)
    if (mesh.material && std::find(used.begin(), used.end(), mesh.material) == used.end())
      used.push_back(mesh.material);
  for (XK::Material* material : used) {
    const char* name = material->GetName();
    if (!name)
      continue;
    // A material named "sky" at level 2 is looked up as "\Models\frontend\sky_2"; when that does
    // not load, the mesh keeps its material.
    const std::string wanted = std::string("\\Models\\frontend\\") + name + "_" + std::to_string(level);
    if (XK::Material* replacement = XK::xk_Material_Load(wanted.c_str())) {
      XK::xk_Model_ReplaceMaterial(model, replacement, material);
      XK::xk_Material_Release(replacement);
    }
  }
}

} // namespace

CFrontEndScene::CFrontEndScene(CHalden* application) : m_application(application) {}

CFrontEndScene::~CFrontEndScene()
{
  // Unload deletes the lights only while the scene is attached. Lights of a scene that is not
  // attached are left for the delete below.
  Unload();
  if (m_lights)
    delete m_lights;
  if (m_scene) {
    XK::Lump_Unlink(m_scene);
    delete m_scene;
  }
  XK::ReferenceCount::Release(m_backgroundColour);
  XK::ReferenceCount::Release(m_sceneColour);
}

void CFrontEndScene::CreateCamera()
{
  m_gfx = m_application ? m_application->GetGFX() : nullptr;
  m_camera = std::make_unique<CGFX_Camera>();
}

XK::Lump* CFrontEndScene::SceneRoot() const
{
  XK::Viewport* viewport = m_gfx ? m_gfx->GetViewport() : nullptr;
  return viewport ? viewport->scene : nullptr;
}

bool CFrontEndScene::IsLoaded() const
{
  // A scene that LoadProperties has built but Load has not attached counts as not loaded.
  return m_scene && m_scene->parent;
}

bool CFrontEndScene::LoadProperties(const char* fileName)
{
  FrontEndScript file = FrontEndOpenScript(fileName);
  if (!file) {
    xk_Log_Printf("FRONTEND: [%s] the background scene file could not be opened\n", fileName ? fileName : "(none)");
    return false;
  }
  if (!xk_Script_FindSection(file.get(), "MODEL_SETUP", false)) {
    xk_Log_Printf("FRONTEND: [%s] refused: the file has no MODEL_SETUP\n", fileName);
    return false;
  }
  // The reads follow the file's order after the section heading: model name, background colour,
  // scene colour. Reordering these calls would read the wrong values.
  XK::Lump* model = FrontEndLoadModel(file.get(), "background scene model");
  if (m_scene) {
    XK::Lump_Unlink(m_scene);
    delete m_scene;
  }
  // The model may be null here. The colours, camera and lights are still read and the result is
  // still true, so callers that need the model test GetSceneLump.
  m_scene = model;
  XK::ReferenceCount::Release(m_backgroundColour);
  XK::ReferenceCount::Release(m_sceneColour);
  m_backgroundColour = ReadSceneColour(file.get());
  m_sceneColour = ReadSceneColour(file.get());
  if (m_scene) {
    HideByMaterial(m_scene, {"grey"});
    HideByMaterial(m_scene, {"highlight"});
    XK::Lump* background = XK::Lump_FindByName(m_scene, "background");
    if (background) {
      UsePictureLevelBackdrop(background);
      // The backdrop is out of the tree while the remaining lumps are hidden and tinted, otherwise
      // the scene colour would overwrite its background colour. It goes back as a child of the
      // scene root afterwards.
      XK::Lump_Unlink(background);
      XK::Lump_SetMaterial(background, m_backgroundColour);
    }
    HideByMaterial(m_scene, {"connection", "connection2", "link"});
    ForEachSceneLump(m_scene, [&](XK::Lump* lump) { XK::Lump_SetMaterial(lump, m_sceneColour); });
    if (background)
      XK::Lump_AttachToParent(background, m_scene);
  }
  if (m_camera)
    m_camera->Init(m_gfx ? m_gfx->GetViewport() : nullptr, file.get());
  LoadLights(file.get());
  return true;
}

void CFrontEndScene::LoadLights(XK::ScriptFile* file)
{
  // A file without the section, or with a model that fails to load, leaves the current lights in
  // place.
  if (!xk_Script_FindSection(file, "LIGHTS", false))
    return;
  XK::Lump* lights = FrontEndLoadModel(file, "background lights model");
  if (!lights)
    return;
  delete m_lights;
  m_lights = lights;
  if (m_scene)
    XK::Lump_AttachToParent(m_lights, m_scene);
}

void CFrontEndScene::Load()
{
  // An attached scene is left alone, so a repeated call does not register the lights with the
  // world twice.
  if (!m_scene || m_scene->parent)
    return;
  // Unload deletes the lights, so a later Load reads them again. It reads kPropertiesFile,
  // whatever name LoadProperties was given.
  if (!m_lights) {
    if (FrontEndScript file = FrontEndOpenScript(kPropertiesFile))
      LoadLights(file.get());
  }
  if (m_lights) {
    XK::Lump_AttachToParent(m_lights, m_scene);
    if (XK::World* world = XK::xk_World_Find("DefaultWorld"))
      XK::xk_World_AddLights(world, m_lights);
  }
  m_scene->Show();
  if (XK::Lump* root = SceneRoot())
    XK::Lump_AttachToParent(m_scene, root);
  // The viewport's camera is the board's too: a game left it where the board's view ended, so
  // the menus take it back to the preset they last chose.
  if (m_camera)
    m_camera->SetPreset(std::max(m_camera->GetTargetPreset(), 0));
}

void CFrontEndScene::Unload()
{
  if (!m_scene || !m_scene->parent)
    return;
  // The lights leave the world before they are deleted, so the world does not keep pointers to
  // freed lumps. The null pointer makes the next Load read them again.
  if (m_lights) {
    if (XK::World* world = XK::xk_World_Find("DefaultWorld"))
      XK::xk_World_RemoveLights(world, m_lights);
    XK::Lump_Unlink(m_lights);
    delete m_lights;
    m_lights = nullptr;
  }
  m_scene->Hide();
  // Unlinking clears the parent, which is what lets Load attach the scene again.
  XK::Lump_Unlink(m_scene);
}

void CFrontEndScene::MoveToPreset(int i)
{
  if (m_camera)
    m_camera->MoveToPreset(i);
}

void CFrontEndScene::Update(float frameSeconds)
{
  const int state = m_application ? m_application->GetAppState() : 0;
  // In other states the glide stands still, since the board uses the same viewport camera.
  if (m_camera && (state == kAppStartScreen || state == kAppFrontEnd))
    m_camera->Update(frameSeconds);
}
