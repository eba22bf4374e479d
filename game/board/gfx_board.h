#pragma once
// CGFX_Board: the 3D board of a running game. It holds the map scene with its continents and
// countries, the wrap copies that show the map three times side by side, the per-country
// material copies whose colour constants give each country its look, the move and attack arrows,
// the effect and feature models and the colours the board paints with.
//
// The graphics root makes one per game (CGFX::CreateBoard): construction loads nothing,
// LoadMap builds everything from the map's board file, the destructor releases it all. The
// continent and country records are indexed like the rules' board (continent, country).
//
// Scene naming contract of a map scene (names compare without regard to case):
//   background | background01 | -bg | backgroundShape | bg   the background, left out of picks
//   connections                                            the links between countries
//   <continent>                                            a child of the scene root per continent
//     <continent>_border | <continent>_highlight           the continent's border (optional)
//     <country>                                            a child of the continent per country
//       <country>01 (or the only child)                    the country's tile and border
//       troop                                              where its troop models stand
//   missile, volcano, dam, dam1, dam2, temple*             special lumps, moved under the links
//
// Threads: LoadMap runs on the game-start thread while the main loop waits; everything else on
// the main thread inside the frame. No locks: nothing else touches the board meanwhile.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/colour.h"
#include "engine/maths/types.h"
#include "game/board/board_camera_host.h"
#include "game/rules/country_ref.h"

class CBoard;
class CBoardCameraDriver;
class CCameraClock;
class CCountry;
class CGFX_InGameCamera;
class CGame;
class CGFX;
class CHalden;
class CInGamePlayer;

namespace XK {
struct Font;
class Lump;
struct Viewport;
class Material;
struct PickRay;
struct ScriptFile;
}
struct xkImage;

// A country's graphics: its lump, border, troop anchor, colour and material copies, the state of
// its conquest spread and its flags. Zeroed at construction except where noted.
struct CGFX_CountryRecord {
  CGFX_CountryRecord();
  // Releases the nine material copies.
  ~CGFX_CountryRecord();
  CGFX_CountryRecord(const CGFX_CountryRecord&) = delete;
  CGFX_CountryRecord& operator=(const CGFX_CountryRecord&) = delete;

  XK::Lump* lump = nullptr;        // world-space after the load; null when the scene lacks it
  XK::Lump* selectedLump = nullptr;
  XK::Lump* border = nullptr;
  XK::Lump* troop = nullptr;
  XK::FloatColour colour;          // the colour last given to the country
  bool counted = false;
  bool hasAirfield = false;
  XK::Lump* airfieldModels[3] = {};
  XK::Material* material = nullptr;
  XK::Material* leftMaterial = nullptr;
  XK::Material* rightMaterial = nullptr;
  XK::Material* floodMat = nullptr;
  XK::Material* leftFloodMat = nullptr;
  XK::Material* rightFloodMat = nullptr;
  XK::Material* eruptMat = nullptr;
  XK::Material* leftEruptMat = nullptr;
  XK::Material* rightEruptMat = nullptr;
  // Conquest spread: while colourLocked is set a new colour is stored but not shown.
  bool colourLocked = false;
  bool ownerFade = false;
  float fadeTimer = 0.0f;
  float spreadTimer = 0.0f;
  bool soundPlayed = false;
  int newOwner = 0;
  int previousOwner = 0;
  float attackerX = 0.0f;
  float attackerZ = 0.0f;
  XK::xkBox sourceBox{};
  int countryIndex = 0;
  int continentIndex = 0;
  uint32_t spareWords[2] = {};
  bool flashed = false;
  bool dimmed = false;
  bool greyedOut = false;
  int selectionValue = 0;
  int selectionIndex = -1;
  bool isFloodPlain = false;
  bool isLavaPlain = false;
  XK::xkV3 centre{};               // the border's box centre in board space
  // Troop counter state.
  int counterValues[3] = {1, 1, 1};
  float counterScale = 0.5f;
  int counterStep = 0;
  float counterTimer = 0.0f;
  float counterAlpha = 1.0f;
};

struct CGFX_ContinentRecord {
  int countryCount = 0;
  XK::Lump* lump = nullptr;
  XK::Lump* border = nullptr;
  bool flashing = false;
  std::vector<CGFX_CountryRecord> countries;
};

// Where an arrow's head and tail go between two end points.
struct CArrowLayout {
  bool valid = false;      // false when the ends coincide: there is no direction to point along
  float angle = 0.0f;      // degrees about Y of the direction from the far end to the near one
  float length = 0.0f;     // the shaft length left after the two clearances, never below 0
  float headScaleX = 1.0f; // below 1 head and tail shrink along X together to fit
  float tailScaleX = 1.0f; // above 1 the tail stretches to fill a long shaft
  float offsetX = 0.0f;    // X translation of head and tail
};
// Lays out an arrow from `from` to `to` whose far end keeps `endClearance` free (0.05 for the
// drag arrow, 0.25 between countries). Ends closer than 1e-4 give an invalid layout.
CArrowLayout xk_Board_LayOutArrow(const XK::xkV3& from, const XK::xkV3& to, float endClearance);
// The turn of a lump's local matrix about Y, in degrees, as the arrow compensates for it; 0 for
// a matrix that turns (0, 0, 1) straight up or down.
float xk_Board_OwnTurn(const XK::xkM34& local);
// The alpha factor of a wrap copy at `copyX`, seen from the camera home `homeX`: 1 within half a
// map width, fading linearly to 0 over the next map width; 0 for a map without width.
float xk_Board_CopyFade(float copyX, float homeX, float mapWidth);

// The name of a country's material copy: "country_<continent>_<country>" and the kind ("_left",
// "_flood", ...), so that no two countries' copies share a name.
std::string xk_Board_CountryMaterialName(int continent, int country, const char* kind);

// Reasons LoadMap refuses a map.
enum EBoardLoadError : int {
  BOARD_LOAD_OK = 0,
  BOARD_LOAD_NO_BOARD_FILE = 1,
  BOARD_LOAD_NO_MAP_FILE = 2,
  BOARD_LOAD_NO_SCENE = 3,
  BOARD_LOAD_NO_BACKGROUND = 4,
};

class CGFX_Board : public IBoardCameraHost {
public:
  explicit CGFX_Board(CHalden* application);
  // Releases everything the board holds, in the order the load made it.
  ~CGFX_Board() override;
  CGFX_Board(const CGFX_Board&) = delete;
  CGFX_Board& operator=(const CGFX_Board&) = delete;

  virtual void Init(CGFX* graphics) { gfx = graphics; }
  // The viewport the board draws into: the one set here, else the graphics root's main viewport;
  // null without either. A board drawn without the graphics root (tests, benchmarks) sets its
  // own before LoadMap, which attaches the lights to its scene and gives the camera its lump.
  XK::Viewport* GetViewport() const;
  void SetViewport(XK::Viewport* viewport) { m_viewport = viewport; }
  virtual void Update() = 0;
  virtual void Reset() {}
  // The country labels and the owners' colours of this frame (the PC view draws them).
  virtual void DrawCountryLabels(CBoard* /*board*/, XK::Font* /*font*/) {}
  virtual bool CanPickCountry(int /*continent*/, int /*country*/) { return true; }
  void EndFrame() override {}

  // Builds the board from the board file (map scene, lights, continents, copies, materials,
  // models, arrows). The rules' board of `game` gives the countries' features; without a game the
  // application's current game is used, and without either the features are left out.
  // BOARD_LOAD_OK, or the reason the map cannot be shown (logged; the board is then empty).
  int LoadMap(CGame* game, const char* boardFile);
  void LoadContinents(XK::ScriptFile* file);
  void ExtractFeatureLumps();
  void MakeWrapCopies();
  void CloneFeatureLumps();
  // Loads the image and, when found, appends it to continentImages (one reference held).
  void AddContinentImage(const char* name);

  // Country looks.
  void MakeCountryMaterials();
  void SetCountryColour(CGFX_CountryRecord* record, const XK::FloatColour& colour);
  void SetAllCountriesColour(const XK::FloatColour& colour);
  void UpdatePulseA();
  void UpdatePulseB();
  void UpdateCountryStates();
  void UpdateCountryLooks();
  // The HUD's flashes: one country (flash style 2, its timer restarted when it goes on), or one
  // continent marked with every other country dimmed (style 3). Out-of-range indices do nothing.
  void SetCountryFlash(int continent, int country, bool on);
  void SetContinentFlash(int continent, bool on);
  // One step of the opening sweep that raises the countries at the start of a game; true once
  // sweepProgress has reached 1 (it then stays there).
  bool UpdateOpeningSweep();
  // A restored game: the opening sweep counts as over and the board is ready as the saved game
  // recorded it (not ready: the camera's opening flight still runs before input).
  void SkipOpeningSweep(bool ready);

  // Arrows: the attack arrow `index` (0-7) from a country towards the pointer, and the arrow the
  // current turn state calls for between two countries.
  void PlaceArrow(XK::Lump* from, XK::Lump* to, int index);
  void PlaceTurnArrow(XK::Lump* from, XK::Lump* to, int index);

  // The lump under a screen point (pixels), or null; PickCountry also sets selectedContinent and
  // selectedCountry when a country lies there.
  XK::Lump* PickLump(XK::xkV2 point);
  bool PickCountry(XK::xkV2 point);
  // The country whose lump is the hit lump or one of its ancestors, or null.
  CGFX_CountryRecord* FindCountryOfLump(XK::Lump* hit);

  // Feature models.
  void LoadFeatureModels();
  void PlaceFeatureModel(std::vector<XK::Lump*>* list, const CCountry& country, CGFX_CountryRecord* record,
                         const char* sceneName, const char* anchorName, bool active);
  void PlaceCapitalModel(int continent, int country);

  // The camera, driven once per frame by UpdateCamera; the zoom requests of the input and the
  // HUD. All do nothing before a map is loaded.
  void UpdateCamera();
  void ZoomOut();
  void ZoomStep(bool in);
  void ZoomByWheel(float amount);
  void ToggleZoom();
  CGFX_InGameCamera* GetCamera() const { return m_camera.get(); }
  CBoardCameraDriver* GetCameraDriver() const { return m_cameraDriver.get(); }
  // The clock the camera is built with at the next LoadMap (null: the engine's frame clock).
  void SetCameraClock(const CCameraClock* clock) { m_cameraClock = clock; }

  // ---- IBoardCameraHost
  float GetMapWidth() const override { return mapWidth; }
  XK::Lump* GetHighlightedLump() const override { return highlightedLump; }
  bool IsPointerMode() const override { return pointerMode; }
  bool IsOverviewHeld() const override { return overviewHeld; }
  // 1 (resting) until a map is loaded.
  int GetCameraState() const override;
  void MarkBoardReady() override { boardReady = true; }
  bool IsZoomedOut() const override;
  bool IsCurrentPlayerLocalHuman() const override;
  int GetCurrentTurnState() const override;
  int GetGameType() const override;
  void PlayEffect(int effect) override;
  bool IsInGameScreen() const override;
  bool IsCurrentPlayerHuman() const override;
  bool IsLocalHumanInMoveState() const override;
  bool MoveHasSource() const override { return dragSource.continent >= 0; }
  bool IsZoomedIn() const override { return zoomedIn; }
  void SetZoomedIn(bool on) override { zoomedIn = on; }
  float GetHomeTargetX() const override { return homeTargetX; }
  bool IsBoardInputLocked() const override { return boardInputLocked; }
  void SetBoardInputLocked(bool locked) override;
  bool IsBoardInputAllowed() const override;
  XK::xkV2 GetPointerPosition() const override { return pointerPosition; }
  void SetPointerPreviousToCurrent() override { pointerPrevious = pointerPosition; }
  bool IsPointerOverHud() const override { return pointerOverHud; }
  bool HasDragJustEnded() const override { return dragJustEnded; }
  bool AreArrowsDragged() const override { return arrowsDragged; }
  void ClearIdleDragArm() override;
  bool PickMapPoint(XK::xkV2 pixel, XK::xkV3* hit) override;
  void GetMapBounds(float* minX, float* maxX, float* minZ, float* maxZ) const override;
  void ClearCountryMarks() override;
  void SetViewingPlayer(int player) { viewingPlayer = player; }
  // The record of a country, or null outside the loaded board.
  CGFX_CountryRecord* GetCountryRecord(int continent, int country);
  CGFX_CountryRecord* GetCountryRecord(const CCountryRef& ref) { return GetCountryRecord(ref.continent, ref.country); }
  // The rules' board the presentation follows, or null.
  CBoard* GetRulesBoard() const;

  // ---- Data (read and written by the PC view and the later board parts)
  CHalden* app;
  CGFX* gfx = nullptr;
  int continentCount = 0;
  std::vector<CGFX_ContinentRecord> continents;
  XK::Lump* mapModel = nullptr;
  XK::Lump* lights = nullptr;
  XK::Lump* background = nullptr;
  XK::Lump* connections = nullptr;
  XK::Lump* leftConnections = nullptr;
  XK::Lump* rightConnections = nullptr;
  XK::Lump* backgroundCopyZMinus = nullptr;
  XK::Lump* backgroundCopyZPlus = nullptr;
  float mapWidth = 0.0f;
  float mapDepth = 0.0f;
  float backgroundMinX = 0.0f, backgroundMaxX = 0.0f, backgroundMinZ = 0.0f, backgroundMaxZ = 0.0f;
  float mapMinX = 0.0f, mapMaxX = 0.0f, mapMinZ = 0.0f, mapMaxZ = 0.0f;
  float homeTargetX = 0.0f;
  XK::Lump* attackArrows[8] = {};
  XK::Lump* attackIcons[8] = {};
  XK::Lump* moveArrow = nullptr;
  XK::Lump* frozenEffect = nullptr;
  XK::Lump* cryptEffect = nullptr;
  XK::Lump* templeEffect = nullptr;
  XK::Lump* cryptActivatedEffect = nullptr;
  std::vector<XK::Lump*> featureLumps;
  std::vector<XK::Lump*> cityModels;
  std::vector<XK::Lump*> capitalModels;
  std::vector<XK::Lump*> airfieldPool;
  std::vector<XK::Lump*> factionExplosions;
  XK::Lump* playerWinEffects[5] = {};
  XK::Lump* winnerEffect = nullptr;
  std::vector<xkImage*> continentImages;
  bool wrapAround = false;
  XK::Material* floodMaterial = nullptr;
  XK::Material* eruptionMaterial = nullptr;
  XK::Material* fixedMapMaterial = nullptr;
  bool showLinkOverlay = false;
  bool hideLongLinks = true;

  XK::FloatColour pulseColourA{0xFFFFFF00u};
  XK::FloatColour pulseColourB{0xFFFFFF00u};
  XK::FloatColour continentBorderColour{0xFF000000u};
  XK::FloatColour effectRed{0xFFFF0000u};
  XK::FloatColour greyA{0xFF808080u};
  XK::FloatColour greyB{0xFF808080u};
  XK::FloatColour whiteColour{0xFFFFFFFFu};
  XK::FloatColour countryBorderColour{0xFF000000u};
  XK::FloatColour floodColour{0xFFC0FFF2u};
  XK::FloatColour eruptionColour{0xFFFF6000u};
  XK::FloatColour neutralColour{0x5B646464u};
  XK::FloatColour defaultCountryColour{0xFFCCCCCCu};
  XK::FloatColour arrowRed{0xFFFF0000u};
  XK::FloatColour markColour{0xFFFF6C00u};
  XK::FloatColour dimColour{0xFFA2A7AFu};
  XK::FloatColour spareRed{0xFFFF0000u};

  // Move state the looks and arrows read (set by selection and pointer input).
  CCountryRef dragSource{-1, -1};
  CCountryRef targetRef{-1, -1};
  bool pulseAActive = false;
  bool pulseBActive = false;
  float pulseAPhase = 0.0f;
  float pulseBPhase = 0.0f;
  int flashStyle = 2;
  float flashTimer = 0.0f;
  bool singleHighlight = false;
  int hoverContinent = -1;
  int hoverCountry = -1;
  float floodTimer = 0.0f;
  float eruptionTimer = 0.0f;
  // The opening sweep: progress 0 to 1, countries with a city or barracks it has reached.
  float sweepProgress = 0.0f;
  int sweepCount = 0;
  bool sweepDone = false;
  bool sweepStarted = false;
  bool menusRefreshed = false;
  bool arrowsHidden = false;
  XK::Lump* highlightedLump = nullptr;
  bool targetConfirmed = false;
  bool dragArmed = false;
  bool clickCancelled = false;
  std::vector<CGFX_CountryRecord*> reachableCountries;
  int selectedContinent = -1;
  int selectedCountry = -1;
  bool boardReady = false;
  bool cameraMoving = false;
  XK::xkV2 pointerPosition{};
  XK::xkV2 pointerPrevious{};
  int viewingPlayer = -1;
  // Camera and input state the camera driver asks for (set by the board's input).
  bool zoomedIn = false;
  bool overviewHeld = false;
  bool pointerMode = true;
  bool pointerOverHud = false;
  bool dragJustEnded = false;
  bool arrowsDragged = false;
  bool boardInputLocked = false;

protected:
  // Builds the camera and its driver from the open board file's "CAMERA" section and takes the
  // home x from it.
  void SetUpCamera(XK::ScriptFile* file);

private:
  void ReadLights(XK::ScriptFile* file);
  void SetUpCountry(CGFX_CountryRecord* record, const char* name);
  void LoadArrowsAndIcons();
  void LoadEffects();
  void LoadFactionExplosions();
  void MakeBackgroundCopies();
  void HideCountryCopiesUnlessWrapping();
  void UpdatePulse(const CCountryRef& country, bool* active, float* phase, XK::FloatColour* pulseColour);
  void PlaceArrowAlong(XK::Lump* arrow, XK::Lump* from, const XK::xkV3& fromPoint, const XK::xkV3& toPoint,
                       float endClearance);
  void LoadAirfieldPool();
  void ReleaseAll();

  // The application's current game, else the one the map was loaded for.
  CGame* CurrentGame() const;
  CInGamePlayer* CurrentPlayer() const;

  CGame* m_game = nullptr;
  XK::Viewport* m_viewport = nullptr;
  const CCameraClock* m_cameraClock = nullptr;
  std::unique_ptr<CGFX_InGameCamera> m_camera;
  std::unique_ptr<CBoardCameraDriver> m_cameraDriver;
};

// The viewports' ray query: the nearest pickable, active model lump of the subtree along the ray
// (parameter along the ray's direction in *distance). The board installs it when none is set.
bool xk_Board_RayQuery(XK::Lump* subtree, const XK::PickRay& ray, int32_t filter, float* distance, XK::Lump** hit);

// The packed continent border colour of a colour file: true when its "COLOUR" section starts
// with "<CONTINENT_BORDER>" followed by red, green, blue and alpha (0 to 255).
bool xk_Board_ReadColourFile(XK::ScriptFile* file, uint32_t* argb);
