// Model files: any bytes parsed as a model file image with edit data kept, the result (a model or
// the placeholder box) released again.

#include "engine/materials/material_lookup.h"
#include "engine/scene/model/model.h"
#include "engine/scene/model/model_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  XK::xk_ModelFlags() = XK::XK_MODELFLAGS_KEEP_EDIT_DATA;
  if (XK::Model* model = XK::xk_Model_ReadFromMemory(data, size, "fuzz.MDL", 0)) model->Release();
  return 0;
}
