/*
 * Holds one reference to the pointer image and, on each update, stores the mouse position relative
 * to the viewport before the draw hook runs.
 */
#include "game/board/cursor.h"

#include "game/state/application.h"
#include "game/board/gfx.h"

#include "engine/images/image.h"
#include "engine/input/input.h"
#include "engine/render/viewport.h"

CCursor::~CCursor()
{
  if (m_image)
    xk_Image_Release(m_image);
}

void CCursor::Load(void (*draw)(CCursor*))
{
  // A repeated call keeps the first image and replaces only the hook.
  if (!m_image)
    m_image = xk_Image_LoadByName("cursor");
  m_draw = draw;
}

void CCursor::Update()
{
  int x = 0;
  int y = 0;
  XK::xk_Mouse_GetState(&x, &y, nullptr);
  const XK::Viewport* viewport = m_application->GetGFX() ? m_application->GetGFX()->GetViewport() : nullptr;
  m_x = viewport ? x - viewport->x : x;
  m_y = viewport ? y - viewport->y : y;
  if (m_draw)
    m_draw(this);
}
