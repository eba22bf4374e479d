/*
 * Drives the program from a text script: the text is parsed into commands, and a step run once a
 * frame turns them into key, mouse and controller input. Key and mouse events are queued behind
 * the real devices' own and drained through the ordinary device reads, so the game takes them as
 * it takes a player's. One command is current at a time: it begins once, is polled until it is
 * done or past its limit, and the first failure is kept and stops the script. The play commands
 * add a chooser that looks at the turn and the focused screen and picks the next click.
 */
#include "game/app/input_script.h"

#include "game/rules/turn_state.h"

#include "engine/foundation/random/random.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// Generous: a sanitizer build on a loaded machine compiles its shaders slowly; a stuck program
// still fails the script.
constexpr int kDefaultStateWaitMs = 120000;
// How long a targeted click waits for its country or row to show.
constexpr uint32_t kTargetWaitMs = 60000;
// point_country: the frames the board camera stands still before a country's pixel is told.
constexpr int kCameraStillFrames = 10;
// play_game: the whole game's default limit, how long one of its clicks waits for its target
// before the next step is chosen again, the frames the game gets to answer a click, and the
// attacks and moves a turn makes at most: the attacks (and the tries of them) while a country
// outnumbers an enemy neighbour, and while none does (a stack of three attacks a stronger one,
// so a stand-off ends).
constexpr int kDefaultPlayMs = 1800000;
constexpr uint32_t kPlayTargetWaitMs = 5000;
// Counted after the release, which takes a frame of its own: a press in frame 10 is released in
// 11, frames 12 to 14 rest, and the next play is chosen in 15.
constexpr int kPlayRestFrames = 3;
// Both attack limits are held against the one counter m_playAttacks, so they do not add up:
// without the odds a turn stops attacking at 8, while a turn that has them may go on to 40 in all.
constexpr int kPlayAttacksWithOddsPerTurn = 40;
constexpr int kPlayAttacksPerTurn = 8;
constexpr int kPlayMovesPerTurn = 1;
// A notch of the mouse wheel towards the player: the board's camera steps out (the minus key
// toggles the zoom instead, and would draw a camera that is out in).
constexpr int kWheelNotchOut = -120;

// These are the states in which xk_InputScript_NextPlay picks a move's source and destination. The
// two lists must agree, because StepPlayGame uses this one to notice a "next" that left the turn
// where it was.
bool BoardTurnIsMove(int turn)
{
  return turn == TURNSTATE_MOVE || turn == TURNSTATE_REWARD_STARTING_MOVE || turn == TURNSTATE_REWARD_ADDITIONAL_MOVE;
}

// Frames the pointer rests on a target before the press: the board's hover and the menus'
// mouse-over select what lies under it first, as they do for a player's hand. A country whose
// point moves further than the slack (pixels) while the pointer rests is followed.
constexpr int kHoverFrames = 3;
// The slack is compared with a strict "greater than": a shift of 2 pixels is left alone, one of 3
// moves the pointer and starts the rest again.
constexpr int kTargetSlack = 2;

struct KeyName {
  const char* name;
  int code;
};
// ParseKey tries these names before it reads the word as a number, so a key without a name here is
// written in the script by its code.
constexpr KeyName kKeyNames[] = {{"return", 28}, {"escape", 1}, {"up", 200},  {"down", 208},
                                 {"left", 203},  {"right", 205}, {"space", 57}, {"tab", 15}};
// The roles click_country may name instead of a country (input_script_points.h chooses them).
constexpr const char* kCountryRoles[] = {"own", "front", "target", "move_to", "empty", "idle", "far"};
// point_country may also name play_game's attack source and the player's westmost country.
constexpr const char* kPointRoles[] = {"own", "front", "target", "move_to", "empty", "idle", "far", "attacker", "own_west"};

// Writes `text` to `path` whole: a reader waiting for the file never sees half of it.
bool WriteWhole(const std::string& path, const std::string& text)
{
  const std::string partial = path + ".part";
  {
    // The stream has a block of its own so that it is closed before the rename. A failed write or
    // flush returns earlier, and `path` itself is then not touched.
    std::ofstream out(partial, std::ios::trunc);
    if (!(out << text) || !out.flush())
      return false;
  }
  return std::rename(partial.c_str(), path.c_str()) == 0;
}

// Takes the whole word as a decimal number: "-5" passes, "12ms" stops at the m and fails. On
// failure *out is left as it was.
bool ParseInt(const std::string& text, int* out)
{
  if (text.empty())
    return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The range keeps the value inside an int and also catches overflow, since strtol then returns
  // the largest or smallest long, which lies outside it.
  if (*end != '\0' || value < -1000000000L || value > 1000000000L)
    return false;
  *out = int(value);
  return true;
}

// The label and value lines of a row's report (xk_InputScript_RowReport): what the row shows.
std::vector<std::string> RowTexts(const std::string& report)
{
  std::istringstream lines(report);
  std::vector<std::string> texts;
  // The lines are kept with their prefix, so a label and a value with the same words still differ
  // when wait_row_change compares two lists.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("value ", 0) == 0 || line.rfind("label ", 0) == 0)
      texts.push_back(line);
  return texts;
}

// Whether a row's report has `text` in its label or its value.
bool RowShows(const std::string& report, const std::string& text)
{
  const std::vector<std::string> texts = RowTexts(report);
  // "value " and "label " are both six characters long, so the search starts at 6 and a wanted
  // text such as "label" cannot match the prefix itself.
  return std::any_of(texts.begin(), texts.end(), [&](const std::string& line) { return line.find(text, 6) != std::string::npos; });
}

// The line after its first `words` words, without the spaces round it.
std::string RestOfLine(const std::string& line, int words)
{
  // Words are skipped by the stream and the remainder is taken raw, so spaces inside it survive:
  // "wait_row_text menu 2 5000 New game" with 4 words skipped gives "New game". A carriage return
  // at the end is trimmed with the spaces.
  std::istringstream in(line);
  for (std::string word; words > 0 && in >> word;)
    --words;
  std::string rest;
  std::getline(in, rest);
  const size_t first = rest.find_first_not_of(" \t");
  const size_t last = rest.find_last_not_of(" \t\r");
  return first == std::string::npos ? std::string() : rest.substr(first, last - first + 1);
}

bool ParseKey(const std::string& text, int* out)
{
  for (const KeyName& key : kKeyNames)
    if (text == key.name) {
      *out = key.code;
      return true;
    }
  // Codes run from 1 to 255 because Begin narrows them to a byte when it queues the key event.
  return ParseInt(text, out) && *out > 0 && *out < 256;
}

} // namespace

// The result is all or nothing: the first unreadable line empties the list, fills *error and
// returns false. A text of blank and comment lines gives an empty list and true. *error is written
// only on failure, so it says nothing after a success.
bool xk_InputScript_Parse(const std::string& text, std::vector<InputScriptCommand>* out, std::string* error)
{
  out->clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so the numbers in error messages match
    // the lines of the script as written.
    ++number;
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
      w.push_back(word);
    // Only a first word that starts with # makes a comment. After a command, a # counts as one
    // more word and usually makes the line unreadable.
    if (w.empty() || w[0][0] == '#')
      continue;
    InputScriptCommand c;
    c.line = number;
    bool ok = true;
    const std::string& verb = w[0];
    // The word count is part of each condition, so a known verb with too few or too many words
    // falls through to the last branch and is refused. In the waits with a limit, b holds it in
    // milliseconds: the default is set first and a given number replaces it.
    if (verb == "wait_state" && (w.size() == 2 || w.size() == 3)) {
      c.kind = InputScriptCommand::WaitState;
      c.b = kDefaultStateWaitMs;
      ok = ParseInt(w[1], &c.a) && (w.size() == 2 || ParseInt(w[2], &c.b));
    } else if (verb == "wait_turn" && w.size() <= 2) {
      c.kind = InputScriptCommand::WaitTurn;
      c.b = kDefaultStateWaitMs;
      ok = w.size() == 1 || ParseInt(w[1], &c.b);
    } else if (verb == "wait_turn_state" && (w.size() == 2 || w.size() == 3)) {
      c.kind = InputScriptCommand::WaitTurnState;
      c.b = kDefaultStateWaitMs;
      ok = ParseInt(w[1], &c.a) && c.a >= 0 && (w.size() == 2 || ParseInt(w[2], &c.b));
    } else if (verb == "wait_camera" && w.size() <= 2) {
      c.kind = InputScriptCommand::WaitCamera;
      c.b = kDefaultStateWaitMs;
      ok = w.size() == 1 || ParseInt(w[1], &c.b);
    } else if (verb == "wait_dice" && (w.size() == 2 || w.size() == 3) && (w[1] == "rolling" || w[1] == "still")) {
      c.kind = InputScriptCommand::WaitDice;
      c.a = w[1] == "rolling" ? 1 : 0;
      c.b = kDefaultStateWaitMs;
      ok = w.size() == 2 || ParseInt(w[2], &c.b);
    } else if (verb == "wait" && w.size() == 2) {
      c.kind = InputScriptCommand::WaitMs;
      ok = ParseInt(w[1], &c.a) && c.a >= 0;
    } else if (verb == "frames" && w.size() == 2) {
      c.kind = InputScriptCommand::Frames;
      ok = ParseInt(w[1], &c.a) && c.a >= 0;
    } else if ((verb == "key" || verb == "keydown" || verb == "keyup") && w.size() == 2) {
      c.kind = verb == "key" ? InputScriptCommand::Key : verb == "keydown" ? InputScriptCommand::KeyDown : InputScriptCommand::KeyUp;
      ok = ParseKey(w[1], &c.a);
    } else if (verb == "move" && w.size() == 3) {
      c.kind = InputScriptCommand::Move;
      ok = ParseInt(w[1], &c.a) && ParseInt(w[2], &c.b);
    } else if (verb == "click" && w.size() <= 2) {
      c.kind = InputScriptCommand::Click;
      const std::string button = w.size() == 2 ? w[1] : "left";
      // The -1 marks an unknown button name and makes the line fail, so Press gets 0, 1 or 2 from
      // this command.
      c.a = button == "left" ? 0 : button == "right" ? 1 : button == "middle" ? 2 : -1;
      ok = c.a >= 0;
    } else if (verb == "click_country" && w.size() == 2) {
      c.kind = InputScriptCommand::ClickCountry;
      // A text that is not empty is what later marks the country as a role. The form with two
      // numbers leaves it empty, and FindTarget then takes a and b as continent and country.
      c.text = w[1];
      ok = std::find(std::begin(kCountryRoles), std::end(kCountryRoles), c.text) != std::end(kCountryRoles);
    } else if (verb == "click_country" && w.size() == 3) {
      c.kind = InputScriptCommand::ClickCountry;
      ok = ParseInt(w[1], &c.a) && ParseInt(w[2], &c.b) && c.a >= 0 && c.b >= 0;
    } else if (verb == "hover_country" && w.size() == 3) {
      c.kind = InputScriptCommand::HoverCountry;
      ok = ParseInt(w[1], &c.a) && ParseInt(w[2], &c.b) && c.a >= 0 && c.b >= 0;
    } else if (verb == "click_row" && w.size() == 3) {
      c.kind = InputScriptCommand::ClickRow;
      c.text = w[1];
      ok = ParseInt(w[2], &c.a) && c.a >= 1;
    } else if (verb == "pad" && w.size() == 3) {
      c.kind = InputScriptCommand::Pad;
      // The button must lie in 0 to 31 because SetPadButton shifts a bit by it into a 32-bit mask.
      ok = ParseInt(w[1], &c.a) && c.a >= 0 && c.a < 32 && (w[2] == "down" || w[2] == "up");
      c.b = w.size() == 3 && w[2] == "down";
    } else if (verb == "frame_times" && w.size() == 3) {
      c.kind = InputScriptCommand::FrameTimes;
      c.text = w[2];
      ok = ParseInt(w[1], &c.a) && c.a > 0;
    } else if (verb == "shot" && w.size() == 2) {
      c.kind = InputScriptCommand::Shot;
      c.text = w[1];
    } else if (verb == "seed" && w.size() == 2) {
      c.kind = InputScriptCommand::Seed;
      ok = ParseInt(w[1], &c.a) && c.a > 0;
    } else if (verb == "pacing" && w.size() == 2) {
      c.kind = InputScriptCommand::Pacing;
      ok = ParseInt(w[1], &c.a) && c.a >= 0 && c.a <= 1000;
    } else if ((verb == "play_game" || verb == "play_turns" || verb == "play_to_turn_state" || verb == "play_to_turn_start_state") &&
               (w.size() == 2 || w.size() == 3)) {
      // Two verbs share PlayToTurnState: the text "start" makes StepPlayGame accept the turn state
      // only while a local human's turn is beginning.
      c.kind = verb == "play_game"    ? InputScriptCommand::PlayGame
               : verb == "play_turns" ? InputScriptCommand::PlayTurns
                                      : InputScriptCommand::PlayToTurnState;
      c.text = verb == "play_to_turn_start_state" ? "start" : "";
      c.b = kDefaultPlayMs;
      // What a may be depends on the goal: a number of turns must be above 0, and a turn state
      // must not be negative because -1 stands for no human turn. The state given to play_game is
      // not limited here.
      ok = ParseInt(w[1], &c.a) && (w.size() == 2 || ParseInt(w[2], &c.b)) &&
           (c.kind == InputScriptCommand::PlayTurns ? c.a > 0 : c.kind == InputScriptCommand::PlayGame || c.a >= 0);
    } else if (verb == "play_to_file" && (w.size() == 2 || w.size() == 3)) {
      c.kind = InputScriptCommand::PlayToFile;
      c.text = w[1];
      c.b = kDefaultPlayMs;
      ok = w.size() == 2 || ParseInt(w[2], &c.b);
    } else if (verb == "play_passive" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
      c.kind = InputScriptCommand::PlayPassive;
      c.a = w[1] == "on" ? 1 : 0;
    } else if (verb == "play_shots" && w.size() == 2) {
      c.kind = InputScriptCommand::PlayShots;
      c.text = w[1];
    } else if (verb == "frame_time" && w.size() == 2) {
      c.kind = InputScriptCommand::FrameTime;
      ok = ParseInt(w[1], &c.a) && c.a >= 0 && c.a <= 10000;
    } else if (verb == "point_country" && w.size() == 3) {
      c.kind = InputScriptCommand::PointCountry;
      c.text = w[1];
      c.file = w[2];
      ok = std::find(std::begin(kPointRoles), std::end(kPointRoles), c.text) != std::end(kPointRoles);
    } else if (verb == "point_country" && w.size() == 4) {
      c.kind = InputScriptCommand::PointCountry;
      c.file = w[3];
      ok = ParseInt(w[1], &c.a) && ParseInt(w[2], &c.b) && c.a >= 0 && c.b >= 0;
    } else if (verb == "point_row" && w.size() == 4) {
      c.kind = InputScriptCommand::PointRow;
      c.text = w[1];
      c.file = w[3];
      ok = ParseInt(w[2], &c.a) && c.a >= 1;
    } else if (verb == "wait_file" && (w.size() == 2 || w.size() == 3)) {
      c.kind = InputScriptCommand::WaitFile;
      c.text = w[1];
      c.b = kDefaultStateWaitMs;
      ok = w.size() == 2 || ParseInt(w[2], &c.b);
    } else if (verb == "wait_row" && (w.size() == 3 || w.size() == 4)) {
      c.kind = InputScriptCommand::WaitRow;
      c.text = w[1];
      c.b = kDefaultStateWaitMs;
      ok = ParseInt(w[2], &c.a) && c.a >= 1 && (w.size() == 3 || ParseInt(w[3], &c.b));
    } else if ((verb == "wait_row_clear" || verb == "wait_row_change") && (w.size() == 3 || w.size() == 4)) {
      c.kind = verb == "wait_row_clear" ? InputScriptCommand::WaitRowClear : InputScriptCommand::WaitRowChange;
      c.text = w[1];
      c.b = kDefaultStateWaitMs;
      ok = ParseInt(w[2], &c.a) && c.a >= 1 && (w.size() == 3 || ParseInt(w[3], &c.b));
    } else if (verb == "wait_row_text" && w.size() >= 5) {
      c.kind = InputScriptCommand::WaitRowText;
      c.text = w[1];
      // Four words are skipped: the verb, the screen, the row and the limit. The limit is required
      // here, unlike in the other row waits, because the rest of the line is the wanted text and
      // may itself begin with a number.
      c.shows = RestOfLine(line, 4);
      ok = ParseInt(w[2], &c.a) && c.a >= 1 && ParseInt(w[3], &c.b);
    } else if (verb == "report" && w.size() == 2) {
      c.kind = InputScriptCommand::Report;
      c.text = w[1];
    } else if (verb == "watch" && w.size() == 2) {
      c.kind = InputScriptCommand::Watch;
      c.text = w[1];
    } else if (verb == "quit" && w.size() == 1) {
      c.kind = InputScriptCommand::Quit;
    } else {
      ok = false;
    }
    if (!ok) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      out->clear();
      return false;
    }
    out->push_back(std::move(c));
  }
  return true;
}

// Queues a relative move as well as setting the position, so readers of motion and readers of the
// cursor agree. The first move is measured from the real cursor, later ones from the last scripted
// place: from (100, 100) to (130, 90) gives dx 30 and dy -10.
void CScriptedDevices::SetCursor(int x, int y)
{
  int atX = m_cursorX;
  int atY = m_cursorY;
  if (!m_cursorSet)
    m_inner->GetCursor(&atX, &atY);
  XK::DeviceMouseEvent move;
  move.dx = x - atX;
  move.dy = y - atY;
  m_mouse.push_back(move);
  m_cursorSet = true;
  m_cursorX = x;
  m_cursorY = y;
}

void CScriptedDevices::SetPadButton(int button, bool down)
{
  // The first pad command, even an "up", makes the scripted controller appear: before it,
  // EnumerateJoysticks does not list the pad, and opening or reading it fails.
  m_padUsed = true;
  if (down)
    m_padButtons |= 1u << button;
  else
    m_padButtons &= ~(1u << button);
}

// Real events come first and scripted ones fill the room left up to max. What does not fit stays
// queued in order for the next read, so a press is still handed out before its release.
XK::DeviceRead CScriptedDevices::ReadKeyboard(XK::DeviceKeyEvent* out, int max, int* count)
{
  XK::DeviceRead read = m_inner->ReadKeyboard(out, max, count);
  // A failed real read becomes an empty one and the result is Ok, so a script runs on a machine
  // without a working keyboard. The count is cleared because the loop below appends at it.
  if (read != XK::DeviceRead::Ok)
    *count = 0;
  while (*count < max && !m_keys.empty()) {
    out[(*count)++] = m_keys.front();
    m_keys.pop_front();
  }
  return XK::DeviceRead::Ok;
}

// Merged as the keyboard is. Moves, buttons and the wheel share one queue, so a move queued before
// a press also reaches the game before it.
XK::DeviceRead CScriptedDevices::ReadMouse(XK::DeviceMouseEvent* out, int max, int* count)
{
  XK::DeviceRead read = m_inner->ReadMouse(out, max, count);
  if (read != XK::DeviceRead::Ok)
    *count = 0;
  while (*count < max && !m_mouse.empty()) {
    out[(*count)++] = m_mouse.front();
    m_mouse.pop_front();
  }
  return XK::DeviceRead::Ok;
}

bool CScriptedDevices::GetCursor(int* x, int* y) const
{
  // After a scripted move the stored place is the answer, and the real pointer no longer disturbs
  // a hover.
  if (!m_cursorSet)
    return m_inner->GetCursor(x, y);
  *x = m_cursorX;
  *y = m_cursorY;
  return true;
}

int CScriptedDevices::EnumerateJoysticks(XK::JoystickInfo* out, int max)
{
  int count = m_inner->EnumerateJoysticks(out, max);
  // The scripted pad is added after the real controllers, so their places in the list do not
  // shift. With the list already full it is left out, as out[count] would lie past the end.
  if (m_padUsed && count < max) {
    XK::JoystickInfo& pad = out[count++];
    pad = XK::JoystickInfo{};
    pad.id = kScriptedPad;
    std::snprintf(pad.name, sizeof pad.name, "Scripted controller");
  }
  return count;
}

bool CScriptedDevices::IsJoystickAttached(XK::JoystickId id) const
{
  return id == kScriptedPad ? m_padUsed : m_inner->IsJoystickAttached(id);
}

bool CScriptedDevices::OpenJoystick(XK::JoystickId id, XK::JoystickCaps* caps)
{
  if (id != kScriptedPad)
    return m_inner->OpenJoystick(id, caps);
  *caps = XK::JoystickCaps{};
  caps->axisMask = 0x3;
  // Agrees with the 32 bits of m_padButtons and the 32 entries ReadJoystick fills.
  caps->buttons = 32;
  return m_padUsed;
}

void CScriptedDevices::CloseJoystick(XK::JoystickId id)
{
  if (id != kScriptedPad)
    m_inner->CloseJoystick(id);
}

XK::DeviceRead CScriptedDevices::ReadJoystick(XK::JoystickId id, XK::JoystickState* out)
{
  if (id != kScriptedPad)
    return m_inner->ReadJoystick(id, out);
  *out = XK::JoystickState{};
  // Each bit of the mask becomes one button byte, 0x80 when held: a mask of 0x5 reports buttons 0
  // and 2. The rest of the state keeps its initial values, so the script moves no axis.
  for (int b = 0; b < 32; ++b)
    out->buttons[b] = (m_padButtons >> b) & 1 ? 0x80 : 0;
  return m_padUsed ? XK::DeviceRead::Ok : XK::DeviceRead::Failed;
}

XK::RumbleResult CScriptedDevices::Rumble(XK::JoystickId id, uint16_t low, uint16_t high)
{
  // There is no motor behind the scripted pad, so a rumble is reported as sent and nothing is
  // passed on to the real devices.
  return id == kScriptedPad ? XK::RumbleResult::Sent : m_inner->Rumble(id, low, high);
}

CInputScript::CInputScript(std::vector<InputScriptCommand> commands, CScriptedDevices* devices, Host host)
    : m_commands(std::move(commands)), m_devices(devices), m_host(std::move(host))
{
}

// The order matters: the camera is sampled first so the commands see this frame's still count, the
// watch line is written after them, and the hold comes last so that it delays the frame without
// counting as its work. HoldFrame runs on failure too. False means the script has failed.
bool CInputScript::Step()
{
  WatchCamera();
  const bool ok = StepCommands() && WriteWatch();
  HoldFrame();
  return ok;
}

std::array<float, 3> CInputScript::CameraPosition() const
{
  // Without the host's callback the position is zero in each frame, so by position alone the
  // camera counts as standing still.
  return m_host.cameraPosition ? m_host.cameraPosition() : std::array<float, 3>{};
}

void CInputScript::WatchCamera()
{
  const std::array<float, 3> camera = CameraPosition();
  const bool pending = m_host.cameraFlightPending && m_host.cameraFlightPending();
  // One frame of movement or a pending flight sets the count back to 0. The comparison is exact,
  // so even a slow drift keeps the camera from counting as still.
  m_cameraStillFrames = camera == m_camera && !pending ? m_cameraStillFrames + 1 : 0;
  m_camera = camera;
}

bool CInputScript::WriteWatch()
{
  // No watch command has run yet: nothing is written and the step goes on.
  if (m_watchFile.empty())
    return true;
  int x = -1, y = -1;
  if (m_host.pointer && !m_host.pointer(&x, &y))
    x = y = -1;
  // This frame's length so far: from the end of the last one (after any pacing hold) to now.
  if (m_frameEnd != std::chrono::steady_clock::time_point{}) {
    // The first frame has no earlier end to measure from, so it is left out of the longest length.
    const auto length = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_frameEnd);
    m_longestFrameMs = std::max<long>(m_longestFrameMs, long(length.count()));
  }
  // The file holds this one line and is written anew each frame. The rising frame number lets a
  // reader tell a new line from one it has seen, and -1 -1 stands for a pointer that cannot be
  // told.
  const std::string line = "frame " + std::to_string(m_watchFrames++) + " pointer " + std::to_string(x) + " " + std::to_string(y) +
                           " camera " + std::to_string(m_camera[0]) + " " + std::to_string(m_camera[1]) + " " + std::to_string(m_camera[2]) +
                           " longest " + std::to_string(m_longestFrameMs) + "\n";
  if (WriteWhole(m_watchFile, line))
    return true;
  m_failure = "cannot write " + m_watchFile;
  return false;
}

// Stretches a frame to the least length set by frame_time, measured from the end of the last one:
// with 50 ms asked and 20 used, it sleeps about 30. At 0 it does not sleep. The end is taken after
// the sleep, so WriteWatch does not count the hold.
void CInputScript::HoldFrame()
{
  const auto now = std::chrono::steady_clock::now();
  if (m_frameLeastMs > 0 && now < m_frameEnd + std::chrono::milliseconds(m_frameLeastMs))
    std::this_thread::sleep_until(m_frameEnd + std::chrono::milliseconds(m_frameLeastMs));
  m_frameEnd = std::chrono::steady_clock::now();
}

bool CInputScript::StepCommands()
{
  // A failure is final: once a message is stored, each later step returns false without queueing
  // more input.
  if (!m_failure.empty())
    return false;
  // A key pressed by the last step is released now, and this step does nothing else. Press and
  // release thus fall in different frames, and the game can see the key held.
  if (m_pendingRelease >= 0) {
    m_devices->PushKey({XK::DeviceKeyKind::Release, uint8_t(m_pendingRelease), 0});
    m_pendingRelease = -1;
    return true;
  }
  // A mouse button is released likewise one step after Press, and -1 means none is held. This
  // comes before the commands, so the play commands do not choose a new click while a button is
  // down.
  if (m_pendingClick >= 0) {
    XK::DeviceMouseEvent up;
    up.kind = XK::DeviceMouseKind::Button;
    up.button = m_pendingClick;
    m_devices->PushMouse(up);
    if (m_host.windowButton)
      m_host.windowButton(m_pendingClick, false);
    m_pendingClick = -1;
    return true;
  }
  // Commands that take no time run in one frame; the first that waits ends the step.
  while (m_next < m_commands.size()) {
    const InputScriptCommand& command = m_commands[m_next];
    // This runs when a command becomes current, not on the later frames it waits: it sets the
    // start for the time limits and calls Begin once. Calling Begin again would press keys twice
    // and restart the searches.
    if (!m_waiting) {
      m_waitStart = m_host.milliseconds();
      m_framesLeft = command.a;
      if (!Begin(command))
        return false;
    }
    bool done = true;
    switch (command.kind) {
    case InputScriptCommand::WaitState:
      // The goal is tested before the limit, so a state reached in the very frame the time runs
      // out still counts.
      done = m_host.appState() == command.a;
      if (!done && m_host.milliseconds() - m_waitStart > uint32_t(command.b)) {
        m_failure = "line " + std::to_string(command.line) + ": state " + std::to_string(command.a) +
                    " not reached in " + std::to_string(command.b) + " ms (state " + std::to_string(m_host.appState()) + ")";
        return false;
      }
      break;
    case InputScriptCommand::WaitTurn:
      done = m_host.humanTurn && m_host.humanTurn();
      if (!done && m_host.milliseconds() - m_waitStart > uint32_t(command.b)) {
        m_failure = "line " + std::to_string(command.line) + ": no human turn in " + std::to_string(command.b) + " ms";
        return false;
      }
      break;
    case InputScriptCommand::WaitMs:
      done = m_host.milliseconds() - m_waitStart >= uint32_t(command.a);
      break;
    case InputScriptCommand::WaitTurnState:
      done = StepBoundedWait(command, m_host.humanTurnState && m_host.humanTurnState() == command.a,
                             "no human turn in turn state " + std::to_string(command.a));
      break;
    case InputScriptCommand::WaitCamera:
      // Both tests are needed: ten frames without movement or a pending flight, and the host's own
      // word that the camera has settled. If the host offers no such answer, the wait ends by its
      // limit.
      done = StepBoundedWait(command, m_cameraStillFrames >= kCameraStillFrames && m_host.cameraSettled && m_host.cameraSettled(),
                             "the board camera not at rest");
      break;
    case InputScriptCommand::WaitDice:
      done = StepBoundedWait(command, m_host.diceRolling && m_host.diceRolling() == (command.a == 1),
                             command.a == 1 ? "no die rolling" : "the dice still rolling");
      break;
    case InputScriptCommand::WaitRowClear: {
      int x = 0, y = 0;
      const bool shown = m_host.rowPoint && m_host.rowPoint(command.text, command.a, &x, &y);
      // A row counts as clear when it is shown but not ready. The point is asked for only to learn
      // that it is shown, so a row that is not there does not pass.
      done = StepBoundedWait(command, shown && m_host.rowReady && !m_host.rowReady(command.text, command.a),
                             "row " + std::to_string(command.a) + " of \"" + command.text + "\" not clear");
      break;
    }
    case InputScriptCommand::WaitRowChange: {
      std::string report;
      const bool shown = m_host.rowReport && m_host.rowReport(command.text, command.a, &report);
      // Compared with the texts Begin stored. If the row was not shown then, that list is empty,
      // and the first label or value to appear counts as the change.
      done = StepBoundedWait(command, shown && RowTexts(report) != m_rowTexts,
                             "row " + std::to_string(command.a) + " of \"" + command.text + "\" unchanged");
      break;
    }
    case InputScriptCommand::WaitRowText: {
      std::string report;
      const bool shown = m_host.rowReport && m_host.rowReport(command.text, command.a, &report);
      done = StepBoundedWait(command, shown && RowShows(report, command.shows),
                             "row " + std::to_string(command.a) + " of \"" + command.text + "\" not showing \"" + command.shows + "\"");
      break;
    }
    case InputScriptCommand::Frames:
      // The count is tested before it goes down: "frames 3" waits in three steps and is done in
      // the fourth, and "frames 0" is done at once.
      done = m_framesLeft-- <= 0;
      break;
    case InputScriptCommand::FrameTimes:
      done = StepFrameTimes(command);
      if (!m_failure.empty())
        return false;
      break;
    case InputScriptCommand::PlayGame:
    case InputScriptCommand::PlayTurns:
    case InputScriptCommand::PlayToTurnState:
    case InputScriptCommand::PlayToFile:
      done = StepPlayGame(command);
      if (!m_failure.empty())
        return false;
      break;
    case InputScriptCommand::WaitFile:
      // Only the file's presence is tested, so whoever makes it should give it this name once its
      // content is complete.
      done = std::filesystem::exists(command.text);
      if (!done && m_host.milliseconds() - m_waitStart > uint32_t(command.b)) {
        m_failure = "line " + std::to_string(command.line) + ": no " + command.text + " in " + std::to_string(command.b) + " ms";
        return false;
      }
      break;
    case InputScriptCommand::WaitRow:
      done = m_host.rowReady && m_host.rowReady(command.text, command.a);
      if (!done && m_host.milliseconds() - m_waitStart > uint32_t(command.b)) {
        m_failure = "line " + std::to_string(command.line) + ": row " + std::to_string(command.a) + " of \"" + command.text +
                    "\" not ready in " + std::to_string(command.b) + " ms";
        return false;
      }
      break;
    case InputScriptCommand::PointCountry:
      done = StepPointCountry(command);
      if (!m_failure.empty())
        return false;
      break;
    case InputScriptCommand::PointRow: {
      std::string report;
      // The report the host fills is both the sign that the row is shown and the text written to
      // the file.
      done = m_host.rowReport && m_host.rowReport(command.text, command.a, &report);
      // The real pointer takes over from the script's, as after point_country.
      if (done)
        m_devices->ReleaseCursor();
      if (done && !WriteWhole(command.file, report)) {
        m_failure = "line " + std::to_string(command.line) + ": cannot write " + command.file;
        return false;
      }
      if (!done && m_host.milliseconds() - m_waitStart > kTargetWaitMs) {
        m_failure = "line " + std::to_string(command.line) + ": row " + std::to_string(command.a) + " of \"" + command.text +
                    "\" not shown in " + std::to_string(kTargetWaitMs) + " ms";
        return false;
      }
      break;
    }
    case InputScriptCommand::ClickCountry:
    case InputScriptCommand::HoverCountry:
    case InputScriptCommand::ClickRow: {
      bool failed = false;
      done = StepTargetedClick(command, &failed);
      if (failed)
        return false;
      break;
    }
    default:
      break;
    }
    // StepBoundedWait tells of a timeout only through m_failure, so its callers in the switch are
    // checked here together.
    if (!m_failure.empty())
      return false;
    if (!done) {
      // Keeps this command current for the next step without beginning it again.
      m_waiting = true;
      return true;
    }
    m_waiting = false;
    ++m_next;
    // Presses release on the next frame, so they end the step too.
    if (command.kind == InputScriptCommand::Key || command.kind == InputScriptCommand::Click ||
        command.kind == InputScriptCommand::ClickCountry || command.kind == InputScriptCommand::ClickRow)
      return true;
  }
  return true;
}

bool CInputScript::StepBoundedWait(const InputScriptCommand& command, bool done, const std::string& what)
{
  // The limit is passed only beyond its value: with 5000 the wait fails from 5001 ms on. A wait
  // that is done sets no failure, however late it is.
  if (!done && m_host.milliseconds() - m_waitStart > uint32_t(command.b))
    m_failure = "line " + std::to_string(command.line) + ": " + what + " in " + std::to_string(command.b) + " ms";
  return done;
}

// Each step ends one frame: the time since the previous step is that frame's.
bool CInputScript::StepFrameTimes(const InputScriptCommand& command)
{
  const auto now = std::chrono::steady_clock::now();
  // The first call has no earlier step to measure from and only starts the clock, so 100 times
  // need 101 steps. m_waiting is still false then, because StepCommands sets it after this
  // returns.
  if (!m_waiting) {
    m_frameTimes.clear();
    m_lastFrame = now;
    return false;
  }
  m_frameTimes.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - m_lastFrame).count());
  m_lastFrame = now;
  if (int(m_frameTimes.size()) < command.a)
    return false;
  std::ofstream out(command.text, std::ios::trunc);
  for (int64_t micros : m_frameTimes)
    out << micros << "\n";
  // The flush also fails when the file could not be opened, so this one test covers opening and
  // writing.
  if (!out.flush())
    m_failure = "line " + std::to_string(command.line) + ": cannot write " + command.text;
  return true;
}

// Does what a command does at once, or resets the state its later polling needs. The waits not
// named here need nothing but the start time StepCommands has already taken. False stops the
// script, with the message in m_failure.
bool CInputScript::Begin(const InputScriptCommand& command)
{
  switch (command.kind) {
  case InputScriptCommand::Key:
    // "key" is a keydown with its release already arranged for the next step. A plain keydown
    // stays held until the script sends keyup.
    m_pendingRelease = command.a;
    [[fallthrough]];
  case InputScriptCommand::KeyDown:
    m_devices->PushKey({XK::DeviceKeyKind::Press, uint8_t(command.a), 0});
    break;
  case InputScriptCommand::KeyUp:
    m_devices->PushKey({XK::DeviceKeyKind::Release, uint8_t(command.a), 0});
    break;
  case InputScriptCommand::Move:
    m_devices->SetCursor(command.a, command.b);
    break;
  case InputScriptCommand::Click:
    Press(command.a);
    break;
  case InputScriptCommand::ClickCountry:
  case InputScriptCommand::HoverCountry:
  case InputScriptCommand::ClickRow:
    m_targetFound = false;
    m_targetChosen = false;
    m_detourFrames = 0;
    m_clickStart = m_host.milliseconds();
    break;
  case InputScriptCommand::Pad:
    m_devices->SetPadButton(command.a, command.b != 0);
    break;
  case InputScriptCommand::Shot:
    // Called without testing that it exists: the host must supply it, as it must milliseconds,
    // appState and setAppState.
    if (!m_host.writeShot(command.text)) {
      m_failure = "line " + std::to_string(command.line) + ": cannot write " + command.text;
      return false;
    }
    break;
  case InputScriptCommand::Seed:
    xk_Random_SetSeed(static_cast<uint32_t>(command.a));
    if (m_host.drawsSeeded)
      m_host.drawsSeeded();
    break;
  case InputScriptCommand::PlayPassive:
    // Stays as set over later play commands, whose start does not reset it, until play_passive is
    // given again.
    m_playPassive = command.a != 0;
    break;
  // The script gives a percentage: 150 reaches the host as 1.5.
  case InputScriptCommand::Pacing:
    if (m_host.setPacing)
      m_host.setPacing(float(command.a) / 100.0f);
    break;
  case InputScriptCommand::PlayGame:
  case InputScriptCommand::PlayTurns:
  case InputScriptCommand::PlayToTurnState:
  case InputScriptCommand::PlayToFile:
    m_playClicking = false;
    m_playRest = 0;
    m_playAttacks = m_playMoves = 0;
    // -1 means no local human has been seen playing, so a computer's turn under way when the
    // command begins is not counted as an ended one.
    m_playHuman = -1;
    m_playTurnsEnded = 0;
    m_playTurnBegins = false;
    break;
  case InputScriptCommand::PlayShots:
    m_shotPrefix = command.text;
    // Forgetting the phases lets a new prefix take its own picture of screens already shot under
    // the last one.
    m_shotPhases.clear();
    break;
  case InputScriptCommand::FrameTime:
    m_frameLeastMs = command.a;
    break;
  case InputScriptCommand::PointCountry:
  case InputScriptCommand::PointRow:
    m_clickStart = m_host.milliseconds();
    break;
  case InputScriptCommand::Report: {
    const std::string text = "state " + std::to_string(m_host.appState()) + " turn " +
                             std::to_string(m_host.humanTurnState ? m_host.humanTurnState() : -1) + " place " +
                             std::to_string(m_host.troopsToPlace ? m_host.troopsToPlace() : 0) + " player " +
                             std::to_string(m_host.currentPlayer ? m_host.currentPlayer() : -1) + " labels " +
                             std::to_string(m_host.labelsDrawn ? m_host.labelsDrawn() : 0) + " camera " +
                             std::to_string(CameraPosition()[1]) + " " +
                             std::to_string(m_host.cameraState ? m_host.cameraState() : -1) + " pace " +
                             std::to_string(m_host.pace ? m_host.pace() : 1.0f) + "\nfocus " +
                             (m_host.focusScreen ? m_host.focusScreen() : std::string()) + "\n" +
                             (m_host.labelPoints ? m_host.labelPoints() : std::string()) + SelectedLine() +
                             (m_host.troopLines ? m_host.troopLines() : std::string()) +
                             (m_host.boardViewLines ? m_host.boardViewLines() : std::string());
    if (!WriteWhole(command.text, text)) {
      m_failure = "line " + std::to_string(command.line) + ": cannot write " + command.text;
      return false;
    }
    break;
  }
  case InputScriptCommand::WaitRowChange: {
    std::string report;
    // The texts are taken before the wait starts, so a change made by input that follows the
    // beginning of this command is seen, while one made earlier is not.
    const bool shown = m_host.rowReport && m_host.rowReport(command.text, command.a, &report);
    m_rowTexts = shown ? RowTexts(report) : std::vector<std::string>();
    break;
  }
  case InputScriptCommand::Watch:
    m_watchFile = command.text;
    // The count and the longest frame start again with each watch command, so a script can measure
    // one stretch by itself.
    m_watchFrames = 0;
    m_longestFrameMs = 0;
    break;
  case InputScriptCommand::Quit:
    m_host.setAppState(14);
    break;
  default:
    break;
  }
  return true;
}

// Queues the press and tells the host's window of it too, since both must agree about the button.
// The release is left to the next StepCommands, which must see m_pendingClick before it runs
// another command.
void CInputScript::Press(int button)
{
  XK::DeviceMouseEvent down;
  down.kind = XK::DeviceMouseKind::Button;
  down.button = button;
  down.pressed = true;
  m_devices->PushMouse(down);
  if (m_host.windowButton)
    m_host.windowButton(button, true);
  m_pendingClick = button;
}

// Works over several frames: find the target, put the pointer on it, let it rest, then press; a
// hover stops short of the press. True means finished. *failed is set only when the target did not
// show in time, with the message in m_failure.
bool CInputScript::StepTargetedClick(const InputScriptCommand& command, bool* failed)
{
  const bool hover = command.kind == InputScriptCommand::HoverCountry;
  const bool country = command.kind == InputScriptCommand::ClickCountry || hover;
  if (m_targetFound) {
    // A country under a moving camera moves on the screen: the pointer follows it and rests
    // again, so the press lands where the country is drawn now.
    // The country chosen at first, not the role again: the hover changes the board's selection.
    int x = 0, y = 0;
    if (country && m_host.countryPoint && m_host.countryPoint(m_targetContinent, m_targetCountry, &x, &y) &&
        (std::abs(x - m_targetX) > kTargetSlack || std::abs(y - m_targetY) > kTargetSlack) &&
        m_host.milliseconds() - m_clickStart <= kTargetWaitMs) {
      // Following stops kTargetWaitMs after the click began, so a camera that does not come to
      // rest cannot hold it up for good: the pointer then rests out its frames where it is.
      m_devices->SetCursor(x, y);
      m_targetX = x;
      m_targetY = y;
      m_framesLeft = kHoverFrames;
      return false;
    }
    // With kHoverFrames at 3, the three steps after the pointer was set wait here, and the press
    // comes in the fourth.
    if (m_framesLeft-- > 0)
      return false;
    if (!hover)
      Press(0);
    return true;
  }
  // The pointer stays on the selected country for the hover's frames. Then the target is looked up
  // again, and as the pointer is now elsewhere, the ordinary aim and rest follow.
  if (m_detourFrames > 0) {
    --m_detourFrames;
    return false;
  }
  int x = 0, y = 0;
  if (FindTarget(command, &x, &y)) {
    m_targetX = x;
    m_targetY = y;
    if (country && m_devices->CursorAt(x, y)) {
      // The pointer still rests on the country. Selected (the next troop placed on the same
      // front), the board's hover chose it long ago and the press is due at once. With another
      // country selected, the hover still holds this one as the last it chose (a step that
      // selects by the hover alone, such as the country to capture, never takes it then): the
      // pointer crosses the selected country first, as a hand's path crosses others.
      int selectedContinent = -1, selectedCountry = -1, detourX = 0, detourY = 0;
      const bool otherSelected = m_host.selectedCountry && m_host.selectedCountry(&selectedContinent, &selectedCountry) &&
                                 (selectedContinent != m_targetContinent || selectedCountry != m_targetCountry);
      // If the selected country has no point on the screen there is nothing to cross, and the
      // press is made where the pointer already is.
      if (!otherSelected || !m_host.countryPoint(selectedContinent, selectedCountry, &detourX, &detourY)) {
        m_targetFound = true;
        if (!hover)
          Press(0);
        return true;
      }
      m_devices->SetCursor(detourX, detourY);
      m_detourFrames = kHoverFrames;
      return false;
    }
    m_targetFound = true;
    m_devices->SetCursor(x, y);
    m_framesLeft = kHoverFrames;
    return false;
  }
  // This limit covers only the search; a target once found is not given up here. StepPlayGame
  // drops its own clicks sooner, after kPlayTargetWaitMs.
  if (m_host.milliseconds() - m_clickStart > kTargetWaitMs) {
    const std::string target = country ? "country " + (command.text.empty() ? std::to_string(command.a) + " " + std::to_string(command.b) : command.text)
                                       : "row " + std::to_string(command.a) + " of \"" + command.text + "\"";
    m_failure = "line " + std::to_string(command.line) + ": " + target + " not shown in " + std::to_string(kTargetWaitMs) + " ms";
    *failed = true;
  }
  return false;
}

std::string CInputScript::SelectedLine() const
{
  // With nothing selected the report gets no such line at all, rather than one with -1 -1.
  int continent = -1, country = -1;
  if (!m_host.selectedCountry || !m_host.selectedCountry(&continent, &country))
    return "";
  return "selected " + std::to_string(continent) + " " + std::to_string(country) + "\n";
}

// Waits until the country is chosen, the camera has been still for long enough and the point is on
// the screen, then hands the pointer back and writes the place. A failed write still returns true;
// StepCommands stops on m_failure.
bool CInputScript::StepPointCountry(const InputScriptCommand& command)
{
  int continent = command.a, country = command.b;
  bool chosen = command.text.empty();
  if (!chosen) {
    // These roles are the other end of an action, so they are chosen from the country last pointed
    // at: after "attacker" has given 2 5, "target" is sought from 2 5. With none pointed at yet,
    // the host chooses freely.
    const bool fromPointed = m_pointedContinent >= 0 && (command.text == "target" || command.text == "move_to" || command.text == "far");
    chosen = fromPointed ? m_host.chooseCountryFrom && m_host.chooseCountryFrom(command.text, m_pointedContinent, m_pointedCountry, &continent, &country)
                         : m_host.chooseCountry && m_host.chooseCountry(command.text, &continent, &country);
  }
  int x = 0, y = 0;
  const bool still = m_cameraStillFrames >= kCameraStillFrames;
  if (chosen && still && m_host.countryPoint && m_host.countryPoint(continent, country, &x, &y)) {
    // Remembered for the next point_country, whose role may depend on this country.
    m_pointedContinent = continent;
    m_pointedCountry = country;
    m_devices->ReleaseCursor();
    // The file holds continent, country, x and y in that order, such as "2 5 640 360".
    const std::string text = std::to_string(continent) + " " + std::to_string(country) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
    if (!WriteWhole(command.file, text))
      m_failure = "line " + std::to_string(command.line) + ": cannot write " + command.file;
    return true;
  }
  if (m_host.milliseconds() - m_clickStart > kTargetWaitMs)
    m_failure = "line " + std::to_string(command.line) + ": country " + (chosen ? std::to_string(continent) + " " + std::to_string(country) : command.text) +
                " not shown" + (still ? "" : " with the camera at rest") + " in " + std::to_string(kTargetWaitMs) + " ms";
  return false;
}

// Called once per step of play_turns, since it compares with the player seen in the step before.
// With human 0 playing, a change to player 1 counts one ended turn; if 1 is a computer,
// m_playHuman becomes -1 and nothing more counts until a human plays again.
void CInputScript::CountEndedTurns()
{
  const int player = m_host.currentPlayer ? m_host.currentPlayer() : -1;
  const int turn = m_host.humanTurnState ? m_host.humanTurnState() : -1;
  // A current player of -1 is not a next player, so losing the game's player does not count as an
  // ended turn.
  if (m_playHuman >= 0 && player != m_playHuman && player >= 0)
    ++m_playTurnsEnded;
  // A pause or a dialog of the application keeps the human who plays.
  if (turn >= 0 || player != m_playHuman)
    m_playHuman = turn >= 0 ? player : -1;
}

void CInputScript::ShootPhase(const std::string& focus, int turn)
{
  // Another player's turn shows nothing new unless a screen opens over the HUD.
  if (m_shotPrefix.empty() || focus.empty() || (turn < 0 && focus == "hud"))
    return;
  // A phase is a screen and a turn state together: focus "hud" in turn state 3 with the prefix
  // "run" gives run_hud_3.png, taken once for the prefix.
  const std::string phase = focus + "_" + std::to_string(turn);
  if (std::find(m_shotPhases.begin(), m_shotPhases.end(), phase) != m_shotPhases.end())
    return;
  // Noted before the picture is written, so a failed one is reported once and not tried again each
  // time the play looks. It does not stop the script.
  m_shotPhases.push_back(phase);
  const std::string file = m_shotPrefix + "_" + phase + ".png";
  if (!m_host.writeShot || !m_host.writeShot(file))
    std::fprintf(stderr, "tolmaran: play: cannot write %s\n", file.c_str());
}

// Stepping out helps only when a country was chosen but has no point on the screen. If the role
// found no country, m_targetChosen is false and the camera is left alone.
bool CInputScript::PlayTargetWantsZoomOut() const
{
  return m_playClick.kind == InputScriptCommand::ClickCountry && m_targetChosen && m_host.zoomedIn && m_host.zoomedIn();
}

// A role is chosen afresh at each call until its country shows, so it follows changes on the
// board. The choice stays in m_targetContinent and m_targetCountry for StepTargetedClick. False
// covers both no choice and a choice not on the screen; m_targetChosen tells them apart.
bool CInputScript::FindTarget(const InputScriptCommand& command, int* x, int* y)
{
  if (command.kind != InputScriptCommand::ClickCountry && command.kind != InputScriptCommand::HoverCountry)
    return m_host.rowPoint && m_host.rowPoint(command.text, command.a, x, y);
  m_targetContinent = command.a;
  m_targetCountry = command.b;
  m_targetChosen = command.text.empty() || (m_host.chooseCountry && m_host.chooseCountry(command.text, &m_targetContinent, &m_targetCountry));
  return m_targetChosen && m_host.countryPoint && m_host.countryPoint(m_targetContinent, m_targetCountry, x, y);
}

// Looks in a fixed order: the goal, the time limit, a click in progress, the rest after it, and
// only then the next play. True ends the command and false asks for another frame; a timeout
// returns false with m_failure set.
bool CInputScript::StepPlayGame(const InputScriptCommand& command)
{
  const bool turns = command.kind == InputScriptCommand::PlayTurns;
  const bool toTurnState = command.kind == InputScriptCommand::PlayToTurnState;
  const bool toFile = command.kind == InputScriptCommand::PlayToFile;
  if (turns)
    CountEndedTurns();
  const int now = m_host.humanTurnState ? m_host.humanTurnState() : -1;
  // A local human's turn is beginning from its start (or from another player's turn, as its
  // start may pass within a frame) until it reinforces.
  if (now < 0 || now == TURNSTATE_START_FIRST_TURN || now == TURNSTATE_START_TURN)
    m_playTurnBegins = true;
  else if (now == TURNSTATE_REINFORCE)
    m_playTurnBegins = false;
  // Tested even in the middle of a click, which is then dropped, so the script goes on as soon as
  // the goal is met.
  const bool reached = turns         ? m_playTurnsEnded >= command.a
                       : toTurnState ? now == command.a && (command.text != "start" || m_playTurnBegins)
                       : toFile      ? std::filesystem::exists(command.text)
                                     : m_host.appState() == command.a;
  if (reached)
    return true;
  if (m_host.milliseconds() - m_waitStart > uint32_t(command.b)) {
    const std::string goal = turns         ? std::to_string(command.a) + " turns not ended (" + std::to_string(m_playTurnsEnded) + " did)"
                             : toTurnState ? "turn state " + std::to_string(command.a) + (command.text == "start" ? " not reached as a turn began" : " not reached")
                             : toFile      ? "no " + command.text
                                           : "state " + std::to_string(command.a) + " not reached";
    m_failure = "line " + std::to_string(command.line) + ": " + goal + " in " + std::to_string(command.b) + " ms of play (state " +
                std::to_string(m_host.appState()) + ")";
    return false;
  }
  if (m_playClicking) {
    bool failed = false;
    // The click is a command nested in the play command. It goes through the same steps as a
    // scripted one and uses the same target fields.
    if (StepTargetedClick(m_playClick, &failed)) {
      if (m_playClick.kind == InputScriptCommand::ClickCountry)
        std::fprintf(stderr, "tolmaran: play: %s clicked at country %d %d\n", m_playClick.text.c_str(), m_targetContinent, m_targetCountry);
      m_playClicking = false;
      m_playRest = kPlayRestFrames;
    } else if (m_host.milliseconds() - m_clickStart > kPlayTargetWaitMs) {
      // The target did not show (the camera is away, the dialog closed): choose again. An attack
      // or a move whose source cannot be shown counts as tried, so the turn goes on. Where the
      // camera is drawn in (a battle's framing, a map feature's zoom), the country lies outside
      // the view or under the HUD's panel: a player turns the wheel to step the camera out, and
      // at the fitted overview no land lies under the panel.
      const bool zoomOut = PlayTargetWantsZoomOut();
      std::fprintf(stderr, "tolmaran: play: %s not shown, %schoosing again\n", m_playClick.text.c_str(), zoomOut ? "zooming out and " : "");
      m_playClicking = false;
      if (zoomOut) {
        XK::DeviceMouseEvent wheel;
        wheel.kind = XK::DeviceMouseKind::Wheel;
        wheel.wheel = kWheelNotchOut;
        // The wheel is queued in place of a click. The following step looks at the board again and
        // may choose the same target, now in a wider view.
        m_devices->PushMouse(wheel);
      }
      // A chosen target is counted where the play is chosen, further down. Without this count a
      // source that does not show would be picked again and again, and the turn would not end.
      if (m_playClick.text == "attacker")
        ++m_playAttacks;
      if (m_playClick.text == "move_from")
        ++m_playMoves;
    }
    return false;
  }
  if (m_playRest-- > 0)
    return false;
  // Gathers what the choice depends on, so that xk_InputScript_NextPlay decides from these values
  // alone and asks the host nothing.
  InputScriptTurn seen;
  const int turn = seen.turnState = m_host.humanTurnState ? m_host.humanTurnState() : -1;
  // The turn stayed where the last "next" was clicked (the tutorial waits for its step to be
  // made): the attacks and moves given up on are tried again.
  if (turn == TURNSTATE_START_FIRST_TURN || turn == TURNSTATE_START_TURN || turn < 0 || turn == m_playNextFrom) {
    m_playAttacks = 0;
    m_playMoves = 0;
  }
  // Holds for one look only; it is set again below if "next" is chosen once more.
  m_playNextFrom = -1;
  const std::string focus = seen.focus = m_host.focusScreen ? m_host.focusScreen() : std::string();
  ShootPhase(focus, turn);
  int continent = 0, country = 0;
  // Besides answering, this leaves the role's country in continent and country, which `selected`
  // below compares.
  const auto has = [&](const char* role) { return m_host.chooseCountry && m_host.chooseCountry(role, &continent, &country); };
  seen.actionSource = m_host.actionSource && m_host.actionSource();
  seen.attacker = has("attacker");
  seen.attackerOutnumbers = has("strong_attacker");
  seen.mover = has("move_from");
  seen.passive = m_playPassive;
  seen.attacks = m_playAttacks;
  seen.moves = m_playMoves;
  seen.troopsToPlace = m_host.troopsToPlace ? m_host.troopsToPlace() : 0;
  int selectedContinent = -1, selectedCountry = -1;
  if (m_host.selectedCountry && m_host.selectedCountry(&selectedContinent, &selectedCountry)) {
    // The role must be chosen before the comparison, because has() fills the two numbers being
    // compared; && keeps that order.
    const auto selected = [&](const char* role) { return has(role) && continent == selectedContinent && country == selectedCountry; };
    seen.frontSelected = selected("front");
    seen.emptySelected = selected("empty");
    seen.enemySelected = selected("enemy");
    seen.airfieldSiteSelected = selected("airfield_site");
  }
  const InputScriptPlay play = xk_InputScript_NextPlay(seen);
  // What the play does, on standard error whenever it changes (a stuck game shows where).
  const std::string selectedText = selectedContinent >= 0 ? ", selected " + std::to_string(selectedContinent) + " " + std::to_string(selectedCountry) : "";
  const std::string step = "turn state " + std::to_string(turn) + ", focus \"" + focus + "\"" + selectedText + ": " +
                           (play.kind == InputScriptPlay::Wait ? std::string("wait")
                                                               : "click " + play.target + (play.kind == InputScriptPlay::Row ? " " + std::to_string(play.row) : ""));
  // Printed only when it differs from the last, so a long wait is one line and not one per frame.
  if (step != m_playLastStep) {
    std::fprintf(stderr, "tolmaran: play: %s\n", step.c_str());
    m_playLastStep = step;
  }
  if (play.kind == InputScriptPlay::Wait)
    return false;
  // "next" was chosen from an attack or a move. If the following look finds the same turn state,
  // the game did not accept it, and the counters start again.
  if (play.kind == InputScriptPlay::Row && play.target == "hud" && (turn == TURNSTATE_ATTACK || BoardTurnIsMove(turn)))
    m_playNextFrom = turn;
  // Counted when the target is chosen, before the click lands, so a target that fails to show also
  // uses up an attempt.
  if (play.kind == InputScriptPlay::Country && play.target == "target")
    ++m_playAttacks;
  if (play.kind == InputScriptPlay::Country && play.target == "move_to")
    ++m_playMoves;
  m_playClick = InputScriptCommand{};
  m_playClick.kind = play.kind == InputScriptPlay::Country ? InputScriptCommand::ClickCountry : InputScriptCommand::ClickRow;
  m_playClick.text = play.target;
  m_playClick.a = play.row;
  // Carries the play command's line, so a message from the nested click points at a line the
  // script has.
  m_playClick.line = command.line;
  m_playClicking = true;
  // The same reset Begin makes for a scripted click; it is repeated because Begin is not called
  // for this one. Old values would make the click act on the last target.
  m_targetFound = false;
  m_targetChosen = false;
  m_detourFrames = 0;
  m_clickStart = m_host.milliseconds();
  return false;
}

// Chooses from `seen` alone and keeps nothing, so the same input gives the same play. A known
// dialog is answered first, whatever the turn; the turn state matters only while the HUD has the
// focus.
InputScriptPlay xk_InputScript_NextPlay(const InputScriptTurn& seen)
{
  const int turnState = seen.turnState;
  const std::string& focus = seen.focus;
  const auto row = [](const char* screen, int n) { return InputScriptPlay{InputScriptPlay::Row, screen, n}; };
  const auto country = [](const char* role) { return InputScriptPlay{InputScriptPlay::Country, role, 0}; };
  // The dialogs answer the same whatever the turn: roll until the battle is decided, move every
  // troop the dialog allows, keep placing, claim the first objective met, read the map
  // feature's news, trade the stars and the proposed card set, leave the lists and the pause
  // menu (a click on a country under the HUD's panel opens them), close the tips and go on from
  // the game's end. The trade steps' dialogs open by themselves (the Classic
  // sets' in state 8): the play waits for them.
  struct DialogAnswer {
    const char* screen;
    int row;
  };
  static constexpr DialogAnswer kAnswers[] = {
      {"attack_dialog", 7},          {"move_after_attack_dialog", 2},  {"move_dialog", 2},       {"reinforcement_confirmation_dialog", 3},
      {"current_objective_dialog", 2}, {"feature_dialog", 2},          {"trade_confirmation_dialog", 3}, {"hud_players", 7},
      {"cards_dialog", 11},          {"hud_objectives", 9},            {"tutorial_tip", 2},      {"game_over", 2},
      {"pause_menu", 1},
  };
  // A passive player ends its reinforcing with its troops unplaced.
  if (seen.passive && focus == "reinforcement_confirmation_dialog")
    return row("reinforcement_confirmation_dialog", 2);
  // No screen is listed twice, so the order of the table does not matter. The passive answer above
  // must come before it, as the table would answer that dialog with row 3.
  for (const DialogAnswer& answer : kAnswers)
    if (focus == answer.screen)
      return row(answer.screen, answer.row);
  // An unknown screen, or a moment when no local human plays, gets an empty play rather than a
  // guess.
  if (focus != "hud" || turnState < 0)
    return {};
  // Row 5 of the HUD is the click that moves the turn on; the cases below return it once their own
  // work is done.
  const InputScriptPlay next = row("hud", 5);
  // A passive player places no reinforcements, attacks and moves nothing.
  if (seen.passive && (turnState == TURNSTATE_REINFORCE || turnState == TURNSTATE_ATTACK || turnState == TURNSTATE_MOVE ||
                       turnState == TURNSTATE_REWARD_STARTING_MOVE || turnState == TURNSTATE_REWARD_ADDITIONAL_MOVE))
    return next;
  switch (turnState) {
  case TURNSTATE_PLACE_CAPITAL:
  case TURNSTATE_POPULATE_TERRITORIES:
    // Works in two looks: the first clicks the country, the second finds it selected and goes on.
    // The other states that pick a single country do the same with their own role.
    return seen.frontSelected ? next : country("front");
  case TURNSTATE_REINFORCE:
    // The number left decides here, not the selection: the front is clicked again at each look
    // until no troop is left to place.
    return seen.troopsToPlace > 0 ? country("front") : next;
  case TURNSTATE_PICK_TERRITORIES:
    return seen.emptySelected ? next : country("empty");
  case TURNSTATE_PLACE_AIRFIELD:
    return seen.airfieldSiteSelected ? next : country("airfield_site");
  case TURNSTATE_SELECT_FREEZE_TERRITORY:
  case TURNSTATE_SELECT_CAPTURE_TERRITORY:
    return seen.enemySelected ? next : country("enemy");
  case TURNSTATE_START_FIRST_TURN:
  case TURNSTATE_START_TURN:
  case TURNSTATE_TRADE:
  case TURNSTATE_CHOOSE_REWARD:
  case TURNSTATE_FLOOD_CONTINENT:  // both dams held: the next step floods the plains
    return next;
  case TURNSTATE_ATTACK: {
    // A player with the odds goes on attacking: a turn's conquests outpace what the enemy
    // takes back.
    const int attacks = seen.attackerOutnumbers ? kPlayAttacksWithOddsPerTurn : kPlayAttacksPerTurn;
    // An attack is two clicks. With a source already picked the target is next, otherwise the
    // attacker. At the limit both are passed over and the turn moves on, even with a source still
    // picked.
    if (seen.actionSource && seen.attacks < attacks)
      return country("target");
    if (seen.attacker && seen.attacks < attacks)
      return country("attacker");
    return next;
  }
  case TURNSTATE_REWARD_STARTING_MOVE:
  case TURNSTATE_MOVE:
  case TURNSTATE_REWARD_ADDITIONAL_MOVE:
    if (seen.actionSource && seen.moves < kPlayMovesPerTurn)
      return country("move_to");
    // Built as the attack is, but with a limit of one: after one destination is chosen, or one
    // source given up, the turn goes on.
    if (seen.mover && seen.moves < kPlayMovesPerTurn)
      return country("move_from");
    return next;
  default:
    return {};
  }
}
