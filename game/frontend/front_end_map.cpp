/*
 * Loads the menu map's model and its list of boards from a setup file, then animates them frame by
 * frame. LoadSetup loads the model and hands it to ReadSetup, which replaces the old map and
 * starts with the highlights off. SetMapIndex only records a choice: it sets colour targets, the
 * spin and the start of a turn, and Update carries them out. Lump colours go through one list of
 * fades, keyed by lump, which UpdateFades applies last in each update. SetGraphicsRoot has to come
 * before Show, or there is no scene to attach the model to.
 */
#include "game/frontend/front_end_map.h"

#include "game/app/halden.h"
#include "game/board/board_draw_order.h"
#include "game/board/board_picture_level.h"
#include "game/board/gfx.h"
#include "game/frontend/front_end_scene_local.h"

#include "engine/foundation/log/log.h"
#include "engine/materials/material.h"
#include "engine/materials/rendering_pass.h"
#include "engine/maths/matrix.h"
#include "engine/maths/quat.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A board list longer than this, or a lump list longer than kMaxMapLumps, is a broken file.
constexpr int kMaxMapBoards = 256;
// Applies to each of a board's two lists on its own, and is checked before any name is read.
constexpr int kMaxMapLumps = 1024;

// The sea's scroll, one for every front-end map.
float g_scrollU = 0.0f;
// ReleaseModel leaves both offsets alone, so a map loaded later carries on from where the sea had
// got to.
float g_scrollV = 0.0f;

bool ReadMapColour(XK::ScriptFile* file, CFrontEndMap::MapColour* out)
{
  int red = 0, green = 0, blue = 0, alpha = 0;
  if (!xk_Script_ReadInt4(file, &red, &green, &blue, &alpha))
    return false;
  // Values outside 0 to 255 are clamped before scaling: 300 gives 1.0, 51 gives 0.2 and -5 gives
  // 0.
  const auto unit = [](int v) { return float(std::clamp(v, 0, 255)) / 255.0f; };
  *out = {unit(red), unit(green), unit(blue), unit(alpha)};
  return true;
}

// A count, then that many lump names looked up in the model, then (when the count is not 0)
// the list's colour.
bool ReadLumpList(XK::ScriptFile* file, XK::Lump* model, std::vector<XK::Lump*>* lumps, CFrontEndMap::MapColour* colour)
{
  int count = 0;
  if (!xk_Script_ReadInt(file, &count) || count < 0 || count > kMaxMapLumps)
    return false;
  for (int i = 0; i < count; ++i) {
    char name[256] = {};
    if (!xk_Script_ReadString(file, name, sizeof name))
      return false;
    // A name that is not found still takes its place as null, and the names are read even without
    // a model, so the fields after the list stay in step. SetHighlight skips the nulls.
    lumps->push_back(model ? XK::Lump_FindByName(model, name) : nullptr);
  }
  // An empty list has no colour in the file; reading one here would swallow the board's next
  // field.
  return count == 0 || ReadMapColour(file, colour);
}

void SetPassConstant(XK::Material* material, const char* alias, float x, float y)
{
  for (XK::RenderingPass* pass : material->passes) {
    auto* authored = dynamic_cast<XK::Material2RenderingPass*>(pass);
    if (!authored)
      continue;
    for (XK::xkPassConstant& constant : authored->constants)
      if (constant.alias == alias) {
        constant.value[0] = x;
        constant.value[1] = y;
      }
  }
}

} // namespace

CFrontEndMap::CFrontEndMap(CHalden* application) : m_application(application)
{
  XK::xk_M34_SetIdentity(&m_defaultMatrix);
  XK::xk_M34_SetIdentity(&m_startMatrix);
}

CFrontEndMap::~CFrontEndMap()
{
  ReleaseModel();
}

void CFrontEndMap::ReleaseModel()
{
  // The fades and board records point at lumps inside the model, so they are emptied along with
  // it; a fade left behind would be matched against a deleted lump. Each release gives up the
  // reference RequestFade got from new.
  for (ColourFade& fade : m_fades)
    XK::ReferenceCount::Release(fade.current);
  m_fades.clear();
  if (m_model) {
    XK::Lump_Unlink(m_model);
    delete m_model;
  }
  m_model = nullptr;
  m_background = nullptr;
  m_boards.clear();
  m_selected = -1;
  m_spin = 0.0f;
}

void CFrontEndMap::SetGraphicsRoot()
{
  m_gfx = m_application ? m_application->GetGFX() : nullptr;
}

XK::Lump* CFrontEndMap::SceneRoot() const
{
  XK::Viewport* viewport = m_gfx ? m_gfx->GetViewport() : nullptr;
  return viewport ? viewport->scene : nullptr;
}

XK::xkM34 CFrontEndMap::CameraMatrix() const
{
  XK::Viewport* viewport = m_gfx ? m_gfx->GetViewport() : nullptr;
  if (viewport && viewport->camera)
    return viewport->camera->local;
  XK::xkM34 identity;
  XK::xk_M34_SetIdentity(&identity);
  return identity;
}

bool CFrontEndMap::LoadSetup(const char* path)
{
  FrontEndScript file = FrontEndOpenScript(path);
  if (!file) {
    xk_Log_Printf("FRONTEND: [%s] the front-end map file could not be opened\n", path ? path : "(none)");
    return false;
  }
  if (!xk_Script_FindSection(file.get(), "MODEL_SETUP", false)) {
    xk_Log_Printf("FRONTEND: [%s] refused: the file has no MODEL_SETUP\n", path);
    return false;
  }
  // The map is a board's scene: it draws its sea, land and tiles as the board does at the
  // picture level, with the materials that lie beside the scene the section names.
  const int start = xk_Script_Tell(file.get());
  char scene[256] = {};
  xk_Script_ReadString(file.get(), scene, sizeof scene);
  // The name was read only for the materials call below. The position goes back so that the loader
  // finds the same name.
  xk_Script_Seek(file.get(), start);
  XK::Lump* model = FrontEndLoadModel(file.get(), "front-end map model");
  xk_Board_UsePictureLevelMaterials(model, scene);
  return ReadSetup(file.get(), model);
}

bool CFrontEndMap::ReadSetup(XK::ScriptFile* file, XK::Lump* model)
{
  if (!xk_Script_FindSection(file, "MODEL_SETUP", false)) {
    // The model belongs to this method from the call on, so a refusal must delete it. The old map
    // is released only after this check and so survives a refused file.
    if (model) {
      XK::Lump_Unlink(model);
      delete model;
    }
    return false;
  }
  ReleaseModel();
  m_model = model;
  m_background = model ? XK::Lump_FindByName(model, "background") : nullptr;
  xk_Board_DrawBackgroundLast(m_background);
  if (xk_Script_FindSection(file, "DEFAULT", false)) {
    float times[3];
    XK::xkM34 matrix;
    // Both parts are read into locals first, so a broken DEFAULT changes none of the settings.
    // Setting each timer equal to its duration means that no fade or turn is under way.
    if (xk_Script_ReadFloat3(file, &times[0], &times[1], &times[2]) && FrontEndReadMatrix(file, &matrix)) {
      m_fadeTimer = m_fadeDuration = std::max(times[0], 0.0f);
      m_rotationTimer = m_rotationDuration = std::max(times[1], 0.0f);
      m_highlightFadeTime = std::max(times[2], 0.0f);
      m_defaultMatrix = matrix;
      if (m_model)
        m_model->local = matrix;
    } else {
      xk_Log_Printf("FRONTEND: [%s] DEFAULT needs three times and a matrix; the defaults stay\n", file->name ? file->name : "?");
    }
  }
  // Going back to the start lets MAP sections that stand before DEFAULT be found too.
  xk_Script_Rewind(file);
  while (int(m_boards.size()) < kMaxMapBoards && xk_Script_FindSection(file, "MAP", true)) {
    BoardRecord board;
    // The reads follow the order of the fields in the file. The spin must be finite because Update
    // works it into the model's matrix again and again, where one NaN would stay.
    if (!xk_Script_ReadInt(file, &board.boardNumber) ||
        !ReadLumpList(file, m_model, &board.firstLumps, &board.firstColour) ||
        !ReadLumpList(file, m_model, &board.secondLumps, &board.secondColour) || !FrontEndReadMatrix(file, &board.view) ||
        !xk_Script_ReadFloat(file, &board.spin) || !std::isfinite(board.spin)) {
      xk_Log_Printf("FRONTEND: [%s] board %d is incomplete; the boards before it are kept\n", file->name ? file->name : "?",
                    int(m_boards.size()) + 1);
      break;
    }
    m_boards.push_back(std::move(board));
  }
  for (BoardRecord& board : m_boards)
    SetHighlight(board, false);
  return true;
}

void CFrontEndMap::Show()
{
  m_shown = true;
  m_fadeTimer = m_fadeDuration;
  if (m_model && SceneRoot())
    XK::Lump_AttachToParent(m_model, SceneRoot());
}

void CFrontEndMap::Hide()
{
  // With the map not shown and the timer at its end, Update returns early, so the sea, turn and
  // fades stand still. The model is only unlinked and stays owned for the next Show.
  m_shown = false;
  m_fadeTimer = m_fadeDuration;
  if (m_model)
    XK::Lump_Unlink(m_model);
}

void CFrontEndMap::SetMapIndex(int i)
{
  if (i < 0 || i >= int(m_boards.size()) || i == m_selected)
    return;
  m_selected = i;
  // All boards go off before the chosen one goes on, so a lump that two boards share ends up
  // shown.
  for (BoardRecord& board : m_boards)
    SetHighlight(board, false);
  SetHighlight(m_boards[size_t(i)], true);
  m_spin = m_boards[size_t(i)].spin;
  // A timer of 0 starts the turn. It sets out from the model's present matrix, so a choice made in
  // mid-turn goes on from there without a jump.
  m_rotationTimer = 0.0f;
  if (m_model)
    m_startMatrix = m_model->local;
}

void CFrontEndMap::SetHighlight(BoardRecord& board, bool on)
{
  const auto apply = [&](const std::vector<XK::Lump*>& lumps, const MapColour& colour) {
    for (XK::Lump* lump : lumps) {
      if (!lump)
        continue;
      if (on) {
        lump->Show();
        RequestFade(lump, colour, m_highlightFadeTime);
      } else {
        RequestFade(lump, m_clearColour, 0.0f);
        lump->Hide();
      }
    }
  };
  apply(board.firstLumps, board.firstColour);
  apply(board.secondLumps, board.secondColour);
}

void CFrontEndMap::RequestFade(XK::Lump* lump, const MapColour& colour, float time)
{
  // A lump has one fade at most. A later request changes its target and restarts its clock but
  // keeps the current colour, so the new fade begins from what is on screen.
  auto found = std::find_if(m_fades.begin(), m_fades.end(), [lump](const ColourFade& fade) { return fade.lump == lump; });
  if (found == m_fades.end()) {
    ColourFade fade;
    fade.lump = lump;
    fade.current = new XK::FloatColour(0.0f, 0.0f, 0.0f, 0.0f);
    XK::Lump_SetMaterial(lump, fade.current);
    m_fades.push_back(fade);
    // The push may have moved the vector's storage, so the iterator is taken again.
    found = m_fades.end() - 1;
  }
  found->elapsed = 0.0f;
  found->target = colour;
  found->duration = time;
}

void CFrontEndMap::Update(float dt)
{
  if (!m_model)
    return;
  m_fadeTimer = std::min(m_fadeTimer + dt, m_fadeDuration);
  if (!m_shown && m_fadeTimer >= m_fadeDuration)
    return;
  UpdateScroll(dt);
  const float f = m_fadeDuration > 0.0f ? m_fadeTimer / m_fadeDuration : 1.0f;
  m_fadeColour.alpha = m_shown ? f : 1.0f - f;
  if (XK::Lump* first = m_model->GetFirstChild())
    RequestFade(first, m_fadeColour, 0.0f);
  // The turn must come before the spin, since it rebuilds the orientation from the start matrix
  // and would wipe out a spin applied earlier. The spin therefore adds up from update to update
  // only once the turn is over.
  UpdateRotation(dt);
  if (m_spin != 0.0f)
    XK::xk_M34_PreRotateY(&m_model->local, m_spin);
  // Runs last so that the zero-length fade requested above for the first child takes effect in
  // this same update.
  UpdateFades(dt);
}

void CFrontEndMap::UpdateScroll(float dt)
{
  g_scrollU += 0.01f * dt;
  g_scrollV += 0.015f * dt;
  if (g_scrollU > kScrollWrap)
    g_scrollU = 0.0f;
  if (g_scrollV > kScrollWrap)
    g_scrollV = 0.0f;
  // After 10 seconds from 0 the scrolls are 0.1 and 0.15, which gives offset1 (0.1, -0.1) and
  // offset2 (0.35, 0.395).
  if (XK::Material* material = FrontEndFirstMaterial(m_background)) {
    SetPassConstant(material, "offset1", g_scrollU, -g_scrollU);
    SetPassConstant(material, "offset2", 0.5f - g_scrollV, 0.5f - 0.7f * g_scrollV);
  }
}

// The turn to the chosen board's view: its orientation is the view before the camera's, and
// the map keeps its position. The slerp's arc cosine is clamped to [-1, 1] on both sides, so
// the rounding of two nearly equal orientations cannot give a NaN matrix.
void CFrontEndMap::UpdateRotation(float dt)
{
  if (m_selected < 0 || m_rotationTimer >= m_rotationDuration)
    return;
  m_rotationTimer = std::min(m_rotationTimer + dt, m_rotationDuration);
  XK::xkM34 target;
  XK::xk_M34_Mul(&target, m_boards[size_t(m_selected)].view, CameraMatrix());
  // Squaring t makes the turn start slowly and still end exactly on the target: at 0.15 of 0.3
  // seconds t is 0.5 and a quarter of the turn is done.
  const float t = m_rotationDuration > 0.0f ? m_rotationTimer / m_rotationDuration : 1.0f;
  XK::xkM33 turned;
  XK::xk_M33_Slerp(&turned, m_startMatrix, target, t * t, 0);
  const XK::xkV3 position = m_model->local.t;
  static_cast<XK::xkM33&>(m_model->local) = turned;
  m_model->local.t = position;
}

void CFrontEndMap::UpdateFades(float dt)
{
  for (ColourFade& fade : m_fades) {
    fade.elapsed += dt;
    float* current = fade.current->GetValues();
    const float target[4] = {fade.target.red, fade.target.green, fade.target.blue, fade.target.alpha};
    if (fade.elapsed > fade.duration) {
      fade.elapsed = fade.duration;
      std::copy(target, target + 4, current);
      continue;
    }
    // The share is taken of the distance still left, not of the whole, so the colour runs ahead of
    // a straight line. From 0 to 1 over 1 second in steps of 0.25 it goes 0.25, 0.625, about
    // 0.906, then 1.
    const float share = fade.duration > 0.0f ? fade.elapsed / fade.duration : 1.0f;
    for (int c = 0; c < 4; ++c)
      current[c] += (target[c] - current[c]) * share;
  }
}
