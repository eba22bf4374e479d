// What the draw layer needs of a model lump.
#include "engine/foundation/core/colour.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_material_draw.h"

namespace XK {

DrawObject xk_Model_DrawObject(const Lump* lump) {
  DrawObject object;
  object.lumpFlags = lump->flags;
  if (const auto* colour = dynamic_cast<const FloatColour*>(lump->materialOverride)) object.colour = colour->GetValues();
  return object;
}

} // namespace XK
