#pragma once
// What the board's input reads of the devices and the game clock: the pointer, the mouse
// buttons, the game's controls and the game time of the previous frame. The engine's devices by
// default; tests hand the board their own to inject pointer moves, keys, sticks and time.
//
// Main thread only.

class CBoardInput {
public:
  virtual ~CBoardInput() = default;
  // Pointer position in the board viewport's pixels and the wheel steps since the last read
  // (reading clears them).
  virtual void ReadPointer(int* x, int* y, int* wheel);
  // Key codes 0-255 (the mouse buttons are 240 and 241).
  virtual bool IsKeyDown(int key);
  // Where the pointer was (the pointer's pixels) when the mouse button (0 left) last changed;
  // false when the devices did not tell.
  virtual bool ReadButtonPoint(int button, int* x, int* y);
  // The game's controls (CInput::Control) for a controller number.
  virtual float GetStick(int control, int controller);
  virtual bool IsTriggered(int control, int controller);
  virtual bool IsPressed(int control, int controller);
  // Game seconds up to the previous frame.
  virtual float PreviousGameSeconds();
  // The reader of the engine's devices; lives for the whole program.
  static CBoardInput* Engine();
};
