/*
 * Loads the key maps behind the game's numbered controls and answers from them whether quit is
 * down. Initialise hands the name table to the control wrapper, whose binding callback,
 * OnKeyBound, copies binding texts into a file-wide table. Update then samples the wrapper once
 * per call, so IsQuitPressed reports the state at the last Update. Shutdown and Release both free
 * the wrapper's maps; the copied texts stay until the next Initialise clears them.
 */
#include "game/input/input.h"

#include "engine/foundation/core/fatal.h"
#include "engine/foundation/core/memory.h"
#include "engine/foundation/data/data_path.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace XK {
namespace {

constexpr int kErrFileNotFound = 20;
constexpr float kKeyboardRepeatInterval = 0.02f;
constexpr int kKeptBindings = 2;

// The order must match CInput::Control, since the index ties a name in the key-map file to its
// control number: QUIT is 0, START_BUTTON is 1.
constexpr const char* kControlNames[CInput::kControlCount] = {
    "QUIT", "START_BUTTON", "FRONTEND_UP", "FRONTEND_DOWN", "FRONTEND_LEFT", "FRONTEND_RIGHT", "FRONTEND_SELECT",
    "FRONTEND_BACK", "FRONTEND_LBUTTON", "FRONTEND_RBUTTON", "FRONTEND_LTRIGGER", "FRONTEND_RTRIGGER",
    "FRONTEND_ABUTTON", "FRONTEND_BBUTTON", "FRONTEND_BBUTTON_NO_ESC", "FRONTEND_CBUTTON", "FRONTEND_DBUTTON",
    "FRONTEND_LOOK_LEFT", "FRONTEND_LOOK_RIGHT", "FRONTEND_LOOK_UP", "FRONTEND_LOOK_DOWN", "FRONTEND_LOOK_SELECT",
    "FRONTEND_TAB", "FRONTEND_MOUSE_LEFT_CLICK", "FRONTEND_MOUSE_RIGHT_CLICK", "GAME_SELECT", "GAME_UP", "GAME_DOWN",
    "GAME_LEFT", "GAME_RIGHT", "GAME_ZOOM", "GAME_ZOOM_IN", "GAME_ZOOM_OUT", "GAME_CAMERA_PAN_X",
    "GAME_CAMERA_PAN_Y", "GAME_PAUSE", "CANCEL_REBINDING", "CHAT", "TEAM_CHAT", "LAUNCH_ZEBRA", "GENERIC_START",
    "MAP_MOVE_LEFT", "MAP_MOVE_RIGHT", "MAP_MOVE_UP", "MAP_MOVE_DOWN", "CHEAT_TOGGLE", "SWAP_UI", "PUSH_TO_TALK",
    "END_TEXT_ENTRY", "ANY_KEY", "KB_CONTROLS1", "KB_CONTROLS2", "MOUSE_CONTROLS", "CONTROLLER_CONTROLS1",
    "CONTROLLER_CONTROLS2",
};

// Copies of the text of each control's first two bindings.
char* g_bindingTexts[CInput::kControlCount][kKeptBindings];

void FreeBindingTexts() {
  for (auto& row : g_bindingTexts) {
    for (char*& text : row) {
      xk_Mem_FreeIfSet(text);
      text = nullptr;
    }
  }
}

// A data file's path through the data search paths; the name itself when none is found.
std::string Resolve(const char* name) {
  std::string path;
  ApplicationInfo* info = xk_DataPath_GetInstance();
  // FindData answers 0 when it finds nothing, so the bare name is then tried as a path.
  if (!info || xk_DataPath_FindData(info, path, name, nullptr) == 0) {
    path = name;
  }
  return path;
}

} // namespace

CInput::~CInput() {
  Release();
}

int CInput::Initialise() {
  std::fill(std::begin(m_names), std::end(m_names), nullptr);
  FreeBindingTexts();
  // Set before the files are loaded, so that bindings reported during loading reach OnKeyBound.
  xk_ControlWrapper_SetBindingCallback(OnKeyBound);
  for (int i = 0; i < kControlCount; ++i) {
    m_names[i] = kControlNames[i];
    // The array's size is fixed by kControlCount, so a control added to the enum without a name
    // here leaves a null entry at the end.
    if (!m_names[i]) {
      XK_FATAL("CInput::Initialise", "string with associated enum '%d' has yet to be defined", i);
    }
  }
  std::string general = Resolve("\\Controls_general.txt");
  if (xk_ControlWrapper_Initialise(general.c_str(), m_names, kControlCount) == -1) {
    return kErrFileNotFound;
  }
  std::string mouse = Resolve("\\controls_mouse.txt");
  // The result is not checked: Initialise still returns 0 if this file cannot be loaded.
  xk_ControlWrapper_LoadKeyMap(mouse.c_str(), 0);
  m_quitPressed = false;
  if (InputDevice* keyboard = xk_Input_GetKeyboard()) {
    keyboard->repeatInterval = kKeyboardRepeatInterval;
  }
  return 0;
}

void CInput::Update() {
  m_quitPressed = xk_ControlWrapper_IsPressed(QUIT, -1) != 0;
}

void CInput::Shutdown() {
  xk_ControlWrapper_FreeMaps();
}

void CInput::Release() {
  xk_ControlWrapper_FreeMaps();
}

bool CInput::OnKeyBound(int control, int bindingIndex, const char* text) {
  if (control < 0 || control >= kControlCount || bindingIndex < 0 || bindingIndex >= kKeptBindings || !text) {
    return true;
  }
  char*& kept = g_bindingTexts[control][bindingIndex];
  // When the caller passes the stored pointer itself, freeing it first would destroy the text
  // about to be copied.
  if (kept != text) {
    xk_Mem_FreeIfSet(kept);
    size_t length = std::strlen(text);
    kept = static_cast<char*>(xk_Mem_Alloc(length + 1, 0));
    std::memcpy(kept, text, length + 1);
  }
  return true;
}

} // namespace XK
