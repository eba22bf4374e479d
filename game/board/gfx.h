#pragma once
// CGFX: the graphics root. It owns the two scene roots ("SceneRootLump" drawn by the main
// viewport, "RootLumpBacking" by the full-screen backing viewport), the camera lump both
// share, the viewports, the letterbox bars, the four fonts, the texture list, the board view of
// the current game and its blip overlay. Everything drawn reaches the screen through it.
//
// Threads: Init, Update, DrawBoard, DrawLetterbox and ApplyDisplaySettings on the main thread;
// LoadFonts on the loading thread and SetBackgroundColour on the data thread, both while the
// main loop only makes loading passes; CreateBoard on the game-start thread while the main loop
// waits in state 8. Device work happens under the engine's render lock inside the engine.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBlipOverlay;
class CGame;
class CGameConfigFile;
class CGFX_Board_PC;
class IApplication;
struct CFactionColour;

namespace XK {
class Lump;
struct Font;
struct Viewport;
}
struct xkImage;

enum GfxFontKind : uint8_t { kFontSmall = 0, kFontTitle = 1, kFontMain = 2, kFontDescriptive = 3 };

class CGFX_Base {
public:
  explicit CGFX_Base(IApplication* application) : m_application(application) {}
  // Releases every loaded font.
  ~CGFX_Base();
  CGFX_Base(const CGFX_Base&) = delete;
  CGFX_Base& operator=(const CGFX_Base&) = delete;

  virtual void ReleaseBoard() = 0;
  // 1 title, 2 main, 3 descriptive, any other value the small font; null until loaded.
  XK::Font* GetFont(uint8_t kind) const;
  // Colours of the faction with this id (a player's identifier); null (or -1) for -1.
  const CFactionColour* GetFactionColour(int factionId) const;
  const CFactionColour* GetFactionSecondColour(int factionId) const;

protected:
  IApplication* m_application;
  XK::Lump* m_sceneRoot = nullptr;
  XK::Lump* m_backingRoot = nullptr;
  XK::Font* m_smallFont = nullptr;
  XK::Font* m_titleFont = nullptr;
  XK::Font* m_descFont = nullptr;
  XK::Font* m_mainFont = nullptr;
  float m_smallFontScaleX = 1.0f;
  float m_smallFontScaleY = 1.0f;
};

class CGFX final : public CGFX_Base {
public:
  // The settings are not owned (the display settings singleton).
  CGFX(IApplication* application, CGameConfigFile* config);
  ~CGFX();

  // Start-up: scene roots, camera, display mode from the settings ("-window" beats
  // "-fullscreen"), the display, both viewports, post-processing. 0 or the display's code.
  int Init(const char* commandLine);
  // Restarts the display with the current settings: 0, or the display's code with the
  // viewports left as they were.
  int ApplyDisplaySettings();
  // Loads any font not yet loaded (loading thread).
  void LoadFonts();
  // The image by name, else "\textures\" + name; listed once, the list holding one reference
  // however often it is loaded. Null when neither exists (ReportMissingTexture).
  xkImage* LoadTexture(const char* name);
  // Logs that the named image could not be loaded, the first time a name is reported.
  void ReportMissingTexture(const char* name);
  // Stores the image at index (-1 appends; a larger index grows the list with nulls); nothing
  // when it is already listed.
  void AddTexture(xkImage* image, int index);
  const std::vector<xkImage*>& GetTextures() const { return m_textures; }
  // Replaces the board view and the blip overlay for a new game.
  void CreateBoard(CGame* game, const char* boardFile);
  void ReleaseBoard() override;
  int DrawBoard(CGame* game);
  void Update(CGame* game);
  void DrawLetterbox();
  XK::Viewport* GetViewport(int = 0) const { return m_mainViewport; }
  void MakeViewportCurrent();
  // The main viewport's clear colour for the game (data thread); the bars and the backing
  // viewport stay black.
  void SetBackgroundColour();
  CGFX_Board_PC* GetBoard() const { return m_board.get(); }
  CBlipOverlay* GetBlipOverlay() const { return m_blip.get(); }
  bool IsWindowSwitch() const { return m_windowSwitch; }
  bool IsFullScreenSwitch() const { return m_fullScreenSwitch; }
  int GetScreenCentreX() const { return m_centreX; }
  int GetScreenCentreY() const { return m_centreY; }

  // The display flags and whether the start is full screen, for the switches and settings.
  static uint32_t DisplayFlags(bool fullScreen);
  static bool ChooseFullScreen(bool windowSwitch, bool fullScreenSwitch, bool settingsWindowed);

private:
  int StartDisplay();
  void LayOutViewports();

  CGameConfigFile* m_config;
  std::unique_ptr<CGFX_Board_PC> m_board;
  std::unique_ptr<CBlipOverlay> m_blip;
  XK::Viewport* m_backingViewport = nullptr;
  XK::Viewport* m_mainViewport = nullptr;
  int m_centreX = 0;
  int m_centreY = 0;
  // The main viewport's height and the bars above and below it: the picture fills the window
  // at every shape (the menus and the HUD lay themselves out in it), so the bars stay empty.
  float m_viewportHeight = 0.0f;
  float m_barHeight = 0.0f;
  std::vector<xkImage*> m_textures;
  std::set<std::string> m_missingTextures;
  bool m_windowSwitch = false;
  bool m_fullScreenSwitch = false;
  XK::Lump* m_camera = nullptr;
};
