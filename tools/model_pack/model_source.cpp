/*
 * Turns lines of model directives, or plain geometry from another tool, into engine models and
 * writes them to disk. BuildModelSource passes each line to one Source, which gathers vertices,
 * faces and bones, and Finish then builds the model from all of it. Material, group, offset and
 * scale are running state, so their order against the shapes matters, while the name, compression
 * and skinning apply to the whole model wherever they stand. Plain geometry skips Source but
 * shares CreateEditModel with it. A successful build hands one model reference to the caller,
 * which PackFile and CheckFile release themselves.
 */
#include "tools/model_pack/model_source.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/maths/matrix.h"
#include "engine/materials/material.h"
#include "engine/maths/vector.h"
#include "engine/scene/model/model_build.h"
#include "engine/scene/model/model_file.h"
#include "tools/common/replace_file.h"

namespace XK::ModelPack {

namespace {

constexpr float kPi = 3.14159265358979f;

// The parent is an index into bones_, or -1 for none. It must name a bone already listed, so a
// parent comes before its children. The position is kept as written: offset and scale do not touch
// it.
struct Bone {
  std::string name;
  int parent;
  xkV3 position;
};

// The model being assembled from the directives.
class Source {
public:
  // Drops the reference each material was created with. In BuildModelSource this runs after Finish
  // has built the geometry, so the faces' material pointers hold throughout the build.
  ~Source() {
    for (auto& [name, material] : materials_) material->Release();
  }
  bool Line(std::istringstream& in, const std::string& word, std::string* error);
  bool Finish(BuiltModel* out, std::string* error);

private:
  // Every vertex, typed or made by a shape, passes through here, so scale and offset work alike
  // for all. Scale comes first: with scale 3 and offset y 0.5, y = 1 becomes 3.5. Equal positions
  // are not merged, and the returned index is what faces refer to.
  int AddVertex(const xkV3& p) {
    vertices_.push_back({p.x * scale_ + offset_.x, p.y * scale_ + offset_.y, p.z * scale_ + offset_.z});
    return int(vertices_.size()) - 1;
  }
  void AddFace(int a, int b, int c, const float uv[3][2]);
  void AddQuad(int a, int b, int c, int d);
  void Box(const xkV3& lo, const xkV3& hi);
  void Plane(float x0, float y0, float x1, float y1, float z, int columns, int rows);
  void RoundedBox(float size, float radius, int steps);
  void Cylinder(float radius, float height, int sides, int rings);
  bool Extrude(float height, const std::vector<float>& xz, std::string* error);
  void Pips(float size, float depth);

  // Empty until a model directive is read, which is how Finish tells that there was none.
  std::string name_;
  bool compressed_ = false;
  // Points into materials_ and owns nothing. It is null until the first material directive, and
  // faces made before then have no material.
  Material* material_ = nullptr;
  // Shapes that need their own smoothing groups overwrite this and put it back before they return,
  // so the source's setting holds for the next directive.
  uint16_t group_ = 1;
  // Each offset directive replaces the last one; offsets do not add up. The same goes for scale_.
  xkV3 offset_{0, 0, 0};
  float scale_ = 1.0f;
  // One material per name. Naming it again with a new colour also recolours earlier faces, because
  // corner colours are only worked out in CreateEditModel.
  std::map<std::string, Material*> materials_;
  std::vector<xkV3> vertices_;
  std::vector<EditFace> faces_;
  std::vector<Bone> bones_;
  bool skin_ = false;
};

// The indices are not checked here: shapes pass ones they just made, and Line checks typed ones.
// White is the starting colour, which stays on faces without a material. A null uv gives zeros,
// and the one pair fills both halves of the four values.
void Source::AddFace(int a, int b, int c, const float uv[3][2]) {
  EditFace f{};
  f.index[0] = a, f.index[1] = b, f.index[2] = c;
  f.material = material_;
  f.group = group_;
  for (int k = 0; k < 3; ++k) {
    f.colour[k] = 0xFFFFFFFF;
    const float u = uv ? uv[k][0] : 0.0f, v = uv ? uv[k][1] : 0.0f;
    f.uv[k][0] = u, f.uv[k][1] = v, f.uv[k][2] = u, f.uv[k][3] = v;
  }
  faces_.push_back(f);
}

// Takes the corners in order round the quad and cuts it along a-c. Corner a gets (0, 1), b (1, 1),
// c (1, 0) and d (0, 0), and both triangles keep the quad's winding.
void Source::AddQuad(int a, int b, int c, int d) {
  static constexpr float kFirst[3][2] = {{0, 1}, {1, 1}, {1, 0}};
  static constexpr float kSecond[3][2] = {{0, 1}, {1, 0}, {0, 0}};
  AddFace(a, b, c, kFirst);
  AddFace(a, c, d, kSecond);
}

void Source::Box(const xkV3& lo, const xkV3& hi) {
  int corner[8];
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is thus high
  // x, low y, high z, and kSides relies on this numbering.
  for (int i = 0; i < 8; ++i) corner[i] = AddVertex({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  // Sides in the order -x, +x, -y, +y, -z, +z, each wound to face outwards when lo is below hi.
  static constexpr int kSides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
  const uint16_t saved = group_;
  for (int s = 0; s < 6; ++s) {
    // Sides share corner vertices but no group bit (masks 1, 2, 4 up to 32), which keeps the box's
    // edges hard.
    group_ = uint16_t(1u << s);
    AddQuad(corner[kSides[s][0]], corner[kSides[s][1]], corner[kSides[s][2]], corner[kSides[s][3]]);
  }
  group_ = saved;
}

// Makes (columns + 1) x (rows + 1) shared vertices, row by row: 12 by 5 cells give 78 vertices and
// 120 triangles. Line has made sure that neither count is zero, as both are divisors here.
void Source::Plane(float x0, float y0, float x1, float y1, float z, int columns, int rows) {
  const int first = int(vertices_.size());
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      AddVertex({x0 + (x1 - x0) * float(i) / float(columns), y0 + (y1 - y0) * float(j) / float(rows), z});
    }
  }
  // The winding of the box's side that faces -z.
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      // The cell's corner at low x and low y; the same column one row up lies columns + 1 further
      // on.
      const int a = first + j * (columns + 1) + i;
      AddQuad(a, a + columns + 1, a + columns + 2, a + 1);
    }
  }
}

void Source::RoundedBox(float size, float radius, int steps) {
  const float h = size * 0.5f, inner = h - radius;
  // Grid lines across a side: `steps` on each bevel at even angles (0 to 45 degrees, the other
  // 45 belong to the neighbouring side) and the flat middle as one cell. Lines spread evenly over
  // the whole side left the bevel a single coarse row whose averaged normals drew dark bands.
  std::vector<float> lines;
  // The push-out below turns a distance of radius * tan(angle) into a point at that angle on the
  // bevel. With 4 steps the rows are 11.25 degrees apart. Counting k down keeps the lines in
  // rising order, and k = steps gives tan 45 = 1, the outer edge at -h.
  for (int k = steps; k > 0; --k) lines.push_back(-inner - radius * std::tan(0.25f * kPi * float(k) / float(steps)));
  lines.push_back(-inner);
  lines.push_back(inner);
  for (int k = 1; k <= steps; ++k) lines.push_back(inner + radius * std::tan(0.25f * kPi * float(k) / float(steps)));
  // There are 2 * steps + 2 lines, so 4 steps give 9 cells each way: 8 on the bevels and 1 in the
  // middle.
  const int n = int(lines.size()) - 1;
  // Each side a grid of n x n cells; points pushed out from the inner box by the radius.
  static constexpr int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
  static constexpr float kSign[6] = {1, -1, 1, -1, 1, -1};
  for (int side = 0; side < 6; ++side) {
    // Each side gets its own vertices, so points on an edge between two sides exist twice at the
    // same place.
    const int first = int(vertices_.size());
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        float p[3];
        p[kAxes[side][2]] = kSign[side] * h;
        p[kAxes[side][0]] = lines[size_t(i)];
        p[kAxes[side][1]] = lines[size_t(j)];
        // q is the nearest point of the inner box, and the vertex ends up exactly one radius from
        // it. For size 1 and radius 0.12 the inner box reaches 0.38: a point in the flat middle
        // stays at 0.5, while the corner (0.5, 0.5, 0.5) is drawn in to about 0.449 on each axis.
        xkV3 q = {std::fmax(-inner, std::fmin(inner, p[0])), std::fmax(-inner, std::fmin(inner, p[1])),
                  std::fmax(-inner, std::fmin(inner, p[2]))};
        xkV3 out = {p[0] - q.x, p[1] - q.y, p[2] - q.z};
        xk_V3_Normalise(&out);
        xk_V3_AddScaled(&q, out, radius);
        AddVertex(q);
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const int a = first + j * (n + 1) + i;
        // The even sides' axes turn right-handed towards +normal, the odd ones' towards -normal,
        // so one winding faces out on every side.
        AddQuad(a, a + 1, a + n + 2, a + n + 1);
      }
    }
  }
}

// Lays rings + 1 circles of vertices from the bottom up, then the two cap centres. With 12 sides
// and 3 rings that is 48 circle vertices, centres 48 and 49, and 72 wall plus 24 cap triangles.
void Source::Cylinder(float radius, float height, int sides, int rings) {
  const int first = int(vertices_.size());
  for (int r = 0; r <= rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      const float a = 2.0f * kPi * float(s) / float(sides);
      // The minus on z goes with the corner order of the walls and caps below; changing one alone
      // would turn the faces inwards.
      AddVertex({radius * std::cos(a), height * float(r) / float(rings), -radius * std::sin(a)});
    }
  }
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      // The remainder joins the last side to the first, so there is no doubled seam column.
      const int a = first + r * sides + s, b = first + r * sides + (s + 1) % sides;
      AddQuad(a, b, b + sides, a + sides);
    }
  }
  const uint16_t saved = group_;
  // Group 0 gives the caps hard edges, so the rim does not blend into the walls, which keep the
  // source's own group.
  group_ = 0;
  const int bottom = AddVertex({0, 0, 0}), top = AddVertex({0, height, 0});
  for (int s = 0; s < sides; ++s) {
    const int a = first + s, b = first + (s + 1) % sides;
    AddFace(bottom, b, a, nullptr);
    // Adding rings * sides moves an index from the bottom circle to the top one.
    AddFace(top, a + rings * sides, b + rings * sides, nullptr);
  }
  group_ = saved;
}

// The list holds x and z in turn, so an odd count means half a pair. Both checks come before any
// vertex is added.
bool Source::Extrude(float height, const std::vector<float>& xz, std::string* error) {
  const int n = int(xz.size() / 2);
  if (n < 3 || xz.size() % 2) {
    *error = "extrude needs a height and at least three x z pairs";
    return false;
  }
  const int first = int(vertices_.size());
  for (int i = 0; i < n; ++i) AddVertex({xz[size_t(2 * i)], 0.0f, xz[size_t(2 * i + 1)]});
  // Top corner i lies exactly n after bottom corner i, which the walls and caps below count on.
  for (int i = 0; i < n; ++i) AddVertex({xz[size_t(2 * i)], height, xz[size_t(2 * i + 1)]});
  const uint16_t saved = group_;
  for (int i = 0; i < n; ++i) {
    // Consecutive walls take bits 0 to 13 in turn, which leaves 0x8000 to the caps.
    group_ = uint16_t(1u << (i % 14));
    const int a = first + i, b = first + (i + 1) % n;
    AddQuad(b, a, a + n, b + n);
  }
  group_ = 0x8000;
  // Each cap is a fan from corner 0 with n - 2 triangles, two for a square. This fits outlines
  // where straight lines from corner 0 to the others stay inside.
  for (int i = 1; i + 1 < n; ++i) {
    AddFace(first + n, first + n + i, first + n + i + 1, nullptr);
    AddFace(first, first + i + 1, first + i, nullptr);
  }
  group_ = saved;
  return true;
}

void Source::Pips(float size, float lift) {
  // Round pips on a 3 x 3 grid per face (opposite faces add up to seven): flat discs of 24
  // segments standing `lift` off the face, so they never fight the face for depth.
  static constexpr int kSegments = 24;
  // Indexed by the value itself, hence the empty row 0. Short rows are filled up with zeros, so
  // only the first `value` entries of a row may be read.
  static constexpr int kLayouts[7][6][2] = {
      {}, {{0, 0}}, {{-1, -1}, {1, 1}}, {{-1, -1}, {0, 0}, {1, 1}},
      {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}, {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
      {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}}};
  // For size 1 the pip centres sit up to 0.27 from the middle and the discs reach 0.355. That
  // stays on the flat part of a rounded box of radius 0.12, which ends at 0.38.
  const float h = size * 0.5f, step = size * 0.27f, pip = size * kDiePipRadius;
  const uint16_t saved = group_;
  group_ = 0;
  for (int value = 1; value <= 6; ++value) {
    const DieFace& face = kDieFaces[value - 1];
    // Taking the next two axes in cyclic order makes a turn from u to v face +axis, which the
    // winding below depends on.
    const int u = (face.axis + 1) % 3, v = (face.axis + 2) % 3;
    for (int k = 0; k < value; ++k) {
      float c[3];
      // With size 1 and lift 0.004 the disc lies at 0.504 from the centre. Pips assume a cube
      // centred on the origin; offset and scale then move them like any shape.
      c[face.axis] = face.sign * (h + lift);
      c[u] = kLayouts[value][k][0] * step;
      c[v] = kLayouts[value][k][1] * step;
      const int centre = AddVertex({c[0], c[1], c[2]});
      for (int s = 0; s < kSegments; ++s) {
        const float a = 2.0f * kPi * float(s) / float(kSegments);
        float p[3] = {c[0], c[1], c[2]};
        p[u] += pip * std::cos(a);
        p[v] += pip * std::sin(a);
        AddVertex({p[0], p[1], p[2]});
      }
      // Turning from u towards v faces +axis: reversed on the negative faces.
      for (int s = 0; s < kSegments; ++s) {
        const int a = centre + 1 + s, b = centre + 1 + (s + 1) % kSegments;
        if (face.sign > 0) AddFace(centre, a, b, nullptr);
        else AddFace(centre, b, a, nullptr);
      }
    }
  }
  group_ = saved;
}

// On failure the stream stays failed and the earlier entries of `out` are already overwritten, so
// callers use the values only after a true result.
bool ReadFloats(std::istringstream& in, float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!(in >> out[i])) return false;
  }
  return true;
}

// Handles one directive whose first word is already taken off the stream. In the error returns the
// comma assigns the message first and then yields false. Values in f and n are looked at only once
// their read succeeded, so the order of the || tests matters. Words after those a directive reads
// are ignored.
bool Source::Line(std::istringstream& in, const std::string& word, std::string* error) {
  float f[6];
  int n[3];
  if (word == "model") {
    if (!(in >> name_) || name_.empty()) return *error = "model needs a name", false;
  } else if (word == "compressed") {
    compressed_ = true;
  } else if (word == "material") {
    std::string name;
    if (!(in >> name)) return *error = "material needs a name", false;
    // A reference to the map's slot: a new name makes a null slot, which the next line fills.
    Material*& material = materials_[name];
    if (!material) material = new Material(name.c_str());
    // The colour is optional. Without three numbers the material keeps the colour it has.
    if (ReadFloats(in, f, 3)) material->diffuseColour = {f[0], f[1], f[2], 1.0f};
    material_ = material;
  } else if (word == "group") {
    // Read as an int, so that -1 or 70000 is refused instead of being cut to 16 bits.
    if (!(in >> n[0]) || n[0] < 0 || n[0] > 0xFFFF) return *error = "group needs a mask 0-65535", false;
    group_ = uint16_t(n[0]);
  } else if (word == "offset") {
    if (!ReadFloats(in, f, 3)) return *error = "offset needs x y z", false;
    offset_ = {f[0], f[1], f[2]};
  } else if (word == "scale") {
    if (!ReadFloats(in, f, 1) || !(f[0] > 0.0f) || f[0] > 1000.0f) return *error = "scale needs a factor above 0", false;
    scale_ = f[0];
  } else if (word == "vertex") {
    if (!ReadFloats(in, f, 3)) return *error = "vertex needs x y z", false;
    AddVertex({f[0], f[1], f[2]});
  } else if (word == "face") {
    if (!(in >> n[0] >> n[1] >> n[2])) return *error = "face needs three vertex indices", false;
    for (int k = 0; k < 3; ++k) {
      // Vertices made by shapes count too: after one box the first typed vertex has index 8.
      if (n[k] < 0 || n[k] >= int(vertices_.size())) return *error = "face names a vertex not yet given", false;
    }
    AddFace(n[0], n[1], n[2], nullptr);
  } else if (word == "box") {
    if (!ReadFloats(in, f, 6)) return *error = "box needs two corners", false;
    Box({f[0], f[1], f[2]}, {f[3], f[4], f[5]});
  } else if (word == "plane") {
    // At least one column and row keeps Plane from dividing by zero, and ordered corners keep its
    // winding facing -z.
    if (!ReadFloats(in, f, 5) || !(in >> n[0] >> n[1]) || n[0] < 1 || n[0] > 256 || n[1] < 1 || n[1] > 256 ||
        !(f[2] > f[0]) || !(f[3] > f[1])) {
      return *error = "plane needs two corners (x0 y0 below x1 y1), a depth and 1-256 columns and rows", false;
    }
    Plane(f[0], f[1], f[2], f[3], f[4], n[0], n[1]);
  } else if (word == "rounded_box") {
    // With more than half the size as radius the inner box would have a negative extent. Size 1
    // takes a radius of 0.5 but not 0.8.
    if (!ReadFloats(in, f, 2) || !(in >> n[0]) || n[0] < 1 || n[0] > 64 || f[1] < 0 || f[1] * 2 > f[0]) {
      return *error = "rounded_box needs a size, a radius up to half of it and 1-64 steps", false;
    }
    RoundedBox(f[0], f[1], n[0]);
  } else if (word == "cylinder") {
    if (!ReadFloats(in, f, 2) || !(in >> n[0] >> n[1]) || n[0] < 3 || n[0] > 256 || n[1] < 1 || n[1] > 256) {
      return *error = "cylinder needs a radius, a height, 3-256 sides and 1-256 rings", false;
    }
    Cylinder(f[0], f[1], n[0], n[1]);
  } else if (word == "extrude") {
    float height;
    std::vector<float> xz;
    if (!(in >> height)) return *error = "extrude needs a height", false;
    // Reads up to the end of the line or the first word that is no number; Extrude then judges the
    // count.
    for (float v; in >> v;) xz.push_back(v);
    return Extrude(height, xz, error);
  } else if (word == "pips") {
    if (!ReadFloats(in, f, 2)) return *error = "pips needs a size and a lift", false;
    Pips(f[0], f[1]);
  } else if (word == "bone") {
    std::string name, parent;
    if (!(in >> name >> parent) || !ReadFloats(in, f, 3) || name.size() > 31) {
      return *error = "bone needs a name (31 characters at most), a parent and x y z", false;
    }
    int parentIndex = -1;
    if (parent != "-") {
      for (size_t b = 0; b < bones_.size(); ++b) {
        // The search does not stop at a match, so of several bones with one name the latest
        // becomes the parent.
        if (bones_[b].name == parent) parentIndex = int(b);
      }
      if (parentIndex < 0) return *error = "bone parent " + parent + " is not an earlier bone", false;
    }
    // The limit also keeps parent indices within the int8_t that Finish stores them in.
    if (bones_.size() >= size_t(XK_SKELETON_MAX_BONES)) return *error = "more than 100 bones", false;
    bones_.push_back({name, parentIndex, {f[0], f[1], f[2]}});
  } else if (word == "skin_along_y") {
    if (bones_.empty()) return *error = "skin_along_y needs bones first", false;
    // Only sets a flag. Finish works out the weights, so bones and vertices given after this line
    // take part as well.
    skin_ = true;
  } else {
    return *error = "unknown directive " + word, false;
  }
  return true;
}

// A new model holding the vertices and faces, each corner coloured by its face's material colour.
Model* CreateEditModel(const std::string& name, const std::vector<xkV3>& vertices, const std::vector<EditFace>& faces) {
  Model* model = xk_Model_Create(int(vertices.size()), int(faces.size()));
  if (!model) return nullptr;
  xk_Model_SetName(model, name.c_str());
  for (size_t v = 0; v < vertices.size(); ++v) model->editData->vertices[v].position = vertices[v];
  std::copy(faces.begin(), faces.end(), model->editData->faces.begin());
  for (EditFace& f : model->editData->faces) {
    if (!f.material) continue;
    const MaterialColour& c = f.material->diffuseColour;
    // Clamping before scaling keeps a component from spilling into its neighbour. The layout is
    // alpha, red, green, blue from the top byte: 0.5 becomes 128, and pure red 0xFFFF0000.
    const auto byte = [](float x) { return uint32_t(std::lround(std::fmin(std::fmax(x, 0.0f), 1.0f) * 255.0f)); };
    for (uint32_t& colour : f.colour) colour = 0xFF000000u | byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
  }
  return model;
}

// Checks the whole source, fills in the edit data and only then builds the geometry. `out` is
// written on success alone, so after a failure there is nothing for the caller to release.
bool Source::Finish(BuiltModel* out, std::string* error) {
  if (name_.empty()) return *error = "no model directive", false;
  if (faces_.empty()) return *error = "the model has no faces", false;
  Model* model = CreateEditModel(name_, vertices_, faces_);
  if (!model) return *error = "out of memory", false;
  if (compressed_) model->flags2 |= XK_MODEL2_COMPRESSED;
  if (skin_) model->flags |= XK_MODEL_SKINNED;
  ModelEditData* e = model->editData;
  if (skin_) {
    e->flags |= XK_EDIT_HAS_SKIN;
    e->skin = new ModelSkin();
    for (const Bone& b : bones_) {
      SkinBone bone{};
      std::strncpy(bone.name, b.name.c_str(), sizeof bone.name - 1);
      bone.value = int8_t(b.parent);
      // The bind pose has no rotation, just the bone's position in model space, not relative to
      // its parent.
      xk_M34_SetIdentity(&bone.bind);
      bone.bind.t = b.position;
      e->skin->bones.push_back(bone);
    }
    e->skin->vertices.resize(vertices_.size());
    for (size_t v = 0; v < vertices_.size(); ++v) {
      SkinVertex& w = e->skin->vertices[v];
      w = SkinVertex{};
      // The two bones whose heights bracket the vertex, blended linearly between them.
      const float y = vertices_[v].y;
      size_t below = 0, above = 0;
      // Starts from the lowest and the highest bone, so that the second pass can move both towards
      // y: below up to the highest bone not over it, above down to the lowest bone not under it.
      for (size_t b = 0; b < bones_.size(); ++b) {
        const float by = bones_[b].position.y;
        if (by < bones_[below].position.y) below = b;
        if (by > bones_[above].position.y) above = b;
      }
      for (size_t b = 0; b < bones_.size(); ++b) {
        const float by = bones_[b].position.y;
        if (by <= y && by > bones_[below].position.y) below = b;
        if (by >= y && by < bones_[above].position.y) above = b;
      }
      // Beyond either end of the skeleton the vertex hangs on the end bone alone. With bones at 0
      // and 2, y = 5 follows the one at 2.
      if (bones_[below].position.y > y) above = below;
      if (bones_[above].position.y < y) below = above;
      const float span = bones_[above].position.y - bones_[below].position.y;
      // Bones at y 0 and 2 and a vertex at 0.5 give t = 0.25, so weights of 0.75 and 0.25. A
      // vertex level with a bone has span 0 and takes that bone with weight 1, without a division.
      const float t = span > 0.0f ? (y - bones_[below].position.y) / span : 0.0f;
      w.count = below == above ? 1 : 2;
      w.bone[0] = uint16_t(below), w.weight[0] = below == above ? 1.0f : 1.0f - t;
      w.bone[1] = uint16_t(above), w.weight[1] = t;
    }
  }
  const int result = xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL);
  // A skinned model must also have come out with a skeleton. Until `out` is set the model belongs
  // to this function, hence the release.
  if (result != 0 || !model->geometry || (skin_ && !model->geometry->skeleton)) {
    model->Release();
    return *error = "the geometry could not be built", false;
  }
  out->name = name_;
  out->model = model;
  return true;
}

} // namespace

bool BuildModelSource(const std::string& text, BuiltModel* out, std::string* error) {
  Source source;
  std::istringstream lines(text);
  std::string line;
  // Blank and comment lines are counted as well, so the number matches what an editor shows.
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    std::string message;
    if (!source.Line(in, word, &message)) {
      *error = "line " + std::to_string(number) + ": " + message;
      return false;
    }
  }
  // Errors from here carry no line number, since they concern the source as a whole.
  return source.Finish(out, error);
}

namespace {

bool BuildFile(const char* sourcePath, BuiltModel* built, std::string* error) {
  std::ifstream file(sourcePath, std::ios::binary);
  if (!file) return *error = std::string("cannot read ") + sourcePath, false;
  std::ostringstream text;
  // An empty file leaves an empty text, which Finish then reports as having no model directive.
  text << file.rdbuf();
  if (!BuildModelSource(text.str(), built, error)) {
    *error = std::string(sourcePath) + ": " + *error;
    return false;
  }
  return true;
}

} // namespace

// Runs the full build including the geometry, so it finds every error that PackFile would except a
// failed write.
bool CheckFile(const char* sourcePath, std::string* error) {
  BuiltModel built;
  if (!BuildFile(sourcePath, &built, error)) return false;
  built.model->Release();
  return true;
}

bool WriteModel(const BuiltModel& built, const char* outDir, std::string* error) {
  std::vector<uint8_t> bytes;
  xk_Model_Write(&bytes, built.model, false, true);
  // The file is named after the model directive, not the source file: folder `out` and model Die
  // give out/Die.MDL.
  const std::string path = std::string(outDir) + "/" + built.name + ".MDL";
  if (!xk_Tool_ReplaceFile(path.c_str(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return *error = "cannot write " + path, false;
  }
  return true;
}

bool PackFile(const char* sourcePath, const char* outDir, std::string* error) {
  BuiltModel built;
  if (!BuildFile(sourcePath, &built, error)) return false;
  // The result is kept so that the model is released whether or not the write worked.
  const bool written = WriteModel(built, outDir, error);
  built.model->Release();
  return written;
}

bool BuildPlainModel(const PlainModel& plain, BuiltModel* out, std::string* error) {
  if (plain.name.empty() || plain.faces.empty()) return *error = plain.name + ": the model has no name or no faces", false;
  std::vector<Material*> materials;
  for (const PlainMaterial& m : plain.materials) {
    materials.push_back(new Material(m.name.c_str()));
    materials.back()->diffuseColour = {m.red, m.green, m.blue, 1.0f};
  }
  std::vector<EditFace> faces;
  // Once false it stays false. The later tests are then skipped, so no bad index is ever used to
  // look something up.
  bool valid = true;
  for (const PlainFace& p : plain.faces) {
    EditFace f{};
    valid = valid && p.material >= 0 && size_t(p.material) < materials.size();
    f.material = valid ? materials[size_t(p.material)] : nullptr;
    f.group = p.group;
    for (int k = 0; k < 3; ++k) {
      // The test for a negative index must come first, as the cast to size_t would make it a huge
      // number.
      valid = valid && p.index[k] >= 0 && size_t(p.index[k]) < plain.vertices.size();
      if (!valid) break;
      f.index[k] = p.index[k];
      const xkV3& v = plain.vertices[size_t(p.index[k])];
      f.uv[k][0] = f.uv[k][2] = v.x;
      f.uv[k][1] = f.uv[k][3] = v.z;
    }
    faces.push_back(f);
  }
  Model* model = valid ? CreateEditModel(plain.name, plain.vertices, faces) : nullptr;
  const int result = model ? xk_Model_BuildGeometry(model, nullptr, XK_BUILD_ALL) : -1;
  // Released here once, after the build has used them, so each return below is free of this duty.
  for (Material* m : materials) m->Release();
  if (!valid) return *error = plain.name + ": a face names a missing vertex or material", false;
  // A null model has result -1, so the || stops before model->geometry is read.
  if (result != 0 || !model->geometry) {
    if (model) model->Release();
    return *error = plain.name + ": the geometry could not be built", false;
  }
  out->name = plain.name;
  out->model = model;
  return true;
}

} // namespace XK::ModelPack
