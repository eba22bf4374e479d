/*
 * Connects models to the scene and the engine through registered callbacks, and holds the lump
 * operations that need a model. The scene hooks cover shadow flags, light sets, bounds for 2D
 * drawing, record readers, source names and cloning. The engine hooks install these first and then
 * add polylines, sky models, batches and the release at shutdown. Functions that create a skinned
 * object around a model must balance the references of both.
 */
#include "engine/scene/model/model_lumps.h"
#include "engine/scene/model/polyline_draw.h"

#include <strings.h>

#include "engine/maths/matrix.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model.h"
#include "engine/render/draw2d/model_in_2d.h"
#include "engine/render/shadow_tasks.h"
#include "engine/scene/model/lump_bounds.h"
#include "engine/scene/model/mesh_queue.h"
#include "engine/scene/model/model_accessors.h"
#include "engine/scene/model/model_draw.h"
#include "engine/scene/model/model_file.h"
#include "engine/scene/model/shadow_crop_task.h"
#include "engine/scene/model/skinned_model.h"
#include "engine/scene/model/sky_model_draw.h"
#include "engine/scene/scene_file.h"
#include "engine/startup/engine_hooks.h"

namespace XK {

LumpObject* xk_Model_LoadForScene(SceneReadState& state, Lump* lump) {
  return xk_Model_LoadReferenced(state.cursor, lump, state.version, state.folder.c_str());
}

void Lump_BakeTransformIntoModel(Lump* lump, const xkM34& matrix) {
  // Changes the model itself, so other lumps that share it are affected too. Without a model only
  // the lump's matrix and flag are reset.
  if (Model* model = lump->GetModel()) xk_Model_Transform(model, matrix);
  xk_M34_SetIdentity(&lump->local);
  lump->ClearFlags(XK_LUMP_FLAG_WORLD_SPACE);
}

void Lump_SetNewSkinnedModel(Lump* lump, Model* model) {
  auto* skinned = new SkinnedModel();
  xk_SkinnedModel_Init(skinned, model);
  Lump_SetObject(lump, skinned);
  // Gives up the creator's reference once the lump has taken its own.
  skinned->Release();
}

Lump* Lump_FindByObjectName(Lump* lump, const char* name) {
  Model* model = lump ? lump->GetModel() : nullptr;
  return model && model->name && name && strcasecmp(model->name, name) == 0 ? lump : nullptr;
}

namespace {

// Returns the plain model, or null on failure, unless a skinned one was asked for, which is then
// wrapped in a new object.
LumpObject* LoadOldModel(const char* path, Lump*, bool skinned) {
  Model* model = xk_Model_LoadByName(path);
  if (!model || !skinned) return model;
  auto* object = new SkinnedModel();
  xk_SkinnedModel_Init(object, model);
  // The skinned object keeps the model alive from here on, so the reference from loading is
  // dropped.
  model->Release();
  return object;
}

const char* ModelSourceName(const Lump* lump) {
  Model* model = lump->GetModel();
  return model ? xk_Model_GetName(model) : nullptr;
}

bool ModelBoundsFor2D(const Lump* lump, xkV3* minimum, xkV3* maximum) {
  xkBox box;
  // A nonzero result means there are no bounds, and the outputs are left untouched.
  if (Lump_GetBoundingBox(&box, const_cast<Lump*>(lump)) != 0) return false;
  *minimum = box.min;
  *maximum = box.max;
  return true;
}

void UpdateShadowFlags(Lump* lump) {
  if (Model* model = lump->object ? lump->object->GetModel() : nullptr) xk_Model_UpdateLumpShadowFlags(lump, model);
}

// Makes a new skinned object around the source's own model, so the geometry is shared but the
// object is not. Nothing else is carried over from the source here.
LumpObject* CloneSkinned(const Lump* source, Lump*, bool* shared) {
  *shared = false;
  Model* model = source->GetModel();
  if (!model) return nullptr;
  auto* skinned = new SkinnedModel();
  xk_SkinnedModel_Init(skinned, model);
  return skinned;
}

} // namespace

void xk_Models_InstallSceneHooks() {
  xk_Lump_SetModelShadowFlagsHook(UpdateShadowFlags);
  xk_Lump_SetModelLightSetHook(xk_Model_BuildLumpLightSet);
  xk_ShadowMaps_SetSplitPath(xk_Light_QueueSplitShadows);
  xk_Draw2D_SetModelBoundsReader(ModelBoundsFor2D);
  xk_LumpType_RegisterReader(xk_SaveType("MODL"), xk_Model_LoadForScene);
  xk_LumpType_RegisterReader(xk_SaveType("SKIN"), xk_SkinnedModel_Load);
  xk_LumpType_RegisterCasts(xk_Model_FromObject, nullptr);
  xk_LumpType_RegisterSourceName(XK_LUMP_TYPE_MODEL, ModelSourceName);
  // Both lump types can use one reader, since it goes through GetModel, which reaches the model in
  // either case.
  xk_LumpType_RegisterSourceName(XK_LUMP_TYPE_SKINNED_MODEL, ModelSourceName);
  xk_LumpType_RegisterClone(XK_LUMP_TYPE_SKINNED_MODEL, CloneSkinned);
  OldSceneHooks hooks;
  hooks.loadModel = LoadOldModel;
  xk_Scene_SetOldSceneHooks(hooks);
}

void xk_Models_InstallEngineHooks() {
  xk_Models_InstallSceneHooks();
  xk_Polylines_InstallEngineHooks();
  xk_SkyModel_InstallRenderHook();
  xk_Engine_SetHook(EngineHook::InstanceBatches, [](const EngineSettings*) {
    xk_Batches_RegisterConsoleVariable();
    return 0;
  });
  // Releases all models when the engine runs this hook; the 0 is the hook's result.
  xk_Engine_SetHook(EngineHook::ModelsRelease, [](const EngineSettings*) {
    xk_Models_ReleaseAll();
    return 0;
  });
}

} // namespace XK
