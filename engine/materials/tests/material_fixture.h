#pragma once
// Shared by the material tests: a fixture that frees every material and image a test left, and
// a helper that makes a listed image record with chosen texture flags.
#include <gtest/gtest.h>

#include "engine/images/image.h"
#include "engine/materials/material.h"

namespace XK::Test {

class MaterialTest : public ::testing::Test {
 protected:
  void TearDown() override {
    xk_Material_ReleaseDefault();
    while (Material* m = xk_Materials_First()) delete m;
    while (xkImage* image = xk_Images_First()) xk_Image_Destroy(image);
  }
  static xkImage* Image(const char* name, uint8_t textureFlags = 0) {
    xkImage* image = xk_Image_NewRecord(name);
    image->textureFlags = textureFlags;
    image->stateFlags |= XK_IMAGE_STATE_LOADED;
    return image;
  }
  // A material with one layer per entry of `blendModes`, each with its own image.
  static Material* Layered(std::initializer_list<uint8_t> blendModes) {
    auto* material = new Material("layered");
    material->RemoveLayersFrom(static_cast<int>(blendModes.size()));
    int i = 0;
    for (uint8_t mode : blendModes) {
      xkMaterialLayer& layer = material->layers[static_cast<size_t>(i)];
      layer.blendMode = mode;
      xkImage* image = Image(i == 0 ? "l0" : i == 1 ? "l1" : i == 2 ? "l2" : "l3");
      xk_MaterialLayer_SetImage(image, &layer);
      xk_Image_Release(image);
      ++i;
    }
    return material;
  }
};

} // namespace XK::Test
