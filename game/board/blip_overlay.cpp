/*
 * Holds the state of one marker; Start overwrites position, scales and colours on every call,
 * while the image is loaded only at construction.
 */
#include "game/board/blip_overlay.h"

#include "engine/images/image.h"

CBlipOverlay::CBlipOverlay(IApplication* application) : m_application(application)
{
  m_image = xk_Image_LoadByName("\\textures\\blip");
}

CBlipOverlay::~CBlipOverlay()
{
  Release();
}

void CBlipOverlay::Start(float x, float y, float size, int mode, float scaleX, float scaleY, uint32_t colour)
{
  // With no image or a zero width the divisor is 1, leaving both scales unchanged.
  const float width = m_image && m_image->width > 0 ? float(m_image->width) : 1.0f;
  m_x = x;
  m_y = y;
  m_size = size;
  m_derived[0] = 0.0f;
  m_derived[1] = -size / 4.0f;
  m_derived[2] = -size / 2.0f;
  m_mode = mode;
  m_scaleX = scaleX / width;
  m_scaleY = scaleY / width;
  m_colours[0] = m_colours[1] = m_colours[2] = colour;
  m_active = true;
}

void CBlipOverlay::Release()
{
  if (m_image)
    xk_Image_Release(m_image);
  m_image = nullptr;
  Stop();
}
