#pragma once
// CInput: the game's table of logical controls over the control wrapper. It fixes the 55
// controls (the index is the control number every query uses), loads their bindings from
// "\Controls_general.txt" and, for controller 0, "\controls_mouse.txt", and keeps the
// quit-pressed flag up to date each frame. The application owns one; it initialises it on
// its data thread and again after every display reset, and updates it on the main thread.

namespace XK {

class CInput {
public:
  enum Control : int {
    QUIT, START_BUTTON, FRONTEND_UP, FRONTEND_DOWN, FRONTEND_LEFT, FRONTEND_RIGHT, FRONTEND_SELECT, FRONTEND_BACK,
    FRONTEND_LBUTTON, FRONTEND_RBUTTON, FRONTEND_LTRIGGER, FRONTEND_RTRIGGER, FRONTEND_ABUTTON, FRONTEND_BBUTTON,
    FRONTEND_BBUTTON_NO_ESC, FRONTEND_CBUTTON, FRONTEND_DBUTTON, FRONTEND_LOOK_LEFT, FRONTEND_LOOK_RIGHT,
    FRONTEND_LOOK_UP, FRONTEND_LOOK_DOWN, FRONTEND_LOOK_SELECT, FRONTEND_TAB, FRONTEND_MOUSE_LEFT_CLICK,
    FRONTEND_MOUSE_RIGHT_CLICK, GAME_SELECT, GAME_UP, GAME_DOWN, GAME_LEFT, GAME_RIGHT, GAME_ZOOM, GAME_ZOOM_IN,
    GAME_ZOOM_OUT, GAME_CAMERA_PAN_X, GAME_CAMERA_PAN_Y, GAME_PAUSE, CANCEL_REBINDING, CHAT, TEAM_CHAT,
    LAUNCH_ZEBRA, GENERIC_START, MAP_MOVE_LEFT, MAP_MOVE_RIGHT, MAP_MOVE_UP, MAP_MOVE_DOWN, CHEAT_TOGGLE, SWAP_UI,
    PUSH_TO_TALK, END_TEXT_ENTRY, ANY_KEY, KB_CONTROLS1, KB_CONTROLS2, MOUSE_CONTROLS, CONTROLLER_CONTROLS1,
    CONTROLLER_CONTROLS2,
    kControlCount
  };

  CInput() = default;
  // Releases the bindings first.
  virtual ~CInput();
  CInput(const CInput&) = delete;
  CInput& operator=(const CInput&) = delete;

  // Names the controls and loads the key-map files: 0, or 20 when the general file cannot
  // be opened.
  int Initialise();
  // Per frame: the quit-pressed flag follows control QUIT on any controller.
  void Update();
  void Shutdown();
  void Release();
  bool IsQuitPressed() const { return m_quitPressed; }
  const char* const* GetNames() const { return m_names; }

  // The control wrapper's binding callback: keeps the text of bindings 0 and 1.
  static bool OnKeyBound(int control, int bindingIndex, const char* text);

private:
  const char* m_names[kControlCount] = {};
  bool m_quitPressed = false;
};

} // namespace XK
