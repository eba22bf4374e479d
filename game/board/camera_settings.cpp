/*
 * Reads a map's five camera numbers into a local array, checks them together and only then copies
 * them to the fields, so a refused section changes nothing.
 */
#include "game/board/camera_settings.h"

#include "engine/foundation/data/script_file.h"
#include "engine/foundation/log/log.h"

#include <cmath>

namespace {

const char* FileName(const XK::ScriptFile* file) { return file->name ? file->name : "map"; }

} // namespace

bool CCameraSettings::Read(XK::ScriptFile* file)
{
  if (!file || !xk_Script_FindSection(file, "CAMERA", false))
    return true;
  float values[5];
  for (float& value : values) {
    // The finite test has to come here, because a NaN would slip through the range check below:
    // each comparison with it is false.
    if (!xk_Script_ReadFloat(file, &value) || !std::isfinite(value)) {
      xk_Log_Printf("CAMERA: [%s] the CAMERA section needs five numbers; the defaults stay\n", FileName(file));
      return false;
    }
  }
  // Both heights must be above the board and apart: the zoom fraction divides by their gap.
  if (values[0] <= 0.0f || values[1] <= 0.0f || values[0] >= values[1] || values[4] < 0.0f || values[4] > 1.0f) {
    xk_Log_Printf("CAMERA: [%s] zoom factors %g and %g or freedom %g out of range; the defaults stay\n",
                  FileName(file), double(values[0]), double(values[1]), double(values[4]));
    return false;
  }
  zoomIn = values[0];
  zoomOut = values[1];
  centreX = values[2];
  centreZ = values[3];
  freedom = values[4];
  return true;
}
