#pragma once
// Writing generated shader text: every line ends in CR LF; formatted lines go through a
// 2048-byte buffer first, as the generators always have (a longer line is cut there).

#include <cstdarg>
#include <string>

namespace XK {

// Appends one line (formatted as printf) and CR LF.
void xk_ShaderText_Line(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends a line as it is, and CR LF.
void xk_ShaderText_Put(std::string* text, const char* line);

}  // namespace XK
