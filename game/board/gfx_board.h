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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/core/colour.h"
#include "engine/maths/types.h"
#include "game/board/board_camera_host.h"
#include "game/rules/country_ref.h"

class CBoard;
class CBoardInput;
class CBoardCameraDriver;
class CCameraClock;
class CCountry;
class CGFX_InGameCamera;
class CGame;
class CGFX;
class IApplication;
class CInGamePlayer;
class CBoardFeatureMarkers;

namespace XK {
struct Font;
class Lump;
struct Viewport;
class Material;
struct PickRay;
struct ScriptFile;
struct SoundInstance;
}
struct xkImage;

// A rolling troop counter: the shown number steps from `start` to `target` one unit at a time,
// no step before `delay` seconds, the steps closer together as `duration` nears; at `duration`
// (or at `delay` when that lies later) the shown number is the target.
struct CTroopCounter {
  int shown = 1;
  int start = 1;
  int target = 1;
  int steps = 0;
  float delay = 0.0f;
  float elapsed = 0.0f;
  float duration = 0.0f;
};
// Points the counter at a new target from its shown number, with that delay and duration.
void xk_Board_RetargetCounter(CTroopCounter* counter, int target, float delay, float duration);
// One frame of the roll: `seconds` is the frame's duration, `finish` shows the target at once.
void xk_Board_StepCounter(CTroopCounter* counter, float seconds, bool finish);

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
  float fadeTimer = -1.0f;  // the label's owner cross-fade: seconds since it began, -1 while idle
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
  float loadX = 0.0f;              // the lump's x once loaded: a wrap shift moves it from there
  // The troop counter that rolls the shown number towards the country's troops.
  CTroopCounter counter;
  float counterScale = 0.5f;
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
// The shift (0 or a map width either way) that carries `toX` to its copy nearest `fromX` on a map
// of `mapWidth` that wraps; 0 for a map without width.
float xk_Board_NearestCopyShift(float fromX, float toX, float mapWidth);

// The reach of a spread from (x, z) over a country's box: 1.25 times the farthest corner in x and
// z, 1 for a reach above 20 (or below 0).
float xk_Board_SpreadLongDistance(float x, float z, const XK::xkBox& box);

// The name of a country's material copy: "country_<continent>_<country>" and the kind ("_left",
// "_flood", ...), so that no two countries' copies share a name.
std::string xk_Board_CountryMaterialName(int continent, int country, const char* kind);

// Reasons LoadMap refuses a map.
// The countries a tip over the board points at, which the camera frames while it stands.
enum class ETipFraming : int {
  None = 0,
  OwnCountries = 1,
  // The learner's countries and the enemy countries those with troops to spare border.
  OwnCountriesAndEnemyNeighbours = 2,
  // The country a feature's zoom has chosen and waits on (the tutorial's drafting zoom).
  ChosenCountry = 3,
};

enum EBoardLoadError : int {
  BOARD_LOAD_OK = 0,
  BOARD_LOAD_NO_BOARD_FILE = 1,
  BOARD_LOAD_NO_MAP_FILE = 2,
  BOARD_LOAD_NO_SCENE = 3,
  BOARD_LOAD_NO_BACKGROUND = 4,
};

class CGFX_Board : public IBoardCameraHost {
public:
  explicit CGFX_Board(IApplication* application);
  // Releases everything the board holds, in the order the load made it.
  ~CGFX_Board() override;
  CGFX_Board(const CGFX_Board&) = delete;
  CGFX_Board& operator=(const CGFX_Board&) = delete;

  virtual void Init(CGFX* graphics) { gfx = graphics; }
  // The viewport the board draws into: the graphics root's main viewport, else the one given by
  // SetViewport; null without either.
  XK::Viewport* GetViewport() const;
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
  // Loads the image and, when found, appends it to continentImages (one reference held); a
  // missing one is logged once by name.
  void AddContinentImage(const char* name);

  // Country looks.
  void MakeCountryMaterials();
  void SetCountryColour(CGFX_CountryRecord* record, const XK::FloatColour& colour);
  void SetAllCountriesColour(const XK::FloatColour& colour);
  // The highlight colour becomes the player's (the winner's at game over).
  void SetPlayerColour(int player);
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

  // The lump under a screen point (pixels), or null; the country whose tile lies there (on a wrap
  // copy too), or null.
  XK::Lump* PickLump(XK::xkV2 point);
  CGFX_CountryRecord* PickCountry(XK::xkV2 point);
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
  // The game the board shows (null before a map is loaded with one).
  CGame* GetGame() const { return m_game; }
  CBoardCameraDriver* GetCameraDriver() const { return m_cameraDriver.get(); }
  // The clock the camera is built with at the next LoadMap (null: the engine's frame clock).
  void SetCameraClock(const CCameraClock* clock) { m_cameraClock = clock; }

  // ---- Selection and highlights (gfx_board_selection.cpp)
  // Makes the record the selection, tells the current player and draws its highlight; a local
  // human's map pause keeps nothing selected while the camera rests.
  void SelectCountry(CGFX_CountryRecord* record);
  // Drops the selection and its highlight; nothing without a selection.
  void ClearSelection();
  // In a network game, the other machines show what this machine's current player selects
  // (kind 0 a selection, 1 an attack source, 2 a reset); a remote player's selection shown here
  // goes nowhere.
  void EchoSelection(int continent, int country, int kind) const;
  // Draws one country highlighted (the previous highlight goes) and shows its continent border.
  void HighlightCountry(CGFX_CountryRecord* record);
  // Every country unhighlighted, every continent border hidden, no selection.
  void ResetCountryMaterials();
  // The rules' countries of the selection and of the last selection made (null when none).
  CCountry* GetSelectedCountry() const { return selectedCountryData; }
  CCountry* GetLastSelectedCountry() const { return lastSelectedCountryData; }
  // A selected or a last-selected country is there to go back to once a special zoom is left.
  bool HasCountryToReturnTo() const { return selectedCountryData || lastSelectedCountryData; }
  void SetTargetCountry(int continent, int country);
  void SetPulseRef(const CCountryRef& ref, bool source);
  void StartPulseA(int continent, int country);
  // The rules' country, or null outside the board or without a game.
  CCountry* GetCountryAtRef(const CCountryRef& ref) const;
  CCountry* GetCountry(int continent, int country) const;
  // Takes the attack arrows, their icons and the move arrow off the board.
  void HideArrows();
  // Keeps the country as the only reachable target when it is one; the other candidates lose
  // their target mark.
  void ConfirmTarget(CGFX_CountryRecord* record);
  // The map pause after a placement: the selection stays clear until the pause is lifted.
  void SetSelectionPause(bool on);
  // The pick test of the pointer, keyboard and controller for the current turn state.
  bool IsCountryPickable(int continent, int country);

  // ---- Flashes, dims, grey-outs and feature queries (gfx_board_flashes.cpp)
  void ClearFlashes();
  void FlashContinentCountries(int continent, bool on);
  void SetCountryHighlight(int continent, int country, bool on);
  void GreyOutAll(bool on);
  void GreyOutCountriesNotOwnedBy(int player, bool on);
  void FlashCountriesOfPlayer(int player, bool on);
  void FlashCapitalsOfPlayer(int player, bool on);
  void FlashContinent(int continent);
  // Feature flashes: the countries with the feature flash, the others are dimmed.
  void FlashCapitalCountries(bool on);
  void FlashCityCountries(bool on);
  void FlashLavaPlainCountries(bool on);
  void FlashTempleCountries(bool on);
  void FlashDamCountries(bool on);
  void FlashRefineryCountries(bool on);
  void FlashMineralMineCountries(bool on);
  void FlashOreMineCountries(bool on);
  void FlashCryptCountries(bool on);
  void FlashBarracksCountries(bool on);
  // Feature kinds 1-17; only 1, 2, 4, 5, 6, 10, 13 and 14 are ever true.
  bool CountryHasFeature(int continent, int country, int kind) const;
  // The first kind that applies (city, barracks, crypt, ore mine, refinery, mineral mine, dam,
  // temple), 0 for none.
  int GetCountryFeature(int continent, int country) const;
  // Appends every country with the kind and that owner (any when negative); the count appended.
  int CollectFeatureCountries(std::vector<CCountryRef>* out, int kind, int owner) const;
  bool IsContinentOwnedBy(int continent, int player) const;

  // ---- Turn queries for the HUD (gfx_board_turn_queries.cpp); the current player is the game's.
  // A local human in ATTACK with an attack source.
  bool IsAttackSelect() const;
  // A local human in a move state whose pending move has a source.
  bool IsMoveSelect() const;
  bool CanZoom() const;
  bool IsTroopNumberObscured() const;
  // The game-over effect for a local human winner; nothing for anyone else.
  void SetWinnerEffect(const CInGamePlayer* player);

  // ---- Troop counters and view queries (gfx_board_counters.cpp)
  // Rolls every country's shown troops towards its troops (or sets them at once).
  void UpdateTroopCounters(bool immediate);
  bool HasPendingFeatureEvent() const;
  // The right button's pan tracking: hands the pointer's travel to the camera driver.
  void UpdateRightButtonPan();
  // The wrap copy of the named lump under the links nearest the view, with its shifted x.
  XK::Lump* FindNearestCopy(const char* name, float* x);
  bool IsNotSpecialZoom() const;
  bool GetAttackerLabelPosition(int* x, int* y) const;
  bool GetSourceLabelPosition(int* x, int* y) const;
  void MakeViewportCurrent();
  // The board viewport's world-to-clip matrix; false without a viewport and camera.
  bool GetViewProjection(XK::xkM44* out) const;
  // The pixel position of a world point; false for a point the camera cannot see.
  bool ProjectToScreen(XK::xkV2* out, const XK::xkV3& point, const XK::xkM44& worldToClip) const;

  // ---- Country actions (gfx_board_actions.cpp)
  void ActOnCountry(int continent, int country);
  void ActOnSelectedCountry() { ActOnCountry(selectedContinent, selectedCountry); }
  // Why the last country clicked (or dropped on) in a move or an attack step was refused (0 for
  // none); asking clears it.
  int TakeRefusal();
  // Why the current player's attack may not start from the country (one troop, no enemy
  // neighbour) or, with a source chosen, go to it (not linked to the source), in the codes of
  // the game's checks; 0 when it may, or when nothing is wrong with the choice.
  int AttackRefusalAt(const CCountryRef& clicked);
  // A tip stands over the board from ShowTip to CloseTip (board_tip_framing.cpp): the board
  // takes no pointer, lets go of the country the pointer had chosen and, once the camera rests,
  // frames the countries the tip points at below `foot` (the tip box's foot, canvas pixels) and
  // beside the HUD.
  void ShowTip(ETipFraming framing, float foot);
  void CloseTip();
  // Why the current player's move may not start from (or, with a source chosen, go to) the
  // country, in the codes of the game's move check; 0 when it may.
  int MoveRefusalAt(const CCountryRef& clicked);
  void ResetSelection(bool endSpecialZoom);
  void SelectFromList(const std::vector<CGFX_CountryRecord*>& list, int index);
  bool GatherAttackTargets(CCountry* country);
  bool GatherMoveTargets(CCountry* country);
  void SelectAttackSource(int continent, int country, CInGamePlayer* player);
  void EnterAttack();
  void RemoveTroops(int count);
  void AddTroops(int count);

  // The clock the board's timers read (the camera clock given, else the engine's).
  const CCameraClock* Clock() const;
  // The devices and game time the input reads (the engine's unless one is given; not owned).
  CBoardInput& Input() const;
  void SetInput(CBoardInput* input) { m_input = input; }
  // The viewport used when no graphics root gives one (headless tools and tests; not owned).
  void SetViewport(XK::Viewport* viewport) { m_viewport = viewport; }
  void SetCameraState(int state);
  // The player's selection was cleared: a view drawn in on it (states 2 and 3) returns home on
  // the next resting frame and the camera is the player's again.
  void FinishCameraAdjustment();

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
  bool MoveHasSource() const override;
  // The right button's pan is held by the board input lock, except the lock of a move whose
  // source is chosen (the camera driver's Pan keeps the same rule).
  bool IsPanLocked() const;
  bool IsZoomedIn() const override { return zoomedIn; }
  void SetZoomedIn(bool on) override { zoomedIn = on; }
  float GetHomeTargetX() const override { return homeTargetX; }
  bool IsBoardInputLocked() const override { return boardInputLocked; }
  void SetBoardInputLocked(bool locked) override;
  // The second lock, as the turn's start banner or a game dialog opens over the board: a left
  // press still held is the HUD's from then on (its release is no click, it starts no drag).
  void SetBoardAuxLock(bool locked);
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
  IApplication* app;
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
  XK::Lump* barracksActivatedEffect = nullptr;
  std::vector<XK::Lump*> featureLumps;
  std::vector<XK::Lump*> cityModels;
  std::vector<XK::Lump*> capitalModels;
  std::vector<XK::Lump*> airfieldPool;
  // Whether the barracks, crypt, mine and plant models and the airfield pool are placed.
  bool featuresPlaced = false;
  std::vector<XK::Lump*> factionExplosions;
  XK::Lump* playerWinEffects[5] = {};
  XK::Lump* winnerEffect = nullptr;
  std::vector<xkImage*> continentImages;
  bool wrapAround = false;
  bool wrapCopiesShown = true;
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
  // What a highlighted, pulsing or flashed country lightens towards: white, the winner's colour
  // once the game is over (SetPlayerColour).
  XK::FloatColour highlightColour{0xFFFFFFFFu};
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
  // The continent an objective flash lights (-1: none): the board writes its name over it.
  int namedContinent = -1;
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
  // The pointer latched this frame (board viewport pixels), the previous one the pan measures
  // from, and the wheel steps read with it.
  XK::xkV2 pointerPosition{};
  XK::xkV2 pointerPrevious{};
  int wheelDelta = 0;
  int viewingPlayer = -1;
  // Camera and input state the camera driver asks for (set by the board's input).
  bool zoomedIn = false;
  bool overviewHeld = false;
  bool pointerMode = true;
  // The menus took this frame's input: the pointer is over a HUD entry, or a press on one is
  // still held (the application's input step; latched by Update).
  bool pointerOverHud = false;
  // A tip stands over the board (ShowTip); the framing it still waits to make, and its box's foot.
  // `tipFramed`: the tip's framing moved the camera, which flies back to the overview when the
  // tip closes.
  bool tipShown = false;
  bool tipFramed = false;
  ETipFraming tipFraming = ETipFraming::None;
  float tipFoot = 0.0f;
  bool dragJustEnded = false;
  bool arrowsDragged = false;
  bool boardInputLocked = false;

  // Selection and highlights.
  CCountry* selectedCountryData = nullptr;
  CCountry* lastSelectedCountryData = nullptr;
  CGFX_CountryRecord* selectedRecord = nullptr;
  CGFX_CountryRecord* focusCountry = nullptr;
  CGFX_CountryRecord* targetRecord = nullptr;
  float flashTimer = 0.0f;
  bool singleHighlight = false;
  float floodTimer = 0.0f;
  float eruptionTimer = 0.0f;
  // The opening sweep: progress 0 to 1, countries with a city or barracks it has reached.
  float sweepProgress = 0.0f;
  int sweepCount = 0;
  bool sweepDone = false;
  bool sweepStarted = false;
  bool menusRefreshed = false;
  // What the sweep took, for its log line: frames stepped and their seconds as they came.
  int sweepFrames = 0;
  float sweepSeconds = 0.0f;
  bool selectionPaused = false;
  bool selectionPauseFresh = false;
  // Country actions.
  std::vector<CGFX_CountryRecord*> moveTargets;
  int moveTargetIndex = 0;
  XK::xkBox frameBox{};
  // Seconds before the camera frames an attack's source and targets chosen with the pointer: a
  // quick click on a target still finds it where the player saw it.
  float attackFramingDelay = 0.0f;
  // Seconds since a mouse button last went down or up: the framing waits a moment after a
  // click, so a second click lands where the first did.
  float sinceButton = 1e6f;
  int fastAttackMode = 0;
  bool altSourcePending = false;
  CGFX_CountryRecord* altSourceRecord = nullptr;
  // Troop counters and the special zooms' event bytes and timer.
  int specialZoomSequence = 0;  // the special zoom being shown, 0 for none
  float specialZoomTimer = 0.0f;
  bool specialZoomEvents[25] = {};
  // Left button (the pointer input) and right-button pan.
  bool leftHeld = false;
  // The held left button went down on the HUD (or on the board during a special zoom): the press
  // is no click on the board, until its release.
  bool hudPress = false;
  bool releaseHandled = false;
  bool dragging = false;
  XK::xkV2 pressPoint{};
  // Frames the left button has been seen held since its press.
  int pressHeldFrames = 0;
  XK::xkV2 clickPoint{};
  CCountryRef pressCountry{-1, -1};
  // The press went down on the country the player had chosen (a drag may start from it).
  bool pressOnSelection = false;
  int hoverContinent = -1;
  int hoverCountry = -1;
  // The country clicked in a claim, freeze or capture step, kept chosen against the hover (none
  // when not clicked).
  CCountryRef claimChoice{-1, -1};
  bool panHeld = false;
  bool panMoved = false;
  bool panDragActive = false;
  // The right button travelled from its press point since it went down (a pan, not a click).
  bool panTravelled = false;
  XK::xkV2 panPress{};
  // Label positions of the attack source and the move target (pixels).
  int attackerLabelX = 0, attackerLabelY = 0;
  int sourceLabelX = 0, sourceLabelY = 0;

  // ---- Map features, feature views, city paths, special zooms and overlays
  // (board_feature_view.cpp, board_city_path.cpp, board_feature_zooms.cpp, board_feature_dialog.cpp,
  // board_overlays.cpp)
  // The feature set built by the map load; null before one.
  CBoardFeatureMarkers* GetFeatureMarkers() const { return featureMarkers.get(); }
  // (Re)builds the feature set from the centre connection lump (tests give their own colours).
  void CreateFeatureMarkers();
  // The highlighted lump while the current player aims the held missile at a target zone.
  XK::Lump* GetMissileAimLump() const;
  // Enters (camera flight to a feature, the player waits in SPECIAL_ZOOM) or leaves the special zoom.
  void SetSpecialZoom(bool on);
  // The current player's decision made on another machine has come (IBoardView::EndSpecialZoom):
  // the zoom shown for it, or chosen and not yet begun, ends and the player returns from it.
  void EndSpecialZoomForDecision();
  // Clears the special zoom's timer, event and follow-up bytes, dialog and text.
  void ClearSpecialZoomEvents();
  bool ZoomToCapital(int continent, int country);
  bool ZoomToCountry(int continent, int country, XK::Lump* lump, float x);
  // Frames every country of the owner (any when negative) with the feature kind, and the lump.
  bool ZoomToFeatureCountries(int owner, int kind, XK::Lump* lump, float x);
  // Adds the lump (shifted to x) to the frame box gathered so far (`any`: it holds something),
  // frames it and enters the special zoom; true.
  bool FrameSpecialZoom(XK::Lump* lump, float x, bool any);
  void StartFeatureCount(const CCountryRef& country, bool longCount);
  // The player captured the country: its feature count starts, the feature set follows the new
  // holders and the feature's special zoom (with its follow-up) is raised; the capture's feature
  // dialog is offered at the next choice (board_feature_capture.cpp).
  void AnnounceFeatureCapture(int player, const CCountryRef& country);
  float GetEventTimeLeft() const;
  void UpdateFeatureCount();
  // Shows or hides the effect lumps of every owned country's feature models by what its owner
  // holds (barracks and crypts above two, the refinery objective's number, troops on a mine).
  void UpdateFeatureActivity();
  // The pointer and the wheel of this frame, read once per frame; the pan starts afresh from the
  // latched position.
  void LatchPointer();
  void ResetPointerLatch();
  // The A* path of the owner's countries between two countries, appended to pathRecords (target
  // first); false (nothing appended) when they are not connected through the owner's countries.
  bool FindOwnPath(const CCountryRef& from, const CCountryRef& to, int owner);
  // Blinks pathRecords n times between the times start and end (t is the time now).
  void FlashPath(float t, int n, float start, float end);
  bool IsCameraZoomedOut() const;
  bool IsOpeningSweepDone();
  // Whether the camera is yet to frame an attack's source and targets chosen with the pointer.
  bool IsAttackFramingPending() const { return attackFramingDelay > 0.0f; }
  // Releases the continents' images; detaches the players' explosions (a turn begins).
  void ReleaseContinentImages();
  void DetachFactionExplosions();
  // The rules' feature events. Each effect runs from the next drawn frame: the flood plains
  // flooded (floodPending), the volcano erupted (eruptionPending) or stayed quiet
  // (fizzlePending); each event pending is a special zoom waiting to be shown, after which the
  // turn continues.
  void StartFloodEffect() { floodPending = true; }
  void SetFloodEventPending() { specialZoomEvents[kZoomFlood] = true; }
  void StartEruptionEffect() { eruptionPending = true; }
  void SetEruptionEventPending() { specialZoomEvents[kZoomEruption] = true; }
  void StartQuietVolcanoEffect() { fizzlePending = true; }
  void SetQuietVolcanoEventPending() { specialZoomEvents[kZoomVolcano] = true; }
  // A new airfield in (continent, country): its zoom waits to be shown.
  void SetAirfieldEvent(int continent, int country)
  {
    airfieldZoomCountry = {continent, country};
    specialZoomEvents[kZoomAirfield] = true;
  }
  // The current player's mines yielded: its minerals raise the mine zoom (with its MINERALS
  // dialog), its ore the geothermal zoom (ENERGY); the choice of zoom at SHOW_MINE starts them.
  void NoteMineralsChanged() { specialZoomEvents[kZoomMine] = true; }
  void NoteOreChanged() { specialZoomEvents[kZoomGeothermal] = true; }
  // The game's freeze and capture steps: the crypts' zoom flies on to the country being frozen,
  // the temple's conversion on to the country being captured; the game's next choice of zoom
  // starts them, and the end of the freeze or capture zoom submits the player's decision.
  void RaiseFreezeRequest()
  {
    specialZoomEvents[kZoomCrypt] = true;
    freezeFollows = true;
  }
  void RaiseCaptureRequest()
  {
    specialZoomEvents[kZoomTempleConvert] = true;
    captureFollows = true;
  }
  // Picks the current player's next special zoom from the pending events (or offers the dialog
  // of a captured feature country).
  void ChooseFeatureDialog();
  // The continent labels of the overview and the link check overlay, once per drawn frame.
  void DrawContinentLabels();
  void CheckLinks();
  // A curved 2D arrow between two screen points (pixels); nothing for a zero height or length.
  void DrawLinkArc(const XK::xkV2& from, const XK::xkV2& to, float height, uint32_t colour, int count);

  // ---- Board markers, country effects and wrap copies (gfx_board_markers.cpp)
  // Places attackIcons[slot] on the country lump: it pulses while the lump is the highlighted one.
  void PlaceAttackIcon(XK::Lump* lump, int slot, XK::Material* material);
  // Three airfield models on the country (the second set once an airfield has been placed).
  void ShowAirfield(const CCountryRef& ref);
  void RemoveAirfieldModels(const CCountryRef& ref);
  // The label pass's airfield step: a country given an airfield shows its models, one whose
  // airfield went with a conquest or capture loses them, and while an airfield is being placed
  // the local human's own selected country shows one as a preview (`ownByLocalHuman`).
  void FollowAirfield(CGFX_CountryRecord& record, const CCountry& country, bool selected, bool placing,
                      bool ownByLocalHuman);
  // Per frame in the game screen: airfields re-placed to serve the copies, refineries turning.
  void UpdateFeatureModels();
  // The country's three airfield models placed again, one on the country and one under each copy.
  void ServeAirfieldCopies(const CCountryRef& ref);
  // Colours (fade: blended from white by x) or switches the feature scenes of a country and its
  // copies; without fade the effect lumps show in the owner's colour when `show` is set.
  void UpdateCountryEffects(float x, int continent, int country, bool fade, bool show);
  // One step of the feature count's blink at t seconds.
  void BlinkFeatureCountry(int continent, int country, float t);
  // The scene in the owner's colour; its effect lumps shown or hidden.
  void SetFeatureEffects(XK::Lump* scene, bool show, int owner);
  // Starts the new owner's colour spreading over the target from the side facing the source.
  void StartOwnerColourSpread(const CCountryRef& target, const CCountryRef& source, int previousOwner, int newOwner,
                              bool hold);
  // Marks the two countries and points the camera along the attack; false without both.
  bool ViewBetweenCountries(CCountry* source, CCountry* target);
  bool ShowAttack(int targetContinent, int targetCountry, int sourceContinent, int sourceCountry);
  // The attack display goes off when an attack is dropped: its arrows and the target's pulse
  // leave the board. (It comes on with the attack itself: ShowAttack and the label pass.)
  void SetAttackDisplay(bool on);
  // Moves the lump and its two wrap copies by dx along X.
  void ShiftWithCopies(XK::Lump* lump, float dx);
  // Every country (or the lump shifted last) back within half a map width of the home x.
  void RecentreCountries();
  // The wrap copies (of the sea, the countries, their airfields and the map's features) show
  // only once the camera has come down from the overview: there the whole map stands framed
  // beside the HUD, and a copy would show the far edge's coast again beside it; the picture
  // beyond the map's own sea is cleared to the open sea's colour. Every frame.
  void UpdateWrapCopiesShown();
  // Whether the copies beside the map are drawn (a map that wraps, seen from below the overview).
  bool CopiesShown() const { return wrapAround && wrapCopiesShown; }
  void RecentreShiftedLump();
  // The copy of `to` (itself, "leftCopy" or "rightCopy") nearest the source in X; `apply` shifts
  // `to` onto that side instead and returns it.
  XK::Lump* ChooseNearestCopy(XK::Lump* from, XK::Lump* to, bool apply);
  XK::Lump* ChooseNearestCopyToPoint(const XK::xkV3& point, XK::Lump* to, bool apply);
  // The lump's box without the markers standing on it; false when nothing is left to measure.
  bool GetCountryBounds(XK::Lump* lump, XK::xkBox* box);
  // Where a lump stands on the board: a country's centre (moved with its shift), else the
  // lump's translation.
  XK::xkV3 GetLumpPosition(XK::Lump* lump);
  // A player's faction colour; defaultCountryColour for no owner (-1).
  void GetOwnerColour(int owner, XK::FloatColour* out) const;
  // The application is paused and no network game runs on meanwhile: timed board effects halt.
  bool IsPausedOffline() const;
  XK::Lump* wrapShiftedLump = nullptr;
  // The hold value of the latest owner-colour spread (one for every record) and whether any began.
  bool spreadHold = false;
  bool spreadStarted = false;

  // ---- Board effects (gfx_board_effects.cpp)
  void ShowTempleEffect();
  void ShowFreezeEffect();
  // A frozen country's look: its owner's colour and the frozen effect over it (once).
  void ShowFrozenLook(CGFX_CountryRecord& record, const CCountry& country);
  // A thawed country's look: every frozen effect under it (its wrap-around copies' too) goes.
  void RemoveFrozenLook(const CCountryRef& country);
  // The current player's crypts wake (their awakening glows on them, and stays), with its sound.
  void ShowCryptHorror();
  // The awakening glows, silently, on every crypt model of the countries the test picks.
  void WakeCryptsWhere(const std::function<bool(const CCountry&)>& wakes);
  // The new owner's faction explosion on a conquered country, with one of its sounds.
  void ShowConquestExplosion(const CCountryRef& country);
  // One of the six death sounds (a conquest's explosion, a battle's losses), never the one
  // played last.
  void PlayDeathSound();
  // Once per frame while the game is over: the board zooms out and the winner's effect plays.
  void OnGameOver();
  bool winEffectShown = false;
  XK::SoundInstance* trackedSound = nullptr;

  enum ESpecialZoom : int {
    kZoomFlood = 1, kZoomDamControl = 2, kZoomDam1 = 3, kZoomDam2 = 4, kZoomEruption = 5, kZoomVolcano = 6,
    kZoomTempleControl = 7, kZoomTempleConvert = 8, kZoomEarthTemple = 9, kZoomFireTemple = 10,
    kZoomWaterTemple = 11, kZoomMissile = 12, kZoomBarracks = 13, kZoomCrypt = 14, kZoomSolar = 15,
    kZoomMine = 16, kZoomGeothermal = 17, kZoomCities = 18, kZoomFreeze = 19, kZoomCapture = 20,
    kZoomCountry = 21, kZoomAirfield = 22, kZoomTutorial = 23, kZoomSecondCountry = 24,
  };
  std::unique_ptr<CBoardFeatureMarkers> featureMarkers;
  bool featureCountActive = false;
  bool featureCountLong = false;
  float featureCountTimer = 0.0f;
  CCountryRef featureCountCountry{-1, -1};
  std::vector<CGFX_CountryRecord*> pathRecords;
  // The path blink: on or off, and the half-blinks done (0 while idle). Kept per board, so a
  // second board (a test's, a restarted game's) starts clean.
  bool pathBlink = false;
  int pathBlinkCount = 0;
  // The flood is pending or spreading: set by StartFloodEffect, cleared when the spread ends
  // (the HUD's is_dam_flooding).
  bool floodPending = false;
  // The eruption's and the quiet volcano's spreads start on the next drawn frame.
  bool eruptionPending = false;
  bool fizzlePending = false;
  // Follow-up bytes of the special zooms and the HUD's zoom text and feature dialog ids.
  bool missileFollows = false, damControlFollows = false, templeControlFollows = false;
  bool captureFollows = false, freezeFollows = false, cryptOther = false;
  bool checkObjectivesAfterZoom = false;
  bool tutorialZoomShown = false, tutorialCountrySelected = false, tutorialZoomDone = false;
  // Why the last country clicked in a move or an attack step was refused (the game's check codes,
  // 0 for none), or kRefusalSpecialZoom for a press on the board while a special zoom shows, or
  // kRefusalSeaDropsSource for a click in the attack step that found the sea and let the chosen
  // source go.
  int refusal = 0;
  static constexpr int kRefusalSpecialZoom = 100;
  static constexpr int kRefusalSeaDropsSource = 101;
  bool captureDialogPending = false;
  bool freezeEventShown = false, templeEventShown = false;
  bool featureDialogShown = false;
  bool preDamOffered = false;
  int featureDialog = 0;
  int zoomText = 0;
  CCountryRef zoomCountry{-1, -1};
  CCountryRef airfieldZoomCountry{-1, -1};
  // The connection markers of the cities zoom: every ordered pair of the player's cities.
  std::vector<CGFX_CountryRecord*> cityPathMarkers;
  // The continent labels' opacity (0 to 1).
  float labelAlpha = 0.0f;
  // Failed link checks of the last overlay pass (each is logged).
  int linkCheckFailures = 0;
  // The outer and inner rims of the last arc drawn (11 points each; the last is the tip).
  XK::xkV2 linkArcOuter[11] = {};
  XK::xkV2 linkArcInner[11] = {};

protected:
  // The application's current game, else the one the map was loaded for.
  CGame* CurrentGame() const;
  CInGamePlayer* CurrentPlayer() const;
  // Builds the camera and its driver from the open board file's "CAMERA" section and takes the
  // home x from it.
  void SetUpCamera(XK::ScriptFile* file);
  // Moves the overview so the map's land lies in the part of the view the HUD leaves free
  // (board_overview_fit.cpp); false when it could not be fitted wholly.
  bool FitOverviewBesideHud();
  // Moves the framing the camera is flying to (keeping its direction) no closer than the
  // zoomed-in height and so that every listed country's label lies beside the HUD
  // (board_framing_fit.cpp); the overview where none below it does. The first country is the
  // one the others' wrap copies are taken nearest to.
  void KeepFramedLabelsBesideHud(const std::vector<const CGFX_CountryRecord*>& countries);
  // Frames the attack's source and its targets (frameBox), clear of the HUD.
  void FrameAttackChoice();
  // Frames the countries of the tip standing over the board once the camera rests.
  void UpdateTipFraming();
  std::vector<const CGFX_CountryRecord*> TipCountries(ETipFraming framing);
  // Frames them from `lowest` up; false when the camera was left where it stood (no view, no
  // countries).
  bool FrameTipCountries(const std::vector<const CGFX_CountryRecord*>& countries, float lowest);

private:
  void ReadLights(XK::ScriptFile* file);
  void SetUpCountry(CGFX_CountryRecord* record, const char* name);
  void LoadArrowsAndIcons();
  void LoadEffects();
  void LoadFactionExplosions();
  void MakeBackgroundCopies();
  void HideCountryCopiesUnlessWrapping();
  void UpdatePulse(const CCountryRef& country, bool* active, float* phase, XK::FloatColour* pulseColour);
  // xk_Board_NearestCopyShift where the map wraps, else 0.
  float WrapShift(float fromX, float toX) const { return wrapAround ? xk_Board_NearestCopyShift(fromX, toX, mapWidth) : 0.0f; }
  void PlaceArrowAlong(XK::Lump* arrow, XK::Lump* from, const XK::xkV3& fromPoint, const XK::xkV3& toPoint,
                       float endClearance);
  void LoadAirfieldPool();
  void ReleaseAll();
  // frameBox around the source and the nearest copy of each target.
  void FrameAround(CGFX_CountryRecord* source, const std::vector<CGFX_CountryRecord*>& targets);
  // Counts the attack framing's delay down and frames frameBox once it has run out, unless the
  // choice of an attack has ended meanwhile.
  void UpdateAttackFraming();
  // The troop buttons: a negative delta removes, a positive one adds.
  void AdjustTroops(int delta);
  void ForEachCountry(const std::function<void(CGFX_CountryRecord&, CCountry*)>& visit);
  void FlashFeatureCountries(const std::function<bool(const CCountry&)>& has, bool on, bool dimOthers);


  CGame* m_game = nullptr;
  const CCameraClock* m_cameraClock = nullptr;
  XK::Viewport* m_viewport = nullptr;
  CBoardInput* m_input = nullptr;
  std::unique_ptr<CGFX_InGameCamera> m_camera;
  std::unique_ptr<CBoardCameraDriver> m_cameraDriver;
};

// The viewports' ray query: the nearest pickable, active model lump of the subtree along the ray
// (parameter along the ray's direction in *distance). The board installs it when none is set.
bool xk_Board_RayQuery(XK::Lump* subtree, const XK::PickRay& ray, int32_t filter, float* distance, XK::Lump** hit);

// The packed continent border colour of a colour file: true when its "COLOUR" section starts
// with "<CONTINENT_BORDER>" followed by red, green, blue and alpha (0 to 255).
bool xk_Board_ReadColourFile(XK::ScriptFile* file, uint32_t* argb);
