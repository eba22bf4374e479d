#pragma once
// CGFX_Camera: a preset camera. It reads a list of camera positions from the "CAMERA_SETUP"
// section of a scene's script file and glides the shared camera lump from where it is to a
// chosen preset. The front-end background scene uses it directly; the board's in-game camera
// (gfx_in_game_camera.h) derives from it.
//
// Section format, in order: the glide speed (float), the preset count N (integer), then N times
// an identifier (integer, read and not used), a position (three floats) and a look-at point
// (three floats). Presets are addressed by their order, from 0.
//
// Threads: main thread only. The viewport and its camera lump are not owned.

#include "engine/maths/types.h"

#include <vector>

namespace XK {
class Lump;
struct ScriptFile;
struct Viewport;
}

class CGFX_Camera {
public:
  struct Preset {
    XK::xkV3 position;
    XK::xkV3 lookAt;
  };

  CGFX_Camera() = default;
  virtual ~CGFX_Camera() = default;
  CGFX_Camera(const CGFX_Camera&) = delete;
  CGFX_Camera& operator=(const CGFX_Camera&) = delete;

  // Keeps the viewport and its camera lump, reads the presets (the file may be null) and jumps
  // to preset 0 when there is one.
  void Init(XK::Viewport* viewport, XK::ScriptFile* file);
  // Reads the "CAMERA_SETUP" section. A missing section reads nothing and is no error; a
  // malformed one logs, keeps the presets read before and returns false.
  bool LoadSetup(XK::ScriptFile* file);
  // Current and target preset become i, the camera takes preset i at once. False (nothing
  // changes) for an index outside the list.
  bool SetPreset(int i);
  // The camera glides to preset i from the next Update. False for an index outside the list.
  bool MoveToPreset(int i);
  // The glide: moves a speed x seconds share of the remaining way each call and stops, where it
  // is, once both the position and the look-at point are within sqrt(0.05) of the preset.
  virtual void Update(float frameSeconds);

  int GetPresetCount() const { return int(m_presets.size()); }
  const Preset& GetPreset(int i) const { return m_presets[size_t(i)]; }
  float GetSpeed() const { return m_speed; }
  // -1 while gliding.
  int GetCurrentPreset() const { return m_currentPreset; }
  int GetTargetPreset() const { return m_targetPreset; }
  const XK::xkV3& GetPosition() const { return m_position; }
  const XK::xkV3& GetLookAt() const { return m_lookAt; }
  XK::Viewport* GetViewport() const { return m_viewport; }
  XK::Lump* GetCameraLump() const { return m_cameraLump; }

protected:
  // Writes a position and look-at point into the camera lump (translation and a rotation looking
  // along look-at − position with world up); nothing without a lump.
  void WriteLump(const XK::xkV3& position, const XK::xkV3& lookAt) const;

  XK::Viewport* m_viewport = nullptr;
  XK::Lump* m_cameraLump = nullptr;
  std::vector<Preset> m_presets;
  float m_speed = 0.1f;
  int m_currentPreset = 0;
  int m_targetPreset = 0;
  XK::xkV3 m_position{};
  XK::xkV3 m_lookAt{};
};
