// Material files: any bytes through the binary reader (XK_FUZZ_MT2 0, old versions converted in
// memory) or the XML reader (1). Whatever the bytes, the reader returns; the material, its passes
// and the images it asked for are freed again.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/images/image.h"
#include "engine/materials/mt2_handler.h"
#include "engine/materials/mtl_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  XK::Fuzz::Init();
  XK::xk_Mat2XML_RegisterHandlers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto* material = new XK::Material("fuzz");
#if XK_FUZZ_MT2
  XK::xk_Mat2XML_Parse(material, data, size);
#else
  std::vector<uint8_t> image(data, data + size);
  XK::CreateFromOldMaterialMemoryBuffer(material, "fuzz.MTL", &image);
#endif
  material->Release();
  while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
  return 0;
}
