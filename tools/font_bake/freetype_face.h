#pragma once
// A FreeType library and face held for one bake, released on scope exit.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string>

namespace XK::FontBake {

class FreeTypeFace {
 public:
  FreeTypeFace() = default;
  FreeTypeFace(const FreeTypeFace&) = delete;
  FreeTypeFace& operator=(const FreeTypeFace&) = delete;
  ~FreeTypeFace() {
    if (m_face) FT_Done_Face(m_face);
    if (m_library) FT_Done_FreeType(m_library);
  }
  // Opens the font at a pixel height: true, or false with a message.
  bool Open(const std::string& path, int pixelSize, std::string* error) {
    if (FT_Init_FreeType(&m_library)) return *error = "FreeType did not start", false;
    if (FT_New_Face(m_library, path.c_str(), 0, &m_face)) return *error = "cannot open font " + path, false;
    if (FT_Set_Pixel_Sizes(m_face, 0, FT_UInt(pixelSize))) return *error = "font cannot take that size", false;
    return true;
  }
  FT_Face Face() const { return m_face; }

 private:
  FT_Library m_library = nullptr;
  FT_Face m_face = nullptr;
};

}  // namespace XK::FontBake
