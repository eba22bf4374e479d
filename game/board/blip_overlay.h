#pragma once
// CBlipOverlay: a pulse marker the board effects start at a screen point. Owned by the
// graphics root and made with each board view. Its initialise, attach and per-frame hooks are
// empty and nothing draws it yet; the board effects start and stop it. Main thread.

#include <cstdint>

class IApplication;
struct xkImage;

class CBlipOverlay {
public:
  // Loads "\textures\blip".
  explicit CBlipOverlay(IApplication* application);
  ~CBlipOverlay();
  CBlipOverlay(const CBlipOverlay&) = delete;
  CBlipOverlay& operator=(const CBlipOverlay&) = delete;

  void Initialise() {}
  void Attach() {}
  void Update() {}
  // The two scale values are divided by the blip image's width.
  void Start(float x, float y, float size, int mode, float scaleX, float scaleY, uint32_t colour);
  void Stop() { m_active = false; }
  void Release();
  bool IsActive() const { return m_active; }

private:
  IApplication* m_application;
  bool m_active = false;
  int m_mode = 0;
  xkImage* m_image = nullptr;
  float m_x = 0.0f;
  float m_y = 0.0f;
  uint32_t m_colours[3] = {};
  float m_scaleX = 0.0f;
  float m_scaleY = 0.0f;
  float m_extra[3] = {};
  float m_size = 0.0f;
  float m_derived[3] = {};
  uint8_t m_steps[4] = {255, 128, 64, 0};
};
