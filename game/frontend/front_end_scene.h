#pragma once
// CFrontEndScene: the 3D scene behind the front-end menus: a scene model with its own lights
// and a preset camera. The file ("Background_properties.txt", a tokenised text file):
//   [MODEL_SETUP]   the scene model's name; the background colour and the scene colour (four
//                   integers red, green, blue, alpha each, 0 to 255)
//   [CAMERA_SETUP]  the camera presets (gfx_camera.h)
//   [LIGHTS]        the lights model's name
// Lumps whose first material is "grey", "highlight", "connection", "connection2" or "link" are
// hidden; every lump takes the scene colour as its colour override, the "background" lump the
// background colour. A file without MODEL_SETUP is refused and nothing is built.
//
// Threads: LoadProperties on the data thread while the main loop only draws the loading screen;
// everything else on the main thread. The scene and lights lumps are owned here.

#include "engine/foundation/core/colour.h"

#include <memory>

class CHalden;
class CGFX;
class CGFX_Camera;

namespace XK {
class Lump;
struct ScriptFile;
}

class CFrontEndScene {
public:
  static constexpr const char* kPropertiesFile = "\\Background_properties.txt";

  explicit CFrontEndScene(CHalden* application);
  ~CFrontEndScene();
  CFrontEndScene(const CFrontEndScene&) = delete;
  CFrontEndScene& operator=(const CFrontEndScene&) = delete;

  // Keeps the application's graphics root and makes the camera controller.
  void CreateCamera();
  // Builds the scene from the file; false (logged with the file's name) when it cannot be
  // opened or has no MODEL_SETUP.
  bool LoadProperties(const char* fileName);
  // Puts the scene under the main scene root with its lights in "DefaultWorld"; once.
  void Load();
  // Takes it out again (kept for the next Load); the lights are deleted.
  void Unload();
  void MoveToPreset(int i);
  // The camera's glide, only in the start-screen and front-end states.
  void Update(float frameSeconds);

  XK::Lump* GetSceneLump() const { return m_scene; }
  XK::Lump* GetLightsLump() const { return m_lights; }
  CGFX_Camera* GetCamera() const { return m_camera.get(); }
  bool IsLoaded() const;

private:
  void LoadLights(XK::ScriptFile* file);
  XK::Lump* SceneRoot() const;

  CHalden* m_application;
  CGFX* m_gfx = nullptr;
  std::unique_ptr<CGFX_Camera> m_camera;
  XK::Lump* m_scene = nullptr;
  XK::Lump* m_lights = nullptr;
  XK::FloatColour* m_backgroundColour = nullptr;
  XK::FloatColour* m_sceneColour = nullptr;
};
