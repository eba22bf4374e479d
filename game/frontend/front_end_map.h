#pragma once
// CFrontEndMap: the 3D world map behind the front-end menus, on which the menu scripts pick a
// board. Picking a board turns the map to that board's view, fades its countries up in their
// colours and sets the map spinning; the sea under the map scrolls all the while.
//
// The setup file (a tokenised text file, retried with ".TXT"):
//   [MODEL_SETUP]  the map model's name
//   [DEFAULT]      optional: fade duration, rotation duration, highlight fade time (seconds);
//                  the model's matrix (four rows of three floats)
//   [MAP] ...      one a board, in the order the scripts address them: board number; N1 and N1
//                  lump names, the first colour when N1 > 0; N2 and N2 lump names, the second
//                  colour when N2 > 0; the board's view matrix; its spin (degrees per update)
// Colours are four integers red, green, blue, alpha (0 to 255). A file without MODEL_SETUP is
// refused and nothing is built; a malformed [MAP] ends the list at the boards read before it.
//
// Threads: main thread only (the front end loads it on the data thread before the main loop
// draws the menus). The map model lump is owned here; the scene root is the graphics root's.

#include "engine/foundation/core/colour.h"
#include "engine/maths/types.h"

#include <memory>
#include <string>
#include <vector>

class CHalden;
class CGFX;

namespace XK {
class Lump;
struct ScriptFile;
}

class CFrontEndMap {
public:
  static constexpr float kDefaultFadeDuration = 0.5f;
  static constexpr float kDefaultRotationDuration = 0.3f;
  static constexpr float kDefaultHighlightFadeTime = 1.0f;
  // The sea's scroll offsets restart at 0 above this.
  static constexpr float kScrollWrap = 1000000.0f;

  // A plain colour (red, green, blue, alpha, 0 to 1) for the records; the lumps' overrides are
  // reference-counted FloatColours.
  struct MapColour {
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 0.0f;
  };

  struct BoardRecord {
    int boardNumber = 0;
    std::vector<XK::Lump*> firstLumps; // null where the model lacks the name
    MapColour firstColour;
    std::vector<XK::Lump*> secondLumps;
    MapColour secondColour;
    XK::xkM34 view{};
    float spin = 0.0f;
  };

  // A colour fading on one lump; the lump's colour override is `current` (one reference each).
  struct ColourFade {
    XK::Lump* lump = nullptr;
    float elapsed = 0.0f;
    float duration = 0.0f;
    MapColour target;
    XK::FloatColour* current = nullptr;
  };

  explicit CFrontEndMap(CHalden* application);
  ~CFrontEndMap();
  CFrontEndMap(const CFrontEndMap&) = delete;
  CFrontEndMap& operator=(const CFrontEndMap&) = delete;

  // Keeps the application's graphics root (null without one).
  void SetGraphicsRoot();
  // Opens the setup file, loads the map model it names and reads the rest (ReadSetup). False,
  // with the file's name logged, when the file cannot be opened or has no MODEL_SETUP.
  bool LoadSetup(const char* path);
  // The part of LoadSetup after the model is loaded: takes the model (owned from here; null
  // when it failed to load), reads DEFAULT and every [MAP], and takes every highlight off.
  // The file is positioned anywhere. False when it has no MODEL_SETUP.
  bool ReadSetup(XK::ScriptFile* file, XK::Lump* model);

  void Show();
  void Hide();
  // Chooses board i (0-based): an index outside the list or the one already chosen changes
  // nothing.
  void SetMapIndex(int i);
  void Update(float frameSeconds);

  bool IsShown() const { return m_shown; }
  XK::Lump* GetModel() const { return m_model; }
  XK::Lump* GetBackground() const { return m_background; }
  const std::vector<BoardRecord>& GetBoards() const { return m_boards; }
  int GetSelected() const { return m_selected; }
  float GetSpin() const { return m_spin; }
  float GetRotationTimer() const { return m_rotationTimer; }
  float GetFadeTimer() const { return m_fadeTimer; }
private:
  void SetHighlight(BoardRecord& board, bool on);
  void RequestFade(XK::Lump* lump, const MapColour& colour, float time);
  void ReleaseModel();
  void UpdateScroll(float frameSeconds);
  void UpdateRotation(float frameSeconds);
  void UpdateFades(float frameSeconds);
  XK::Lump* SceneRoot() const;
  // The main viewport camera's matrix; identity without one.
  XK::xkM34 CameraMatrix() const;

  CHalden* m_application;
  CGFX* m_gfx = nullptr;
  XK::Lump* m_model = nullptr;
  XK::Lump* m_background = nullptr;
  bool m_shown = false;
  float m_fadeTimer = kDefaultFadeDuration;
  float m_fadeDuration = kDefaultFadeDuration;
  float m_rotationTimer = kDefaultRotationDuration;
  float m_rotationDuration = kDefaultRotationDuration;
  float m_highlightFadeTime = kDefaultHighlightFadeTime;
  MapColour m_fadeColour{1.0f, 1.0f, 1.0f, 1.0f};
  MapColour m_clearColour{};
  XK::xkM34 m_defaultMatrix{};
  XK::xkM34 m_startMatrix{};
  std::vector<BoardRecord> m_boards;
  std::vector<ColourFade> m_fades;
  int m_selected = -1;
  float m_spin = 0.0f;
};
