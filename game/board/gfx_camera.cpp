/*
 * Keeps a position and a look-at point and writes them into the viewport's camera lump, at once
 * through SetPreset or a share at a time through Update. Init comes first, since without a lump
 * WriteLump does nothing. The two preset numbers steer it: equal ones mean the camera rests, and a
 * new target sets them apart, which makes Update glide until they match again.
 */
#include "game/board/gfx_camera.h"

#include "engine/foundation/data/script_file.h"
#include "engine/foundation/log/log.h"
#include "engine/maths/matrix.h"
#include "engine/maths/vector.h"
#include "engine/render/viewport.h"
#include "engine/scene/lump.h"

#include <cmath>

using namespace XK;

namespace {

// Squared distance below which a glide counts as arrived.
constexpr float kArrived = 0.05f;
// A preset list longer than this is a broken file, not a scene.
constexpr int kMaxPresets = 1024;

bool ReadPoint(ScriptFile* file, xkV3* out)
{
  // One bad number would stick: the glide adds to the last position, and a distance that is not a
  // number never compares as below kArrived.
  xkV3 v;
  if (!xk_Script_ReadFloat3(file, &v.x, &v.y, &v.z))
    return false;
  if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
    return false;
  *out = v;
  return true;
}

} // namespace

void CGFX_Camera::Init(Viewport* viewport, ScriptFile* file)
{
  m_viewport = viewport;
  m_cameraLump = viewport ? viewport->camera : nullptr;
  LoadSetup(file);
  // A scene file without presets leaves the camera where it is.
  SetPreset(0);
}

bool CGFX_Camera::LoadSetup(ScriptFile* file)
{
  if (!file || !xk_Script_FindSection(file, "CAMERA_SETUP", false))
    return true;
  const char* name = file->name ? file->name : "scene";
  float speed = 0.0f;
  int count = 0;
  // The count is checked before it sizes the list, since a negative one would turn huge as a
  // size_t.
  if (!xk_Script_ReadFloat(file, &speed) || !std::isfinite(speed) || !xk_Script_ReadInt(file, &count) || count < 0 ||
      count > kMaxPresets) {
    xk_Log_Printf("CAMERA: [%s] CAMERA_SETUP needs a speed and a preset count of 0 to %d\n", name, kMaxPresets);
    return false;
  }
  std::vector<Preset> presets(size_t(count), Preset{});
  for (Preset& preset : presets) {
    int identifier = 0;
    if (!xk_Script_ReadInt(file, &identifier) || !ReadPoint(file, &preset.position) ||
        !ReadPoint(file, &preset.lookAt)) {
      xk_Log_Printf("CAMERA: [%s] CAMERA_SETUP preset %d is incomplete; the presets stay as they were\n", name,
                    int(&preset - presets.data()));
      return false;
    }
  }
  m_speed = speed;
  m_presets = std::move(presets);
  return true;
}

bool CGFX_Camera::SetPreset(int i)
{
  if (i < 0 || i >= GetPresetCount())
    return false;
  m_currentPreset = m_targetPreset = i;
  m_position = m_presets[size_t(i)].position;
  m_lookAt = m_presets[size_t(i)].lookAt;
  WriteLump(m_position, m_lookAt);
  return true;
}

bool CGFX_Camera::MoveToPreset(int i)
{
  if (i < 0 || i >= GetPresetCount())
    return false;
  m_targetPreset = i;
  return true;
}

void CGFX_Camera::Update(float frameSeconds)
{
  if (m_targetPreset == m_currentPreset || m_targetPreset < 0 || m_targetPreset >= GetPresetCount())
    return;
  // No preset is current during the glide, so a MoveToPreset back to the one just left still
  // differs from it and turns the camera round instead of stopping it halfway.
  m_currentPreset = -1;
  const Preset& target = m_presets[size_t(m_targetPreset)];
  xkV3 dP, dL;
  xk_V3_SubtractInto(&dP, target.position, m_position);
  xk_V3_SubtractInto(&dL, target.lookAt, m_lookAt);
  if (xk_V3_LengthSquared(dP) < kArrived && xk_V3_LengthSquared(dL) < kArrived) {
    // Arrived: the camera stays where the glide brought it rather than jumping the last bit.
    m_currentPreset = m_targetPreset;
    return;
  }
  // A share of what is left, so the camera slows as it nears: at speed 2 and 0.05 s frames the
  // share is 0.1, and 10 units to go become 9, then 8.1.
  const float share = m_speed * frameSeconds;
  xk_V3_AddScaled(&m_position, dP, share);
  xk_V3_AddScaled(&m_lookAt, dL, share);
  WriteLump(m_position, m_lookAt);
}

void CGFX_Camera::WriteLump(const xkV3& position, const xkV3& lookAt) const
{
  if (!m_cameraLump)
    return;
  xk_M33_LookAt(&m_cameraLump->local, lookAt, position, 0.0f);
  m_cameraLump->local.t = position;
}
