#pragma once
// CGFX_Board_PC: the board view of a running game on the PC. It loads the shared board
// (CGFX_Board) for the game's map, keeps its map scene under the graphics root's scene root and
// gives the countries their looks each drawn frame. It takes the PC's input: the mouse (clicks,
// drags from an own country onto an enemy neighbour, hover selection, the right-button pan and
// the wheel), the keyboard's and controllers' map-move and zoom controls, and draws the troop
// labels over the map. Init (effects, HUD images), then LoadBoard; each frame Update (input),
// UpdateFrame (opening sweep, ambience, camera, lights that follow the camera), Draw (labels and
// looks). Input and hover wait for boardReady, which the camera's opening flight sets once the
// opening sweep is over.
//
// Threads: Init and LoadBoard run on the game-start thread; the rest on the main thread.

#include <string>
#include <vector>

#include <memory>

#include "game/board/board_label_spacing.h"
#include "game/board/dice_sequence.h"
#include "game/board/gfx_board.h"
#include "game/board/gfx_dice.h"

class CBoard;
class CCountry;
class CFactionList;
class CGame;
class CGFX;
class IApplication;
struct xkImage;

namespace XK {
struct Font;
}

// A troop label's plate (inside the ring in the owner's colour) and the ink of its digits.
inline constexpr uint32_t kTroopLabelPlate = 0xFF161A1Eu;
inline constexpr uint32_t kTroopLabelInk = 0xFFFFFFFFu;
// The owner cross-fade of a troop label: the new owner's alpha (0..1) for this frame. While the
// country fades, *timer (seconds, -1 idle) starts at the first frame's seconds and grows by each
// frame's up to the duration; the alpha is sin(90 degrees x timer / duration). A country that is
// only active shows the previous owner (0); without a previous owner or either state, 1.
float xk_Board_LabelFade(float* timer, bool active, bool fading, bool previousValid, float duration, float seconds);

// A battle's loss shown at a country: how long it shows, and its look `seconds` after it began
// (how far it has risen, 0 to 1, and its opacity).
inline constexpr float kTroopLossSeconds = 2.0f;
struct CTroopLossLook {
  float rise = 0.0f;
  float alpha = 1.0f;
};
CTroopLossLook xk_Board_TroopLossLook(float seconds);

// What the label pass stores of the selected country's label, drawn after the others.
struct CSelectedTroopLabel {
  XK::Font* font = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  float scale = 0.0f;
  char text[16] = {};
  CCountry* country = nullptr;
  bool glow = false;
};

class CGFX_Board_PC : public CGFX_Board {
public:
  static constexpr int kTroopIcons = 10;
  static constexpr float kOpeningFlightSpeed = 1.0f;

  explicit CGFX_Board_PC(IApplication* application);
  // Releases the troop-number texture and stops the ambience; the base releases the rest.
  ~CGFX_Board_PC() override;

  // Keeps the graphics root, loads the five win effects and the HUD images.
  void Init(CGFX* graphics) override;
  // Loads the board for the game's board file and the continents' images; true when the map
  // can be shown.
  bool LoadBoard(CGame* game, const char* boardFile);
  // The input entry of every frame: overview button, keyboard and controller navigation, mouse.
  void Update() override;
  // Keeps the map scene under the scene root; the board's per-frame steps.
  void UpdateFrame(CBoard* board);
  // The board's looks for this frame; 0.
  int Draw(CBoard* board, XK::Font* font);
  // The ambient loops and channels, and their volume from the game and the camera.
  void UpdateAmbientSound();
  // Every light of the lights scene stands at the camera's x.
  void MoveLightsWithCamera();
  // HUD images in load order (null where an image is missing), and the troop-number texture.
  const std::vector<xkImage*>& GetHudImages() const { return hudImages; }
  xkImage* GetTroopNumberTexture() const { return troopNumberTexture; }

  // ---- Pointer input (gfx_board_pointer.cpp)
  void UpdatePointer(int controller);
  // The wheel's zoom and the right button's pan (and its click) in every turn state a local
  // human sees the board in.
  void UpdateCameraControls(const CInGamePlayer& player, int turn);
  void UpdateLeftButton();
  // The left button while the board takes no order (a special zoom shows, or a dialog of the HUD
  // holds the input): a press gives none, even when released later, and a press on the board
  // gets the refusal `answer` once (RESULT_OK: none).
  void HoldPress(int answer);
  // A click on the country: it is chosen and acted on where the turn state allows it, else the
  // board says why (a move's or an attack's end) or offers another attack source.
  void ClickCountry(const CGFX_CountryRecord& clicked, CInGamePlayer& player, int turn);
  // A drag in a move step from the player's country `from` onto `to`: the two clicks it stands
  // for, on the move's source and on its destination (which asks how many troops go). A drag
  // that cannot move says why and leaves no source chosen.
  void DragMove(const CCountryRef& from, const CGFX_CountryRecord& to, CInGamePlayer& player, int turn);
  // Starts a drag from the pressed country onto its enemy neighbours (true when some exist).
  bool StartDrag(CCountry* pressed, CInGamePlayer* player);
  // Ends a drag released at `point`: a release on one of the candidates orders the attack.
  void DropDrag(XK::xkV2 point, CInGamePlayer* player);
  // Where the left button last went down or up: the window's point of the change (true), else
  // where the pointer rests this frame (false).
  bool LeftButtonPoint(XK::xkV2* point) const;
  // A click in a claim step (the capital's country, an empty country to claim, a country to freeze
  // or to take over) chooses and marks the country the HUD's confirming button then acts on.
  void ChooseClaim(const CCountryRef& clicked);
  // Makes the country under a resting pointer the selection (once per country), except over a
  // claim's clicked choice.
  void UpdateHover();
  bool CanPickCountry(int continent, int country) override;

  // ---- Keyboard and controller navigation (gfx_board_navigation.cpp)
  void UpdateNavigation(int controller);
  // Steps the selection to the country lying in the direction (dx, dy), linked ones first.
  void SelectCountryInDirection(float dx, float dy);
  // Selects a sensible country for the turn state whenever nothing is highlighted.
  void SelectDefaultCountry(CBoard* board);

  // ---- Troop labels (gfx_board_labels.cpp)
  void DrawCountryLabels(CBoard* board, XK::Font* font) override;
  // How much the troop labels grow with the camera come down from its zoomed-out height.
  float LabelZoomGrowth() const;
  void DrawTroopLabel(XK::Font* font, float x, float y, const char* text, float scale, CCountry* country);
  void DrawSelectedTroopLabel();
  // Where a country's troop label stands in the world (its troop marker, else its lump).
  bool LabelAnchor(const CGFX_CountryRecord& record, XK::xkV3* at) const;
  // The pixel of the copy of `at` (wrap copies too) nearest the view's middle; false when no
  // copy lies inside the view.
  bool NearestCopyOnScreen(const XK::xkV3& at, const XK::xkM44& worldToClip, XK::xkV2* screen) const;
  // Notes `labelPoints` from the planned labels, where they are drawn.
  void NoteLabelPoints();
  void DrawFeatureCounters();

  // ---- Battle losses (board_troop_losses.cpp)
  // A death sound, and the loss rising from the country's troop label for a moment.
  void ShowTroopLoss(const CCountryRef& country, int troops);
  // The losses still showing, each over its country's label (the copy in view); drawn last by
  // the label pass. Halted while an offline game is paused.
  void DrawTroopLosses(const XK::xkM44& worldToClip, XK::Font* font);
  struct CTroopLoss {
    CCountryRef country;
    int troops;
    float seconds;
  };
  std::vector<CTroopLoss> troopLosses;

  // ---- Place names (board_place_names.cpp)
  // The selected country under a resting pointer named with its continent under its troop
  // label, and the continent an objective points at (`namedContinent`) named over its middle.
  void DrawPlaceNames(const XK::xkM44& worldToClip);
  // The middle of a continent's countries' label points; false when none has one.
  bool ContinentMiddle(const CGFX_ContinentRecord& continent, XK::xkV3* middle) const;

  void GetFeatureCounter(CCountry* country, int& value, float& scale);

  // ---- Battle dice (gfx_board_dice.cpp)
  // A new dice object with every faction's dice (Classic folders in Classic games).
  void LoadDice(const CFactionList& factions, bool classic);
  // Puts the dice root on the table in front of the camera and throws the current attack's
  // dice; a throw still running first slides its compared dice away.
  void StartDiceAnimation();
  // One step of the dice sequence on the board's clock; false while no throw runs.
  bool UpdateDiceAnimation();
  // The dice root (made on first use) facing the camera's heading, halfway between the current
  // attack's countries (without one, where the view meets y = 0), grown with the camera's height;
  // the trail root beside it takes the same place.
  void PlaceDiceRoot();
  // Queues what stands on the dice root (the dice, their markers and effects) to be drawn after
  // the labels queued before it, over the whole picture, so that no badge hides a throw. The
  // board's 3D pass leaves them out of that frame; without anything on the table nothing is
  // queued and the badges stand over the trail marks, which stay in the 3D pass.
  void DrawDiceAboveLabels();
  // The camera is home again: the dice leave the table.
  void EndFrame() override;
  CGFX_Dice* GetDice() const { return dice.get(); }
  XK::Lump* GetDiceRoot() const { return diceRoot; }
  XK::Lump* GetDiceTrailRoot() const { return diceTrailRoot; }
  int GetDiceStep() const { return diceSequence.step; }

  std::unique_ptr<CGFX_Dice> dice;
  CDiceSequence diceSequence;
  XK::Lump* diceRoot = nullptr;
  // The trail marks the dice leave, at the dice root's place: marks lie on the table under the
  // labels, while the dice root is drawn above them.
  XK::Lump* diceTrailRoot = nullptr;

  // ---- Territory spreads (gfx_board_spreads.cpp), from Draw
  // The conquest spreads of every active country, then the flood and the eruption.
  void DrawSpreads();
  // The new owner's colour spreading over a conquered country (record active).
  void UpdateConquestSpread(int continent, int country, CGFX_CountryRecord& record);
  // Water over the flood plains after a dam burst; lava over the lava plains after an eruption,
  // or the volcano's fizzle. Each runs 15 seconds of unpaused time once pending.
  void UpdateFloodSpread();
  void UpdateEruptionSpread();
  bool fizzleBegun = false;
  bool floodStarted = false;
  bool eruptionStarted = false;

  // ---- Special zoom sequences (board_feature_zooms.cpp)
  // Runs the current special zoom one frame: start, timed steps, end or chain.
  void UpdateSpecialZoom();

  // Navigation and pointer state.
  float nextNavigationTime = 0.0f;
  XK::xkV2 lastPointerSeen{-1.0f, -1.0f};
  // Labels: the glow angle, the pulse of flashed labels and the labels drawn after the rest.
  float glowAngle = 0.0f;
  float pulseFactor = 1.0f;
  CSelectedTroopLabel selectedLabel;
  CSelectedTroopLabel flashedLabel;
  // The HUD images the labels draw (the graphics root's texture list holds them).
  xkImage* troopIcons[11] = {};
  xkImage* playerButtons[11] = {};
  xkImage* capitalIcon = nullptr;
  // Labels drawn by the last label pass (each wrap copy on screen counts).
  int labelsDrawn = 0;
  // Where the last label pass put each country's troop label (the copy nearest the view's
  // middle), whether or not it drew it: every country that holds troops, is not frozen (the ice
  // stands for its label) and lies in view.
  struct LabelPoint {
    int continent;
    int country;
    float x;
    float y;
  };
  std::vector<LabelPoint> labelPoints;
  // The label pass's labels of one frame, each wrap copy on or near the screen: what it draws
  // and where the separation puts it (`labelPlaces`, one a label). Kept from frame to frame, so
  // the pass allocates nothing once they have grown to the board's size.
  struct PlannedLabel {
    CGFX_CountryRecord* record;
    CCountry* country;
    float scale;
    bool drawn;    // drawn by the pass, not only holding its place among the others
    bool onScreen; // its anchor lies near enough the screen for it to be drawn
    bool noted;    // its country holds troops: its point is noted
    // How much larger than the others the label is wanted (the selection, the attack's source,
    // a pulsing label), and what the pass made of it: the half of the badge as drawn and the
    // layer it was drawn in (0: not drawn; ordinary labels, then the flashed one, then the
    // selection on top).
    float grow = 1.0f;
    float half = 0.0f;
    int layer = 0;
  };
  static constexpr int kOrdinaryLayer = 1, kFlashedLayer = 2, kSelectedLayer = 3;
  std::vector<PlannedLabel> plannedLabels;
  std::vector<CLabelPlace> labelPlaces;

  // The country under a screen point (wrap copies included), leaving the selection alone: the
  // country whose drawn troop badge covers the point, else the country drawn there. A player
  // presses the number; where a badge stands over a border or a neighbour, it is its country's.
  CGFX_CountryRecord* PickRecord(XK::xkV2 point);

private:
  // The selected country when the pointer alone chose it (passing over it while reinforcing, or
  // over a possible source or target of an attack or a move) and has left it since, for the
  // sea, another country, the HUD or the outside of the window: its badge goes back to the
  // ordinary size. Null while the pointer rests on it, for a choice the player made (a source,
  // a target, a move's destination), while the keys or a controller navigate, and in the other
  // steps, where the selection is what the next step acts on.
  CGFX_CountryRecord* SelectionLeftByPointer();
  void LoadHudImages();
  // One frame of the flood (false) or eruption (true) spread while it is pending.
  void UpdateTerritorySpread(bool eruption);
  // The frame step once the opening sweep is over.
  void UpdateAfterSweep();
  // The dice root's matrix for the current camera and attack (PlaceDiceRoot).
  void PlaceDiceRootOnTable();

  std::vector<xkImage*> hudImages;
  xkImage* troopNumberTexture = nullptr;

  // The country whose troop badge, as the last label pass drew it, covers the point (the badge
  // drawn on top where several do), or null.
  CGFX_CountryRecord* BadgeAt(XK::xkV2 point) const;

  // Special zoom helpers: the sequence's camera flight (true when started), a feature dialog for
  // a local human offline (once per zoom), the end (advance: a local player moves on), a chain
  // into the follow-up without the camera returning, the cities' paths, the freeze and capture
  // zooms and the tutorial's zoom.
  bool StartFeatureFlight(int sequence);
  void RaiseFeatureDialog(int dialog);
  void EndSpecialZoom(bool advance);
  void ChainSpecialZoom(int sequence, bool* followByte);
  void RebuildCityPaths(int player);
  void UpdateTerritoryZoom(int sequence, bool startable, bool arrived, float t);
  void UpdateTutorialZoom(bool active, bool arrived);
  bool IsTutorialCountryOnMap();

  int m_featureCounterSteps = 0;
  float m_featureCounterTime = 0.0f;
  bool m_featureCounterSounded = false;
};
