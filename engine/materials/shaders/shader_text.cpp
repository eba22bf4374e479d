/*
 * Builds shader source one line at a time by appending to the caller's string, either formatted
 * through a fixed buffer or verbatim.
 */
#include "engine/materials/shaders/shader_text.h"

#include <cstdio>

namespace XK {

void xk_ShaderText_Line(std::string* text, const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  text->append(buffer);
  text->append("\r\n");
}

void xk_ShaderText_Put(std::string* text, const char* line) {
  text->append(line);
  text->append("\r\n");
}

}  // namespace XK
