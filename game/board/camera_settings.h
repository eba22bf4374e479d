#pragma once
// The five settings of a map's "CAMERA" section, in file order: zoom-in factor A, zoom-out
// factor B, centre x offset C, centre z offset D and sideways freedom E. The zoomed-in and
// zoomed-out camera heights are 6·A and 6·B.

namespace XK {
struct ScriptFile;
}

struct CCameraSettings {
  float zoomIn = 0.75f;     // A
  float zoomOut = 1.5f;     // B
  float centreX = -1.0f;    // C
  float centreZ = 0.0f;     // D
  float freedom = 0.0f;     // E: 0 keeps the overview at x = 0, 1 lets it travel a map width

  // Reads the section when the file has one; without a file or a section the values stay as
  // they are and the result is true. A section that is cut short, holds a value that is not a
  // finite number, a factor that is not positive, zoom-in not below zoom-out, or a freedom
  // outside 0..1 is refused with a log line naming the file: the result is false and every
  // value is left as it was.
  bool Read(XK::ScriptFile* file);
};
