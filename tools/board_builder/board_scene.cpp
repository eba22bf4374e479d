#include "tools/board_builder/board_scene.h"

#include "tools/board_builder/board_simplify.h"
#include "tools/board_builder/board_warp.h"

#include "engine/scene/lump_object.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace BoardBuilder {
namespace {

// Cells a cut reaches beyond the cells it shows: the fields' tails and the warp.
constexpr int kCutMargin = 1 + int(kWarpReach + 0.999f);

using XK::ModelPack::PlainModel;
using XK::SceneNode;

// Field levels: a country is where its field is above kTile, its rim the part below kTile + 0.2;
// land lies under every country and reaches a little into the sea.
constexpr float kTile = 0.6f;
constexpr float kLand = 0.3f;
constexpr float kContinent = 0.55f;

// The feature models a country can show, by map-file feature tag, with their anchor names.
const std::pair<const char*, const char*> kAnchors[] = {
    {"BARRACKS", "barracks"}, {"CRYPT", "crypt"}, {"MINERAL_MINE", "mine"}, {"ORE_MINE", "geothermal"},
    {"REFINERY", "solar"}};

// The map-feature parts: feature tag, lump name, and the group lump the part sits under.
struct FeaturePart {
  const char* tag;
  const char* lump;
  const char* group;
};
const FeaturePart kFeatureParts[] = {
    {"BARRACKS", "missile", nullptr},         {"LAVA_PLANE", "volcano", nullptr},
    {"DAM1", "dam1", "dam"},                  {"DAM2", "dam2", "dam"},
    {"TEMPLE_EARTH", "temple_earth", "temple"}, {"TEMPLE_FIRE", "temple_fire", "temple"},
    {"TEMPLE_WATER", "temple_water", "temple"}};

bool Has(const MapSource::Country& country, const std::string& tag) {
  for (const std::string& f : country.features)
    if (f == tag) return true;
  return false;
}

PlainModel ToModel(const std::string& name, const Mesh& mesh, const char* material, float r, float g, float b) {
  PlainModel model;
  model.name = name;
  model.vertices = mesh.vertices;
  model.materials.push_back({material, r, g, b});
  for (const Mesh::Face& f : mesh.faces) model.faces.push_back({{f.index[0], f.index[1], f.index[2]}, 0, f.group});
  return model;
}

// Moves a mesh so that `origin` becomes its origin (the lump holding it stands there).
void Shift(Mesh* mesh, const xkV3& origin) {
  for (xkV3& v : mesh->vertices) v = {v.x - origin.x, v.y - origin.y, v.z - origin.z};
}

// A flat quad of a mesh, seen from above.
void AddQuad(Mesh* mesh, const xkV3 (&corners)[4], uint16_t group) {
  const int first = int(mesh->vertices.size());
  for (const xkV3& c : corners) mesh->vertices.push_back(c);
  mesh->faces.push_back({{first, first + 1, first + 2}, group});
  mesh->faces.push_back({{first, first + 2, first + 3}, group});
}

// Keeps every quad's front upwards: (b - a) x (c - a) must point to +y.
void FaceUp(Mesh* mesh) {
  for (Mesh::Face& f : mesh->faces) {
    const xkV3 &a = mesh->vertices[size_t(f.index[0])], &b = mesh->vertices[size_t(f.index[1])],
               &c = mesh->vertices[size_t(f.index[2])];
    const float y = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
    if (y < 0) std::swap(f.index[1], f.index[2]);
  }
}

class Builder {
public:
  Builder(const MapSource::Map& map, const Props& parts, Board* out, float tolerance, BoardEdges edges)
      : map_(map), parts_(parts), out_(out), tolerance_(tolerance), edges_(edges) {}

  bool Run(std::string* error) {
    out_->folder = map_.scene;
    out_->layout = layout_ = MakeLayout(map_);
    SceneNode& root = out_->scene = GroupNode(map_.scene + "_map", {0, 0, 0});
    root.children.push_back(Background());
    root.children.push_back(Connections());
    for (size_t c = 0; c < map_.continents.size(); ++c) root.children.push_back(Continent(int(c)));
    return FeatureParts(&root, error);
  }

private:
  std::string ModelName(const std::string& what) const { return map_.scene + "_" + what; }

  xkV3 World(float u, float v, float y) const { return {layout_.X(u), y, layout_.Z(v)}; }

  SceneNode AddModel(const std::string& lump, const std::string& what, const Mesh& mesh, const char* material,
                     float r, float g, float b, const xkV3& at) {
    out_->models.push_back(ToModel(ModelName(what), mesh, material, r, g, b));
    return ModelNode(lump, ModelName(what), at);
  }

  // Sea as wide as the wrap spacing (on a map that does not wrap, twice the grid, so that the
  // background's copies stand off the screen; a plate, the grid and its margin), and the land
  // under all countries.
  SceneNode Background() {
    const float plateMargin = kPlateMarginCells * layout_.cell;
    const float halfWidth = edges_ == BoardEdges::Plate ? layout_.Width() * 0.5f + (layout_.wraps ? 0.0f : plateMargin)
                                                        : layout_.Width() * (layout_.wraps ? 0.5f : 1.0f);
    const float halfDepth = edges_ == BoardEdges::Plate ? layout_.Depth() * 0.5f + plateMargin : layout_.Depth() * 1.25f;
    plateHalfWidth_ = halfWidth;
    Mesh sea;
    AddQuad(&sea, {{-halfWidth, kSeaY, -halfDepth}, {halfWidth, kSeaY, -halfDepth}, {halfWidth, kSeaY, halfDepth},
                   {-halfWidth, kSeaY, halfDepth}}, 1);
    FaceUp(&sea);
    out_->groundExtent = {-halfWidth, halfWidth, -halfDepth, halfDepth};
    const std::string ground = map_.scene + kGroundSuffix;
    SceneNode background = AddModel("background", "sea", sea, ground.c_str(), 1, 1, 1, {0, 0, 0});
    Mesh land;
    Cut cut;
    cut.lo = kLand;
    cut.slope = {kLand, kSeaY * 0.5f, 0.5f, kLandY};
    cut.walls = true;
    cut.wallBottom = kSeaY;
    const int margin = layout_.wraps ? 0 : kCutMargin;
    AddCut(map_, layout_, [](char c) { return c != '.'; }, -margin, -kCutMargin, layout_.columns + margin,
           layout_.rows + kCutMargin,
           cut, &land);
    Simplify({&land}, tolerance_);
    const std::string landGround = map_.scene + kLandSuffix;
    background.children.push_back(AddModel("land", "land", land, landGround.c_str(), 1, 1, 1, {0, 0, 0}));
    return background;
  }

  // Dashes along each sea link, from label point to label point; land covers the dashes that run
  // over it. On a wrapping map a link shorter across the seam is drawn that way, once from each
  // side, and the copies of this lump complete it; on a plate each side ends at the plate's edge.
  SceneNode Connections() {
    Mesh dashes;
    const float width = std::min(0.12f * layout_.cell, 0.03f), dash = std::min(0.5f * layout_.cell, 0.15f);
    for (const MapSource::Country& a : map_.countries) {
      for (const auto& [continent, index] : a.links) {
        const MapSource::Country& b = map_.countries[size_t(map_.continents[size_t(continent)].countries[size_t(index)])];
        if (b.cell <= a.cell || Touch(a.cell, b.cell)) continue;
        const xkV3 pa = Label(a.cell), pb = Label(b.cell);
        float dx = pb.x - pa.x;
        if (layout_.wraps && std::fabs(dx) > 0.5f * layout_.Width()) {
          dx -= std::copysign(layout_.Width(), dx);
          Dashes(pa, {pa.x + dx, 0, pb.z}, width, dash, &dashes);
          Dashes({pb.x - dx, 0, pa.z}, pb, width, dash, &dashes);
        } else {
          Dashes(pa, pb, width, dash, &dashes);
        }
      }
    }
    if (dashes.faces.empty()) return GroupNode("connections", {0, 0, 0});
    return AddModel("connections", "links", dashes, kLinkMaterial, 0.93f, 0.91f, 0.82f, {0, 0, 0});
  }

  bool Touch(char a, char b) const {
    for (int r = 0; r < layout_.rows; ++r)
      for (int c = 0; c < layout_.columns; ++c)
        if (CellAt(map_, layout_, r, c) == a &&
            (CellAt(map_, layout_, r + 1, c) == b || CellAt(map_, layout_, r - 1, c) == b ||
             CellAt(map_, layout_, r, c + 1) == b || CellAt(map_, layout_, r, c - 1) == b))
          return true;
    return false;
  }

  void Dashes(const xkV3& from, const xkV3& to, float width, float dash, Mesh* mesh) const {
    const float dx = to.x - from.x, dz = to.z - from.z, length = std::hypot(dx, dz);
    if (length < 1e-4f) return;
    const float ux = dx / length, uz = dz / length, nx = -uz * width * 0.5f, nz = ux * width * 0.5f;
    const float y = kSeaY + 0.01f;
    // On a plate a dash stops at its left and right edges (less the dash's half width).
    float lo = 0, hi = length;
    if (edges_ == BoardEdges::Plate && std::fabs(ux) > 1e-6f) {
      const float limit = plateHalfWidth_ - width * 0.5f;
      const float s0 = (-limit - from.x) / ux, s1 = (limit - from.x) / ux;
      lo = std::max(lo, std::min(s0, s1));
      hi = std::min(hi, std::max(s0, s1));
    }
    for (float s = 0; s + dash * 0.5f < length; s += dash * 1.6f) {
      const float e = std::min(std::min(s + dash, length), hi);
      if (e <= lo || s >= hi) continue;
      const float start = std::max(s, lo);
      if (e - start < 1e-4f) continue;
      const xkV3 a = {from.x + ux * start, y, from.z + uz * start}, b = {from.x + ux * e, y, from.z + uz * e};
      AddQuad(mesh, {{a.x + nx, y, a.z + nz}, {b.x + nx, y, b.z + nz}, {b.x - nx, y, b.z - nz}, {a.x - nx, y, a.z - nz}},
              1);
    }
    FaceUp(mesh);
  }

  xkV3 Label(char cell) {
    auto found = labels_.find(cell);
    if (found == labels_.end()) {
      const auto place = PlacesInside(map_, layout_, cell, 1).front();
      found = labels_.emplace(cell, World(place.first, place.second, kTileY)).first;
    }
    return found->second;
  }

  // The continent: its outline first (so the wrap copies of the continent's first child are the
  // outline's), then its countries.
  SceneNode Continent(int index) {
    const MapSource::Continent& continent = map_.continents[size_t(index)];
    SceneNode node = GroupNode(continent.nameId, {0, 0, 0});
    CellBox box{1 << 30, 1 << 30, -1, -1};
    for (int position : continent.countries) {
      const CellBox b = CountryCells(map_, map_.countries[size_t(position)].cell);
      box = {std::min(box.u0, b.u0), std::min(box.v0, b.v0), std::max(box.u1, b.u1), std::max(box.v1, b.v1)};
    }
    const CellTest in = [&](char c) {
      for (int position : continent.countries)
        if (map_.countries[size_t(position)].cell == c) return true;
      return false;
    };
    Mesh outline;
    Cut cut;
    cut.lo = kContinent;
    cut.hi = kTile + 0.15f;
    cut.slope = {0, kTileY + 0.004f, 1, kTileY + 0.004f};
    AddCut(map_, layout_, in, box.u0 - kCutMargin, box.v0 - kCutMargin, box.u1 + kCutMargin, box.v1 + kCutMargin, cut, &outline);
    Simplify({&outline}, tolerance_);
    // The colour file's continent border (a light cyan that is no owner's colour).
    node.children.push_back(
        AddModel(continent.nameId + "_border", continent.nameId + "_border", outline, kHighlightMaterial, 0.27f, 0.86f, 0.92f,
                 {0, 0, 0}));
    for (int position : continent.countries) node.children.push_back(Country(map_.countries[size_t(position)]));
    return node;
  }

  SceneNode Country(const MapSource::Country& country) {
    const char cell = country.cell;
    const int anchors = 2 + int(std::size(kAnchors));
    const std::vector<std::pair<float, float>> places = PlacesInside(map_, layout_, cell, anchors);
    const xkV3 label = Label(cell);
    const xkV3 origin = {label.x, 0, label.z};
    SceneNode node = GroupNode(country.nameId, origin);

    Mesh tile, rim;
    CountryShape(map_, layout_, cell, &tile, &rim, tolerance_);
    Shift(&tile, origin);
    node.children.push_back(AddModel(country.nameId + "_land", country.nameId + "_land", tile,
                                     (map_.scene + kCountrySuffix).c_str(), 0.8f, 0.8f, 0.8f, {0, 0, 0}));
    Shift(&rim, origin);
    node.children.push_back(
        AddModel(country.nameId + "01", country.nameId + "01", rim, kRimMaterial, 0.1f, 0.1f, 0.11f, {0, 0, 0}));

    node.children.push_back(GroupNode("troop", {0, kTileY, 0}));
    // The city (a capital stands there too) beside the troops, then each feature's own place.
    size_t next = 1;
    const auto anchor = [&](const char* name) {
      const auto [u, v] = places[std::min(next++, places.size() - 1)];
      const xkV3 p = World(u, v, kTileY);
      node.children.push_back(GroupNode(name, {p.x - origin.x, 0, p.z - origin.z}));
    };
    anchor("city");
    for (const auto& [tag, name] : kAnchors)
      if (Has(country, tag)) anchor(name);
    anchorsByCountry_[cell] = node.children;
    return node;
  }

  // Each map-feature part on the first country holding its feature, at that country's first free
  // anchor (or its label point); a group lump (dam, temple) stands at the middle of its parts.
  bool FeatureParts(SceneNode* root, std::string* error) {
    std::map<std::string, SceneNode> groups;
    for (const FeaturePart& f : kFeatureParts) {
      const MapSource::Country* holder = nullptr;
      for (const MapSource::Country& country : map_.countries)
        if (!holder && Has(country, f.tag)) holder = &country;
      if (!holder) continue;
      const PropLump* part = parts_.Part(f.lump);
      if (!part) return *error = std::string("no part '") + f.lump + "' for the map feature " + f.tag, false;
      xkV3 at = Label(holder->cell);
      const std::vector<SceneNode>& anchors = anchorsByCountry_[holder->cell];
      if (!anchors.empty()) at = {at.x + anchors.back().matrix.t.x, kTileY, at.z + anchors.back().matrix.t.z};
      const std::string model = "part_" + part->name;
      if (std::find(out_->parts.begin(), out_->parts.end(), part->name) == out_->parts.end())
        out_->parts.push_back(part->name);
      SceneNode node = ModelNode(f.lump, model, {at.x + part->position.x, at.y + part->position.y, at.z + part->position.z});
      if (!f.group) {
        root->children.push_back(node);
        continue;
      }
      SceneNode& group = groups.try_emplace(f.group, GroupNode(f.group, {0, 0, 0})).first->second;
      group.children.push_back(node);
    }
    // A group stands at the middle of its parts, which keep their places on the board.
    for (auto& [name, group] : groups) {
      xkV3 middle{0, 0, 0};
      for (const SceneNode& c : group.children) middle = {middle.x + c.matrix.t.x, 0, middle.z + c.matrix.t.z};
      const float n = float(group.children.size());
      middle = {middle.x / n, kTileY, middle.z / n};
      group.matrix.t = middle;
      for (SceneNode& c : group.children) c.matrix.t = {c.matrix.t.x - middle.x, c.matrix.t.y - middle.y, c.matrix.t.z - middle.z};
      root->children.push_back(group);
    }
    return true;
  }

  const MapSource::Map& map_;
  const Props& parts_;
  Board* out_;
  float tolerance_;
  BoardEdges edges_;
  float plateHalfWidth_ = 0;
  Layout layout_;
  std::map<char, xkV3> labels_;
  std::map<char, std::vector<SceneNode>> anchorsByCountry_;
};

} // namespace

void CountryShape(const MapSource::Map& map, const Layout& layout, char cell, Mesh* tile, Mesh* rim, float tolerance) {
  const CellBox box = CountryCells(map, cell);
  const CellTest in = [cell](char c) { return c == cell; };
  const float top = kTile + 0.2f;
  Cut cut;
  cut.lo = top;
  cut.slope = {top, kTileY, 1, kTileY};
  AddCut(map, layout, in, box.u0 - kCutMargin, box.v0 - kCutMargin, box.u1 + kCutMargin, box.v1 + kCutMargin, cut, tile);
  cut.lo = kTile;
  cut.hi = top;
  cut.slope = {kTile, kRimY, top, kTileY};
  cut.walls = true;
  cut.wallBottom = kWallBottom;
  AddCut(map, layout, in, box.u0 - kCutMargin, box.v0 - kCutMargin, box.u1 + kCutMargin, box.v1 + kCutMargin, cut, rim);
  Simplify({tile, rim}, tolerance);
}

SceneNode GroupNode(const std::string& lumpName, const xkV3& position) {
  SceneNode node;
  node.hasName = true;
  node.name = lumpName;
  node.saveType = XK::xk_SaveType("NULL");
  node.matrix.t = position;
  return node;
}

SceneNode ModelNode(const std::string& lumpName, const std::string& modelName, const xkV3& position) {
  SceneNode node = GroupNode(lumpName, position);
  node.saveType = XK::xk_SaveType("MODL");
  XK::SaveStream data;
  data.WriteLengthText(modelName);
  node.objectData = data.Bytes();
  return node;
}

bool BuildBoard(const MapSource::Map& map, const Props& parts, Board* out, std::string* error, float tolerance,
                BoardEdges edges) {
  *out = Board();
  return Builder(map, parts, out, tolerance, edges).Run(error);
}

} // namespace BoardBuilder
