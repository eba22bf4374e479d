/*
 * Builds small models in code: boxes, cubes, and the diamond and node markers of polylines. Each
 * builder fills the edit vertices and faces, takes the face colours from the materials, and only
 * then builds the geometry, which is derived from that edit data. The lump functions wrap a
 * finished marker in a new lump that ends up holding the model.
 */
#include "engine/scene/model/model_procedural.h"

#include <cmath>

#include "engine/images/image.h"
#include "engine/materials/material.h"
#include "engine/scene/lump.h"
#include "engine/scene/model/model_build.h"

namespace XK {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A corner carries two texture sets, the first in slots 0 and 1 and the second in slots 2 and 3.
void SetCorner(EditFace* f, int k, float u0, float v0, float u1, float v1) {
  f->uv[k][0] = u0, f->uv[k][1] = v0, f->uv[k][2] = u1, f->uv[k][3] = v1;
}

// Clamps to 0..1 before scaling and rounds to nearest: 0.5 gives 127.5 and so 128. A NaN becomes
// 0, because fmax returns its other argument.
uint32_t ChannelByte(float c) { return uint32_t(std::lround(std::fmin(std::fmax(c, 0.0f), 1.0f) * 255.0f)); }

// Passes a failed build on as null. Otherwise the lump takes its own reference and the builder's
// is released.
Lump* MarkerLump(const char* name, Model* model) {
  if (!model) return nullptr;
  auto* lump = new Lump(XK_LUMP_TYPE_MODEL, name);
  Lump_SetObject(lump, model);
  model->Release();
  return lump;
}

} // namespace

// Needs edit data. Faces without a material keep their colours, and alpha is always full: red 1,
// green 0.5, blue 0 gives 0xFFFF8000.
void xk_Model_SetFaceColoursFromMaterials(Model* model) {
  for (EditFace& f : model->editData->faces) {
    if (!f.material) continue;
    const MaterialColour& c = f.material->diffuseColour;
    const uint32_t argb = 0xFF000000u | ChannelByte(c.red) << 16 | ChannelByte(c.green) << 8 | ChannelByte(c.blue);
    for (uint32_t& corner : f.colour) corner = argb;
  }
}

void xk_Model_BuildBox(const xkV3& min, const xkV3& max, Model* model) {
  if (!xk_Model_CreateEditData(model, 8, 12)) return;
  ModelEditData* e = model->editData;
  for (int i = 0; i < 8; ++i) {
    // The bits of the corner number pick max over min for x, y and z: corner 5 (binary 101) is max
    // x, min y, max z. The side table below relies on this numbering.
    e->vertices[size_t(i)].position = {(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z};
  }
  // Each side as four corners wound outwards: -x, +x, -y, +y, -z, +z.
  static constexpr int kSides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  static constexpr float kUv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  // Splits each side along the diagonal from its first to its third corner, so both triangles keep
  // the side's winding.
  static constexpr int kHalves[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int side = 0; side < 6; ++side) {
    for (int half = 0; half < 2; ++half) {
      EditFace& f = e->faces[size_t(side * 2 + half)];
      for (int k = 0; k < 3; ++k) {
        const int corner = kHalves[half][k];
        f.index[k] = kSides[side][corner];
        // The second texture set repeats five times across each side.
        SetCorner(&f, k, kUv[corner][0], kUv[corner][1], 5.0f * kUv[corner][0], 5.0f * kUv[corner][1]);
        f.colour[k] = 0xFFFFFFFF;
      }
    }
  }
  xk_Model_SetFaceColoursFromMaterials(model);
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
}

Model* xk_Model_CreateCube(const char* name, float size) {
  // Created empty, because the box builder sets up the edit data itself.
  Model* model = xk_Model_Create(0, 0);
  if (!model) return nullptr;
  xk_Model_SetName(model, name);
  const float h = size * 0.5f;
  xk_Model_BuildBox({-h, -h, -h}, {h, h, h}, model);
  return model;
}

Model* xk_PolyLine_BuildDiamondModel(Material* material, float width, float height, float depth) {
  Model* model = xk_Model_Create(6, 8);
  if (!model) return nullptr;
  ModelEditData* e = model->editData;
  // Point 0 is the top, 5 the bottom, and 1 to 4 lie around the middle. The first four faces meet
  // at the top and the last four at the bottom.
  const xkV3 points[6] = {{0, height / 2, 0},          {-width / 2, 0, -depth / 2}, {width / 2, 0, -depth / 2},
                          {-width / 2, 0, depth / 2}, {width / 2, 0, depth / 2},   {0, -height / 2, 0}};
  for (int i = 0; i < 6; ++i) e->vertices[size_t(i)].position = points[i];
  static constexpr int kFaces[8][3] = {{0, 2, 1}, {0, 4, 2}, {0, 3, 4}, {0, 1, 3}, {5, 1, 2}, {5, 2, 4}, {5, 4, 3}, {5, 3, 1}};
  static constexpr float kCorners[3][4] = {{0.5f, 0, -5, -2}, {1, 1, 5, 5}, {0, 1, 0, 5}};
  for (int i = 0; i < 8; ++i) {
    EditFace& f = e->faces[size_t(i)];
    f.material = material;
    for (int k = 0; k < 3; ++k) {
      f.index[k] = kFaces[i][k];
      SetCorner(&f, k, kCorners[k][0], kCorners[k][1], kCorners[k][2], kCorners[k][3]);
      f.colour[k] = 0xFFFFFFFF;
    }
  }
  xk_Model_SetFaceColoursFromMaterials(model);
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

// Builds a ten-sided cone that points down: a ring at y = 0, an apex at -length, and a flat base
// closed around a centre vertex.
Model* xk_PolyLine_BuildNodeModel(Material* material, float radius, float length) {
  constexpr int kRing = 10;
  Model* model = xk_Model_Create(kRing + 2, 2 * kRing);
  if (!model) return nullptr;
  ModelEditData* e = model->editData;
  const int apex = kRing, centre = kRing + 1;
  for (int i = 0; i < kRing; ++i) {
    // The angle falls by 36 degrees a step (360, 324, and so on), which sets the direction the
    // faces below are wound in.
    const float a = float(360 - 36 * i) * kDegrees;
    e->vertices[size_t(i)].position = {radius * std::sin(a), 0.0f, radius * std::cos(a)};
  }
  e->vertices[size_t(apex)].position = {0.0f, -length, 0.0f};
  e->vertices[size_t(centre)].position = {0.0f, 0.0f, 0.0f};
  float edge = 1.0f / 512.0f;
  if (material && !material->layers.empty() && material->layers[0].image && material->layers[0].image->height > 0) {
    // Half a texel of the first layer's image, so the side's v range stops short of the borders: a
    // height of 128 gives 1/256. The default of 1/512 suits a height of 256.
    edge = 0.5f / float(material->layers[0].image->height);
  }
  auto cylinderU = [&](int v) {
    const xkV3& p = e->vertices[size_t(v)].position;
    // Maps the angle around the axis from -180..180 degrees to 0..1.
    return std::atan2(p.x, p.z) / kDegrees / 360.0f + 0.5f;
  };
  for (int i = 0; i < kRing; ++i) {
    const int a = i, b = (i + 1) % kRing;
    EditFace& side = e->faces[size_t(i)];
    side.index[0] = apex, side.index[1] = a, side.index[2] = b;
    float ua = cylinderU(a), ub = cylinderU(b);
    if (std::fabs(ua - ub) > 0.5f) {
      // A face across the seam would otherwise run backwards over the whole texture. With 0.1 and
      // 1.0 the first becomes 1.1, and the apex gets their mean, 1.05.
      if (ua < ub) ua += 1.0f; else ub += 1.0f;
    }
    SetCorner(&side, 0, (ua + ub) * 0.5f, 1.0f - edge, 0, 0);
    SetCorner(&side, 1, ua, edge, 0, 0);
    SetCorner(&side, 2, ub, edge, 0, 0);
    EditFace& base = e->faces[size_t(kRing + i)];
    // The ring vertices are swapped against the side face, so the base faces the other way.
    base.index[0] = centre, base.index[1] = b, base.index[2] = a;
    for (int k = 0; k < 3; ++k) {
      xkV3 p = e->vertices[size_t(base.index[k])].position;
      const float r = std::sqrt(p.x * p.x + p.z * p.z);
      // Puts ring vertices on the unit circle whatever the radius. The centre has length 0, is not
      // divided, and lands at (0.5, 0.5).
      if (r > 0.0f) p.x /= r, p.z /= r;
      SetCorner(&base, k, p.x * 0.5f + 0.5f, p.z * 0.5f + 0.5f, 0, 0);
    }
    for (EditFace* f : {&side, &base}) {
      f->material = material;
      for (uint32_t& c : f->colour) c = 0xFFFFFFFF;
    }
  }
  xk_Model_SetFaceColoursFromMaterials(model);
  xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  return model;
}

Lump* xk_PolyLine_CreateDiamondLump(float width, float height, float depth, Material* material) {
  return MarkerLump("PolyLineDiamond", xk_PolyLine_BuildDiamondModel(material, width, height, depth));
}

Lump* xk_PolyLine_CreateNodeLump(float radius, float length, Material* material) {
  return MarkerLump("PolyLineNode", xk_PolyLine_BuildNodeModel(material, radius, length));
}

} // namespace XK
