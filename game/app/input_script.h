#pragma once
// The test switch's input script: a small text file that drives the real program so whole-
// program tests can play it. One command a line; blank lines and lines starting with '#' are
// skipped:
//   wait_state N [MS]   wait until the application state is N (at most MS engine ms, default
//                       120000; running out fails the script)
//   wait_turn [MS]      wait until a local human's turn waits for its player and the game
//                       may be saved (same limit)
//   wait_turn_state N [MS]
//                       wait until a local human's turn is in turn state N, clicking nothing
//                       (same limit)
//   wait_camera [MS]    wait until the board's opening sweep is over and its camera rests where
//                       its last flight took it, still for ten frames (same limit)
//   wait_dice rolling|still [MS]
//                       wait until a die rolls on the board / until none does (same limit)
//   wait MS             wait MS engine milliseconds
//   frames N            wait N frames
//   key NAME            press and release a key (over two frames); NAME is return, escape, up,
//                       down, left, right, space, tab, or a key code in decimal
//   keydown NAME / keyup NAME
//   move X Y            the pointer to back-buffer pixel X, Y
//   click [left|right|middle]
//   click_country C N   a left click on the country (continent C, country N, both from 0) where
//                       the board shows it: the pointer moves there, rests a few frames (the
//                       hover selects it), then presses and releases; waits while the board
//                       cannot show it (at most 60000 engine ms, then the script fails)
//   click_country ROLE  the same on the country the current player would pick for a role:
//                       own (its country with the most troops), front (the same among those
//                       that border an enemy), target (the weakest enemy neighbour of the
//                       attack's source, or of the board's selected country before there is
//                       one), move_to (the own country that borders an enemy
//                       and that the move's source reaches, the most troops first), empty (a
//                       country nobody holds), idle (an own country that cannot attack), far
//                       (an enemy country that is not a neighbour of the selected country, or of
//                       the attack's source); outside Classic the roles prefer the
//                       countries of the objective the play aims at (input_script_points.h);
//                       the point is one no HUD entry covers; waits while there is none
//   hover_country C N   the pointer rests on the country as click_country's does (the hover
//                       selects it), without a press: the board's selection made the same in
//                       two runs before a report
//   click_row SCREEN N  the same on the middle of row N (from 1, top to bottom) of the named
//                       menu screen ("hud", "attack_dialog"...); waits until that screen has the
//                       focus and shows the row (same limit)
//   wait_row SCREEN N [MS]
//                       waits until the named screen has the focus and its row N is ready: a
//                       row that takes the focus once the front end enables it (a game the
//                       search found), an info line once it shows a value (a lobby's seat line
//                       once a player sits there); at most MS engine ms, default 120000
//   wait_row_clear SCREEN N [MS]
//                       waits until the named screen has the focus, shows its row N and that row
//                       is not ready as wait_row reads it (a lobby's seat line once its player
//                       has left); same limit
//   wait_row_change SCREEN N [MS]
//                       waits until the named screen has the focus and its row N shows a text (its
//                       label and value) other than the one it showed when the wait began (none
//                       when it did not show then): a clock that ticks on; same limit
//   wait_row_text SCREEN N MS TEXT
//                       waits until the named screen has the focus and its row N shows TEXT (the
//                       rest of the line, spaces and all) in its label or its value, at most MS
//                       engine ms
//   pad N down|up       controller button N of a scripted controller
//   shot FILE.png       writes the frame just drawn
//   frame_times N FILE  waits N frames and writes each one's wall time (microseconds, one a
//                       line) to FILE, for the frame benchmarks
//   seed N              seeds the game's random draws (the dice, the computer players' choices)
//                       with N (a whole number from 1), so that a play can be repeated; a
//                       network game the program hosts after it deals from the draws alone
//   pacing PERCENT      scales every deliberate pause of the game (computer players' thinking,
//                       hand-overs): 100 plays at a player's pace, 0 at full speed
//   play_game N [MS]    plays the local humans' turns as a player would, through clicks on the
//                       board and the HUD, until the application state is N (at most MS engine
//                       ms, default 1800000; running out fails the script): each step clicks
//                       what the turn and the open dialog ask for (xk_InputScript_NextPlay);
//                       a country it needs outside a drawn-in view makes it step the camera
//                       out (a notch of the wheel towards the player: never while the camera
//                       is out, nor for a country in view or a menu row), and a turn that
//                       stays put after its next step has its attacks and moves tried again
//   play_turns N [MS]   the same until N turns of local humans have ended (the current player
//                       was a local human and another player's turn began); same limit
//   play_to_turn_state N [MS]
//                       the same until a local human's turn is in turn state N; same limit
//   play_to_turn_start_state N [MS]
//                       the same until a local human's turn is in turn state N as it begins:
//                       after its start and before its reinforcements (a map feature's zoom at
//                       the turn's start); a turn that gets there later plays on; same limit
//   play_to_file FILE [MS]
//                       the same until FILE exists (another machine's program or the test
//                       wrote it); same limit
//   play_passive on|off from now on play_game and play_turns play the human's set-up and
//                       answer its dialogs as before, but place no reinforcements ("End
//                       reinforcing anyway"), attack and move nothing: a player who lets the
//                       others win; off plays again
//   play_shots PREFIX   while play_game and play_turns play, writes PREFIX_SCREEN_STATE.png
//                       the first time each pair of focused screen and turn state shows
//   frame_time MS       from now on every frame lasts at least MS wall milliseconds (0: as fast
//                       as it draws): the program at a low frame rate, for real input
//   point_country ROLE|C N FILE
//                       finds the country as click_country does (waiting the same way) and
//                       writes "C N X Y" to FILE: its continent and country and the back-buffer
//                       pixel a click would press, for a test that presses it with real input;
//                       "target", "move_to" and "far" look from the country pointed last, and the
//                       role "attacker" of play_game may be named too, and "own_west", the
//                       player's country drawn furthest west; it waits too until the board
//                       camera has stood still for ten frames with no flight pending (the
//                       attack's framing waits a moment after a source chosen with the
//                       pointer), so the pixel stays the country's while the test moves the
//                       pointer there; the pointer follows
//                       the window's real pointer from then on, until a command moves it
//   point_row SCREEN N FILE
//                       finds row N of the screen as click_row does (waiting the same way) and
//                       writes "X Y" to FILE: the back-buffer pixel a click would press; the
//                       pointer follows the window's real pointer from then on
//   wait_file FILE [MS] waits until FILE exists (at most MS engine ms, default 120000)
//   report FILE         writes "state S turn T place P player I labels L camera H V pace M" to
//                       FILE: the application state, the local human's turn state (-1: none
//                       plays), the troops left to place, the current player, the troop labels
//                       the board drew in the last frame, the board camera's height and its
//                       state, the pace of the game's pauses (0.2 in a skipped computer turn)
//                       then a line "label C N X Y O" for each country that holds troops, is
//                       not frozen and lies in view: the back-buffer pixel of its troop
//                       label's middle and the country's owner, a line "selected C N"
//                       naming the board's selected country when there is one, a line
//                       "attack C N C N" with the current attack's countries (from, to) while
//                       there is one, and a line "troops C N T S" for every country: the troops
//                       it holds and the troops its label shows (with a move's preview), then
//                       the board view's "view", "draw", "site" and "die" lines
//                       (xk_InputScript_BoardViewLines): each country's drawn look (the
//                       colour of its land, its feature models, airfield and freeze, its
//                       badge drawn in the last frame and the figure it shows), and the
//                       "land" line: the pixels the map's own land spans, the turn panel's
//                       left edge and foot and the wrap copies drawn in the window
//   watch FILE          from now on, at the end of every frame, writes "frame F pointer X Y camera
//                       X Y Z longest MS" to FILE: the frames stepped since this command, the
//                       back-buffer pixel where the game read the pointer in that frame (-1 -1
//                       before the input runs), the board camera's position (0 0 0 without a
//                       board; a sweep or a pan moves it at one height) and the longest frame
//                       since this command in real milliseconds, so a test that
//                       drives the window with real input can wait until the program has seen
//                       it and the camera has come to rest, and one can see that no frame stalled
//   quit                asks the application to quit (state 14)
// The script steps once per frame on the main thread, between the frame's render and its end.

#include "platform/devices/devices.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct InputScriptCommand {
  enum Kind {
    WaitState, WaitTurn, WaitMs, Frames, FrameTimes, KeyDown, KeyUp, Key, Move, Click, ClickCountry, HoverCountry, ClickRow, Pad, Shot,
    Seed, Pacing, PlayGame, PlayTurns, PlayToTurnState, PlayToFile, PlayPassive, PlayShots, FrameTime, PointCountry, PointRow, WaitFile, WaitRow, Report,
    Watch, WaitTurnState, WaitCamera, WaitDice, WaitRowClear, WaitRowChange, WaitRowText, Quit
  };
  Kind kind = Quit;
  int a = 0;
  int b = 0;
  std::string text;
  std::string file;  // point_country, point_row: where the point goes
  std::string shows; // wait_row_text: the text the row is to show
  int line = 0;
};

// Parses the script; false with `error` naming the line on a bad command.
bool xk_InputScript_Parse(const std::string& text, std::vector<InputScriptCommand>* out, std::string* error);

// What play_game clicks next for a local human: nothing yet (Wait), a country of a role of
// click_country (`target`), or row `row` of the screen `target`.
struct InputScriptPlay {
  enum Kind { Wait, Country, Row };
  Kind kind = Wait;
  std::string target;
  int row = 0;
};

// What play_game sees of the game: `turnState` is the local human's turn state (-1 when no local
// human plays now), `focus` the menu screen that has the focus, `actionSource` whether the board
// holds the human's attack or move source, `attacker` whether it has a country to attack with,
// `attackerOutnumbers` one that outnumbers an enemy neighbour, `mover` one to move from; `attacks` and `moves` count what this turn has done already,
// `troopsToPlace` the reinforcements it still has to place, and `frontSelected`/`emptySelected`/
// `enemySelected`/`airfieldSiteSelected` whether the board's selected country is the one the
// "front"/"empty"/"enemy"/"airfield_site" role picks (the set-up's placements, the airfield, the
// freeze and the capture select a country, then confirm it); `passive` whether play_passive is on.
struct InputScriptTurn {
  int turnState = -1;
  std::string focus;
  bool actionSource = false;
  bool attacker = false;
  bool mover = false;
  bool attackerOutnumbers = false;
  int attacks = 0;
  int moves = 0;
  int troopsToPlace = 0;
  bool frontSelected = false;
  bool emptySelected = false;
  bool enemySelected = false;
  bool airfieldSiteSelected = false;
  bool passive = false;
};

// What the game a player would click next.
InputScriptPlay xk_InputScript_NextPlay(const InputScriptTurn& turn);

// Wraps the program's devices and adds the script's key, mouse and controller events to what
// they report.
class CScriptedDevices final : public XK::IDevices {
public:
  explicit CScriptedDevices(std::unique_ptr<XK::IDevices> inner) : m_inner(std::move(inner)) {}

  void PushKey(XK::DeviceKeyEvent event) { m_keys.push_back(event); }
  void PushMouse(XK::DeviceMouseEvent event) { m_mouse.push_back(event); }
  void SetCursor(int x, int y);
  // The pointer follows the window's real one again (until the next SetCursor).
  void ReleaseCursor() { m_cursorSet = false; }
  // Whether the script holds the pointer at (x, y).
  bool CursorAt(int x, int y) const { return m_cursorSet && m_cursorX == x && m_cursorY == y; }
  void SetPadButton(int button, bool down);
  // Plugs the scripted controller in before the input starts: the input looks for controllers
  // at start-up, so a script that uses the controller must have it there from the first frame.
  void PlugPad() { m_padUsed = true; }

  bool Start() override { return m_inner->Start(); }
  void Stop() override { m_inner->Stop(); }
  void SetWindow(void* window) override { m_inner->SetWindow(window); }
  bool Create(XK::DeviceKind kind, bool exclusive) override { return m_inner->Create(kind, exclusive); }
  void Release(XK::DeviceKind kind) override { m_inner->Release(kind); }
  bool Acquire(XK::DeviceKind kind) override { return m_inner->Acquire(kind); }
  XK::DeviceRead ReadKeyboard(XK::DeviceKeyEvent* out, int max, int* count) override;
  XK::DeviceRead ReadMouse(XK::DeviceMouseEvent* out, int max, int* count) override;
  bool MouseButtonsSwapped() const override { return m_inner->MouseButtonsSwapped(); }
  bool GetCursor(int* x, int* y) const override;
  bool GetClientSize(int* width, int* height) const override { return m_inner->GetClientSize(width, height); }
  void WarpCursor(int x, int y) override { m_inner->WarpCursor(x, y); }
  int KeyForCharacter(int character) const override { return m_inner->KeyForCharacter(character); }
  int EnumerateJoysticks(XK::JoystickInfo* out, int max) override;
  bool IsJoystickAttached(XK::JoystickId id) const override;
  bool OpenJoystick(XK::JoystickId id, XK::JoystickCaps* caps) override;
  void CloseJoystick(XK::JoystickId id) override;
  XK::DeviceRead ReadJoystick(XK::JoystickId id, XK::JoystickState* out) override;
  XK::RumbleResult Rumble(XK::JoystickId id, uint16_t low, uint16_t high) override;

private:
  static constexpr XK::JoystickId kScriptedPad = 0x5C00;
  std::unique_ptr<XK::IDevices> m_inner;
  std::deque<XK::DeviceKeyEvent> m_keys;
  std::deque<XK::DeviceMouseEvent> m_mouse;
  bool m_cursorSet = false;
  int m_cursorX = 0;
  int m_cursorY = 0;
  bool m_padUsed = false;
  uint32_t m_padButtons = 0;
};

// Runs the commands against the program. The callbacks reach the application and the engine.
class CInputScript {
public:
  struct Host {
    std::function<int()> appState;
    // Whether the running game's current player is a local human waiting for its player, in a
    // turn that may be saved.
    std::function<bool()> humanTurn;
    std::function<uint32_t()> milliseconds;
    std::function<void(int)> setAppState;
    std::function<bool(const std::string&)> writeShot;
    // A click through the window's own button events (the windowed pointer reads them).
    std::function<void(int button, bool down)> windowButton;
    // The back-buffer pixel of a country and of a screen's row (input_script_points.h); false
    // while there is none.
    std::function<bool(int continent, int country, int* x, int* y)> countryPoint;
    // The country the current player would pick for a role of click_country; false for none.
    std::function<bool(const std::string& role, int* continent, int* country)> chooseCountry;
    // The same looking from the country (fromContinent, fromCountry) instead of the board's
    // selection.
    std::function<bool(const std::string& role, int fromContinent, int fromCountry, int* continent, int* country)> chooseCountryFrom;
    // The board's selected country; false for none.
    std::function<bool(int* continent, int* country)> selectedCountry;
    std::function<bool(const std::string& screen, int row, int* x, int* y)> rowPoint;
    // point_row: the lines that place row `row` of the focused screen `screen` and its value
    // (input_script_points.h); false while the row does not show.
    std::function<bool(const std::string& screen, int row, std::string* report)> rowReport;
    // Whether row `row` of the focused screen `screen` shows and is ready (wait_row).
    std::function<bool(const std::string& screen, int row)> rowReady;
    std::function<void(float scale)> setPacing;
    // seed: the script has seeded the random draws; a network game this machine hosts deals from
    // them alone from now on (no clock mixed in), so the play repeats its deal.
    std::function<void()> drawsSeeded;
    // play_game: the local human's turn state (-1 when none plays now), the focused menu
    // screen's name, and whether the board holds the human's attack or move source.
    std::function<int()> humanTurnState;
    // The current player's reinforcements still to place.
    std::function<int()> troopsToPlace;
    // play_turns: the current player's index in the game (-1 without a game).
    std::function<int()> currentPlayer;
    std::function<std::string()> focusScreen;
    // report: the troop labels the board drew in the last frame.
    std::function<int()> labelsDrawn;
    // report: the "label C N X Y O" lines of the countries' troop label points and owners.
    std::function<std::string()> labelPoints;
    // report: the board view's "view", "draw", "site" and "die" lines (input_script_points.h).
    std::function<std::string()> boardViewLines;
    // report: the current attack's "attack C N C N" line and the "troops C N T S" lines of every
    // country.
    std::function<std::string()> troopLines;
    // report and watch: the board camera's position (its height is y) and state (0 0 0 and -1
    // without a board).
    std::function<std::array<float, 3>()> cameraPosition;
    std::function<int()> cameraState;
    // wait_camera: whether the opening sweep is over and the camera rests at the end of its flight.
    std::function<bool()> cameraSettled;
    // Whether the camera has a flight still to begin (the attack's framing waits a moment after
    // a source chosen with the pointer): a camera that waits so is not at rest.
    std::function<bool()> cameraFlightPending;
    // wait_dice: whether a die rolls on the board.
    std::function<bool()> diceRolling;
    // report: the pace of the game's deliberate pauses (0.2 while a computer's turn is skipped).
    std::function<float()> pace;
    std::function<bool()> actionSource;
    // play_game: whether the camera is drawn in (below the height it stands at zoomed out).
    std::function<bool()> zoomedIn;
    // watch: the back-buffer pixel where the game read the pointer this frame; false before
    // the input runs.
    std::function<bool(int* x, int* y)> pointer;
  };

  CInputScript(std::vector<InputScriptCommand> commands, CScriptedDevices* devices, Host host);
  // One frame's step; false once the script has failed (the reason in Failure()).
  bool Step();
  bool IsFinished() const { return m_next >= m_commands.size(); }
  const std::string& Failure() const { return m_failure; }

private:
  bool Begin(const InputScriptCommand& command);
  // frame_times: true once the frames are measured and written.
  bool StepFrameTimes(const InputScriptCommand& command);
  void Press(int button);
  // A click on a named target: finds its point (false while there is none), moves the pointer
  // there and counts the hover frames down; true once the press is due.
  bool StepTargetedClick(const InputScriptCommand& command, bool* failed);
  // The point of a targeted click's country (which it keeps) or row now; false while there is none.
  bool FindTarget(const InputScriptCommand& command, int* x, int* y);
  // The commands' part of a frame's step.
  bool StepCommands();
  // The frame of a command that waits for a state: true once `done`; false while it waits, and
  // at its limit (the command's `b`) the script fails saying `what` was not seen.
  bool StepBoundedWait(const InputScriptCommand& command, bool done, const std::string& what);
  // point_country's frame: true once the point is written (or the wait failed).
  // report: the line "selected C N" of the board's selected country ("" without one).
  std::string SelectedLine() const;
  bool StepPointCountry(const InputScriptCommand& command);
  // frame_time: holds the frame until its least time has passed.
  void HoldFrame();
  // watch: writes the frame's line; false when it cannot be written.
  bool WriteWatch();
  // The board camera's position (0 0 0 without one).
  std::array<float, 3> CameraPosition() const;
  // Counts the frames the camera has stood where it stands.
  void WatchCamera();
  // play_game's, play_turns' and play_to_turn_state's frame: true once the application state
  // is reached, the turns have ended or the human's turn is in the turn state.
  bool StepPlayGame(const InputScriptCommand& command);
  // Counts the local humans' turns that ended since the last frame.
  void CountEndedTurns();
  // play_shots: the frame just drawn, once for each new pair of focus and turn state.
  void ShootPhase(const std::string& focus, int turn);
  // play_game: whether the click it gave up on aims at a country while the camera is drawn in,
  // so that stepping the camera out may make it clickable.
  bool PlayTargetWantsZoomOut() const;

  std::vector<InputScriptCommand> m_commands;
  CScriptedDevices* m_devices;
  Host m_host;
  size_t m_next = 0;
  bool m_waiting = false;
  uint32_t m_waitStart = 0;
  int m_framesLeft = 0;
  int m_pendingRelease = -1;   // key code released on the next frame
  int m_pendingClick = -1;     // mouse button released on the next frame
  // frame_times: the end of the last frame stepped and the times measured so far.
  std::chrono::steady_clock::time_point m_lastFrame;
  std::vector<int64_t> m_frameTimes;
  uint32_t m_clickStart = 0;   // when the targeted click under way began to look for its target
  bool m_targetFound = false;  // a targeted click has placed the pointer
  int m_targetX = 0;           // where it placed it
  int m_targetY = 0;
  int m_targetContinent = 0;   // the country it aims at
  int m_targetCountry = 0;
  bool m_targetChosen = false; // a country was chosen for the role (it may not be shown)
  int m_detourFrames = 0;      // frames the pointer rests on another country before its target
  // play_game: the click under way (its target), the frames to let the game answer
  // the last one, and the attacks and moves of the human's turn so far.
  bool m_playClicking = false;
  InputScriptCommand m_playClick;
  int m_playRest = 0;
  int m_playAttacks = 0;
  int m_playMoves = 0;
  int m_playNextFrom = -1;     // the turn state a "next" was clicked in, until the next choice
  std::string m_playLastStep;
  bool m_playPassive = false;  // play_passive: the play attacks and moves nothing
  // play_turns: the local human who plays now (-1 for none) and the turns ended so far.
  int m_playHuman = -1;
  int m_playTurnsEnded = 0;
  // play_to_turn_start_state: a local human's turn is beginning (seen from its start or from
  // another player's turn, and not yet reinforcing).
  bool m_playTurnBegins = false;
  // play_shots: the file prefix ("" for none) and the pairs already shot.
  std::string m_shotPrefix;
  std::vector<std::string> m_shotPhases;
  // frame_time: the least wall time of a frame and when the last one ended.
  int m_frameLeastMs = 0;
  std::chrono::steady_clock::time_point m_frameEnd;
  // wait_row_change: the label and value lines the row showed when the wait began.
  std::vector<std::string> m_rowTexts;
  // point_country: the country pointed last (-1: none yet).
  int m_pointedContinent = -1;
  int m_pointedCountry = -1;
  // point_country and watch: the camera's position this frame and the frames it has stood there.
  std::array<float, 3> m_camera{};
  int m_cameraStillFrames = 0;
  // watch: the file ("" for none) and the frames stepped since it began.
  std::string m_watchFile;
  long m_watchFrames = 0;
  long m_longestFrameMs = 0;  // watch: the longest frame since the command, in milliseconds
  std::string m_failure;
};
