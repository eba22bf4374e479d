#pragma once
// CCursor: the mouse cursor object of a game. It keeps the pointer's position relative to the
// main viewport; its draw hook draws nothing (the menu system's pointer is what the player
// sees). Owned by the application, made with each game. Main thread.

class IApplication;
struct xkImage;

class CCursor {
public:
  explicit CCursor(IApplication* application) : m_application(application) {}
  ~CCursor();
  CCursor(const CCursor&) = delete;
  CCursor& operator=(const CCursor&) = delete;

  // Loads the image "cursor" and keeps the draw hook.
  void Load(void (*draw)(CCursor*));
  // Reads the pointer, makes it relative to the main viewport and calls the draw hook.
  void Update();
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }

private:
  IApplication* m_application;
  int m_x = 0;
  int m_y = 0;
  void (*m_draw)(CCursor*) = nullptr;
  xkImage* m_image = nullptr;
};
