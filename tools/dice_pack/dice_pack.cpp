/*
 * Builds the battle dice content from parsed text and writes it as models, materials, scenes and
 * throw recordings. ParseSource and ReadFactionDice turn text into a Source and a list of
 * FactionDice; WriteDice takes both and drives the rest: WriteDie, WriteTrail and WriteDeath for
 * the sets, BuildRoll for the recorded throws, then the slide and position scenes. Scenes are
 * trees of SceneNode under a Group root, turned into bytes by SceneBytes. A failed step returns
 * false, which stops WriteDice there and leaves the files already written in place.
 */
#include "tools/dice_pack/dice_pack.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "engine/maths/matrix.h"
#include "engine/scene/save_stream.h"
#include "engine/scene/writer/scene_writer.h"
#include "tools/common/replace_file.h"
#include "tools/model_pack/model_source.h"
#include "tools/physics_sandbox/throw_recorder.h"

namespace DicePack {
namespace {

using XK::xkM34;
using XK::xkV3;

// ParseSource demands exactly this many distinct roll numbers and sizes its table of seen numbers
// by it. Its error text spells out "1 to 12", so the two must change together.
constexpr int kRolls = 12;
// The slide starts where a roll rests: the die's centre half a side up, less the face lift.
constexpr float kRestHeight = 0.5f - kFaceLift;

// Each channel must lie in 0 to 1, so "1 2 0" stops at the 2. A failure can leave *out half
// filled; ParseSource reads into a local Source that it then drops.
bool ReadColour(std::istringstream& in, std::array<float, 3>* out) {
  for (float& c : *out)
    if (!(in >> c) || c < 0.0f || c > 1.0f) return false;
  return true;
}

XK::SceneNode Group(const std::string& name, const xkM34& matrix) {
  XK::SceneNode node;
  node.hasName = true;
  node.name = name;
  node.saveType = XK::xk_SaveType("NULL");
  node.matrix = matrix;
  return node;
}

// The object data holds the model's name and not its geometry, so callers pass built.name, the
// same name they use for the files beside the scene.
XK::SceneNode ModelLump(const std::string& name, const std::string& model) {
  XK::SceneNode node = Group(name, *XK::xk_M34_GetIdentity());
  node.saveType = XK::xk_SaveType("MODL");
  XK::SaveStream data;
  data.WriteLengthText(model);
  node.objectData = data.Bytes();
  return node;
}

// The writer returns 0 on success, and *out is replaced only then. The comma in the failing return
// sets the message first and then yields false, a form used throughout these functions.
bool SceneBytes(const XK::SceneNode& root, std::vector<uint8_t>* out, std::string* error) {
  XK::SaveStream stream;
  if (XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &stream) != 0)
    return *error = root.name + ": the scene cannot be written", false;
  *out = stream.Bytes();
  return true;
}

// Creates the parent folders first, so callers can name paths in folders that do not exist yet,
// such as the one for each roll.
bool WriteBytes(const std::filesystem::path& path, const void* data, size_t size, std::string* error) {
  std::error_code code;
  std::filesystem::create_directories(path.parent_path(), code);
  if (code || !xk_Tool_ReplaceFile(path.string().c_str(), std::string_view(static_cast<const char*>(data), size)))
    return *error = "cannot write " + path.string(), false;
  return true;
}

// The scene is turned into bytes in memory before the path is touched, so one that cannot be
// serialised leaves the file on disk as it was.
bool WriteScene(const XK::SceneNode& root, const std::filesystem::path& path, std::string* error) {
  std::vector<uint8_t> bytes;
  return SceneBytes(root, &bytes, error) && WriteBytes(path, bytes.data(), bytes.size(), error);
}

// Pips that stand out from the body: white on dark bodies, near black on light ones.
std::array<float, 3> PipColour(const std::array<float, 3>& body) {
  // The default dead body (0.2, 0.2, 0.22) gives about 0.20 and gets the white pips; the default
  // Classic body (0.95, 0.93, 0.88) gives about 0.93 and gets the dark ones.
  const float luminance = 0.299f * body[0] + 0.587f * body[1] + 0.114f * body[2];
  return luminance < 0.5f ? std::array<float, 3>{0.97f, 0.96f, 0.93f} : std::array<float, 3>{0.06f, 0.06f, 0.08f};
}

// A Classic die's pips: the owner's colour where it stands out from the body, else the plain pips.
std::array<float, 3> ClassicPipColour(const std::array<float, 3>& body, const std::array<float, 3>& owner) {
  // Against a Classic body of luminance 0.93 an owner's colour of 0.41 is 0.52 away and is kept,
  // while one of 0.75 is only 0.18 away and falls back to PipColour.
  const auto luminance = [](const std::array<float, 3>& c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; };
  return std::abs(luminance(body) - luminance(owner)) >= 0.3f ? owner : PipColour(body);
}

std::string ColourText(const std::array<float, 3>& c) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4f %.4f %.4f", double(c[0]), double(c[1]), double(c[2]));
  return text;
}

// One die scene "dice\<folder>\dice.CNT" (folder may be "crimson" or "crimson\dead") with its
// model and materials beside it. Names carry the folder, so no two dice share a model name.
bool WriteDie(const Source& source, const std::string& folder, const std::array<float, 3>& body,
              const std::string& litMaterial, const std::filesystem::path& modelsDir, std::string* error,
              const std::array<float, 3>& pip) {
  // Separators become underscores because the prefix serves as a model and material name:
  // "crimson\dead" gives "dice_crimson_dead".
  std::string prefix = "dice_" + folder;
  for (char& c : prefix)
    if (c == '\\' || c == '/') c = '_';
  std::ostringstream text;
  text << "model " << prefix << "\ncompressed\n"
       << "material " << prefix << "_body " << ColourText(body) << "\ngroup 1\n"
       << "rounded_box 1 " << source.radius << ' ' << source.bevelSteps << "\n"
       << "material " << prefix << "_pip " << ColourText(pip) << "\n"
       << "pips 1 " << source.pipLift << "\n";
  XK::ModelPack::BuiltModel built;
  if (!XK::ModelPack::BuildModelSource(text.str(), &built, error)) return false;
  std::filesystem::path dir = modelsDir / "dice";
  std::string part;
  // The folder is split at its backslashes and joined part by part, so the nesting comes out the
  // same where a backslash is not a path separator.
  for (std::istringstream parts(folder); std::getline(parts, part, '\\');) dir /= part;
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  // From here failures collect in ok instead of returning early, so that control always reaches
  // the Release of built.model below. Each later write is skipped once ok is false.
  bool ok = !code && XK::ModelPack::WriteModel(built, dir.string().c_str(), error);
  for (const char* kind : {"_body", "_pip"})
    ok = ok && WriteBytes(dir / (built.name + kind + ".MT2"), litMaterial.data(), litMaterial.size(), error);
  XK::SceneNode root = Group("dice", *XK::xk_M34_GetIdentity());
  root.children.push_back(ModelLump("die", built.name));
  built.model->Release();
  return ok && WriteScene(root, dir / "dice.CNT", error);
}

// The turn that carries the pivot's +y onto the body's axis that came up (row 1 of the result
// is that axis in the body's space), lowered by the face lift along it.
xkM34 FaceUp(const xkM34& rest) {
  // Column 1 of the rest pose holds the world height of each body axis. Heights of 0.02, -0.999
  // and 0.03 pick axis 1 with sign -1: the body's -y side came up.
  int axis = 0;
  for (int r = 1; r < 3; ++r)
    if (std::fabs(rest.m[r][1]) > std::fabs(rest.m[axis][1])) axis = r;
  const float sign = rest.m[axis][1] > 0.0f ? 1.0f : -1.0f;
  xkM34 m = {};
  // Taking the other two axes in cyclic order, with the sign on two rows, keeps this a rotation
  // and never a mirror image. Axis 0 with sign +1 gives the rows +z, +x, +y, and +z cross +x is
  // +y.
  const int before = (axis + 2) % 3, after = (axis + 1) % 3;
  m.m[0][before] = 1.0f;
  m.m[1][axis] = sign;
  m.m[2][after] = sign;
  // The shift is in the body's space, against the axis that came up. For axis 1 and sign -1 it is
  // +0.08 on the body's y, which points down in the world. Indexing from t.x needs x, y and z to
  // lie next to each other.
  m.t = {0.0f, 0.0f, 0.0f};
  (&m.t.x)[axis] = -kFaceLift * sign;
  return m;
}

// The inverse of the rest pose's heading and ground position, so the throw rests at the origin.
xkM34 ThrowCorrection(const xkM34& pivotAtRest) {
  // The heading is the pivot's x axis flattened onto the ground and brought back to length 1, as
  // the inverse below expects orthonormal rows. With no ground part left, it falls back to no turn
  // instead of dividing by zero.
  float a = pivotAtRest.m[0][0], b = pivotAtRest.m[0][2];
  const float length = std::sqrt(a * a + b * b);
  a = length > 0.0f ? a / length : 1.0f;
  b = length > 0.0f ? b / length : 0.0f;
  xkM34 heading = {};
  heading.m[0][0] = a, heading.m[0][2] = b;
  heading.m[1][1] = 1.0f;
  heading.m[2][0] = -b, heading.m[2][2] = a;
  // The height is left at zero here, so the correction moves the throw only along the ground and
  // the die keeps its resting height.
  heading.t = {pivotAtRest.t.x, 0.0f, pivotAtRest.t.z};
  xkM34 inverse;
  XK::xk_M34_InvertOrthonormal(&inverse, heading);
  return inverse;
}

// A trail mark: a thin scuff on the table in the faction's colour, darkened, longer along +z (the
// way the die went).
bool WriteTrail(const std::string& name, const std::array<float, 3>& colour, const std::string& litMaterial,
                const std::filesystem::path& modelsDir, std::string* error)
{
  const std::array<float, 3> scuff = {colour[0] * 0.45f, colour[1] * 0.45f, colour[2] * 0.45f};
  // The six coordinate pairs after the thickness outline a hexagon 0.14 wide and 0.24 long,
  // centred on the origin.
  std::ostringstream text;
  text << "model dice_trail_" << name << "\ngroup 0\nmaterial dice_trail_" << name << ' ' << ColourText(scuff) << "\n"
       << "extrude 0.004 -0.05 -0.12 0.05 -0.12 0.07 0 0.05 0.12 -0.05 0.12 -0.07 0\n";
  XK::ModelPack::BuiltModel built;
  if (!XK::ModelPack::BuildModelSource(text.str(), &built, error)) return false;
  const std::filesystem::path dir = modelsDir / "dice" / "trails";
  std::error_code code;
  std::filesystem::create_directories(dir, code);
  // The mark has a single material with the same name as its model, so one .MT2 is enough. As in
  // WriteDie, failures wait in ok until the model is released.
  bool ok = !code && XK::ModelPack::WriteModel(built, dir.string().c_str(), error) &&
            WriteBytes(dir / (built.name + ".MT2"), litMaterial.data(), litMaterial.size(), error);
  XK::SceneNode root = Group(name, *XK::xk_M34_GetIdentity());
  root.children.push_back(ModelLump("mark", built.name));
  built.model->Release();
  return ok && WriteScene(root, dir / (name + ".CNT"), error);
}

// A set's death effect "dice\<folder>\death\death.CNT".
bool WriteDeath(const Source& source, const std::string& folder, const std::array<float, 3>& colour,
                const std::filesystem::path& modelsDir, std::string* error) {
  std::filesystem::path dir = modelsDir / "dice";
  std::string part;
  for (std::istringstream parts(folder); std::getline(parts, part, '\\');) dir /= part;
  return WriteScene(DeathScene(source, colour), dir / "death" / "death.CNT", error);
}

}  // namespace

XK::SceneNode DeathScene(const Source& source, const std::array<float, 3>& colour) {
  XK::SceneNode root = Group("death", *XK::xk_M34_GetIdentity());
  for (const DeathEmitter& death : source.death) {
    // Works on a copy, because the same source emitters are tinted again for the next set. Tinting
    // the original would multiply the colours of one faction into another's.
    BoardBuilder::PropEmitter emitter = death.emitter;
    if (death.tinted)
      for (int c = 0; c < 3; ++c) {
        // Both colour groups are scaled, entries 0 to 2 and 4 to 6; entries 3 and 7 keep their
        // source values. A channel of 0.8 under a faction's 0.5 becomes 0.4.
        emitter.colour[c] *= colour[size_t(c)];
        emitter.colour[4 + c] *= colour[size_t(c)];
      }
    root.children.push_back(BoardBuilder::EmitterNode(emitter));
  }
  return root;
}

// Fills a local Source and copies it to *out only after every check, so a failed parse leaves the
// caller's value alone. Line numbers count blank and comment lines too.
bool ParseSource(const std::string& text, Source* out, std::string* error) {
  Source source;
  // Indexed by the roll number itself, so entry 0 stays unused.
  std::vector<bool> seen(kRolls + 1, false);
  std::istringstream lines(text);
  std::string line;
  DeathEmitter* death = nullptr;  // the emitter whose indented settings follow
  for (int number = 1; std::getline(lines, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    // Only leading white space ties a line to the open emitter. Blank and comment lines were
    // skipped above, so they do not close the block, and line[0] exists because a word was read.
    if (death && std::isspace(static_cast<unsigned char>(line[0]))) {
      std::string why, rest;
      // "tinted" is handled here only when it stands alone; with a word after it, the line goes to
      // ParseEmitterLine like any other setting.
      if (word == "tinted" && !(in >> rest)) death->tinted = true;
      else if (!BoardBuilder::ParseEmitterLine(line, &death->emitter, &why))
        return *error = "line " + std::to_string(number) + ": " + why, false;
      continue;
    }
    // An unindented line closes the block. This also drops the pointer before another emplace_back
    // can move the emitters in memory.
    death = nullptr;
    bool ok = true;
    if (word == "death") {
      source.death.emplace_back();
      death = &source.death.back();
      float p[3];
      ok = (in >> death->emitter.name) && !death->emitter.name.empty();
      if (ok && (in >> p[0])) {
        ok = static_cast<bool>(in >> p[1] >> p[2]);
        death->emitter.position = {p[0], p[1], p[2]};
      }
    } else if (word == "radius") ok = (in >> source.radius) && source.radius > 0.0f && source.radius < 0.5f;
    else if (word == "bevel_steps") ok = (in >> source.bevelSteps) && source.bevelSteps >= 1 && source.bevelSteps <= 16;
    else if (word == "pip_lift") ok = (in >> source.pipLift) && source.pipLift > 0.0f && source.pipLift < 0.05f;
    else if (word == "classic_body") ok = ReadColour(in, &source.classicBody);
    else if (word == "dead_body") ok = ReadColour(in, &source.deadBody);
    else if (word == "special_body") ok = ReadColour(in, &source.specialBody);
    else if (word == "scale") ok = (in >> source.scale) && source.scale > 0.0f;
    else if (word == "pair_gap") ok = (in >> source.pairGap) && source.pairGap > 0.0f;
    else if (word == "row_gap") ok = (in >> source.rowGap) && source.rowGap > 0.0f;
    else if (word == "roll") {
      Roll roll;
      ok = (in >> roll.number >> roll.seed) && roll.number >= 1 && roll.number <= kRolls && !seen[size_t(roll.number)];
      if (ok) {
        seen[size_t(roll.number)] = true;
        source.rolls.push_back(roll);
      }
    } else {
      return *error = "line " + std::to_string(number) + ": unknown directive " + word, false;
    }
    // A leftover word spoils the line as well, so "scale 0.3 extra" is refused although its number
    // was read.
    std::string rest;
    if (!ok || (in >> rest)) return *error = "line " + std::to_string(number) + ": bad " + word + " line", false;
  }
  // Numbers outside 1 to 12 and repeats were refused above, so a count of twelve proves that each
  // number is there once.
  if (source.rolls.size() != size_t(kRolls)) return *error = "every roll 1 to 12 needs a seed", false;
  std::sort(source.rolls.begin(), source.rolls.end(), [](const Roll& a, const Roll& b) { return a.number < b.number; });
  *out = source;
  return true;
}

// A tag stands on its own line and its value on the next one that next() yields. Unknown lines are
// passed over, and a faction without a tag keeps the empty default for it.
std::vector<FactionDice> ReadFactionDice(const std::string& text) {
  std::vector<FactionDice> factions;
  std::istringstream lines(text);
  std::string line;
  // Moves the shared line on to the next one with content, trimming trailing spaces and carriage
  // returns so that the exact tag comparisons hold for Windows line ends too.
  auto next = [&lines, &line]() {
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty() && line.rfind("//", 0) != 0) return true;
    }
    return false;
  };
  while (next()) {
    if (line == "[FACTION]") factions.emplace_back();
    // Tags ahead of the first [FACTION] have no entry to go to; without this check back() would be
    // called on an empty vector.
    if (factions.empty()) continue;
    if (line == "<DICE>" && next()) factions.back().dice = line;
    else if (line == "<CLASSIC_DICE>" && next()) factions.back().classicDice = line;
    else if (line == "<DICE_TRAILS>" && next()) {
      // The first line gives the number of names that follow. Text that is not a number counts as
      // 0, and the end of the text stops the loop early.
      for (int count = std::atoi(line.c_str()); count > 0 && next(); --count) factions.back().trails.push_back(line);
    }
    else if (line == "<COLOURS>" && next()) {
      float rgb[3] = {};
      if (std::sscanf(line.c_str(), "%f , %f , %f", &rgb[0], &rgb[1], &rgb[2]) == 3)
        factions.back().colour = {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f};
    }
  }
  return factions;
}

bool BuildRoll(const Roll& roll, BuiltRoll* out, std::string* error) {
  XK::RecordedThrow recorded;
  if (!XK::xk_ThrowRecorder_Record(roll.seed, &recorded, error)) {
    *error = "roll " + std::to_string(roll.number) + " (seed " + std::to_string(roll.seed) + "): " + *error;
    return false;
  }
  const xkM34 faceUp = FaceUp(recorded.restPose);
  xkM34 pivotAtRest;
  // Joins the pivot's turn with the rest pose to get the pivot's final place in the throw, which
  // ThrowCorrection then undoes on the ground. The scene nests the same matrices: throw over die
  // over pivot.
  XK::xk_M34_Mul(&pivotAtRest, faceUp, recorded.restPose);
  XK::SceneNode root = Group("roll", *XK::xk_M34_GetIdentity());
  XK::SceneNode throwLump = Group("throw", ThrowCorrection(pivotAtRest));
  XK::SceneNode die = Group("die", *XK::xk_M34_GetIdentity());
  die.children.push_back(Group("dice-node_PIVOT", faceUp));
  throwLump.children.push_back(std::move(die));
  root.children.push_back(std::move(throwLump));
  // The scene is built before the recording is moved out, so on failure *out keeps its earlier
  // contents.
  if (!SceneBytes(root, &out->scene, error)) return false;
  out->recording = std::move(recorded.file);
  out->face = recorded.face;
  return true;
}

xkM34 Placement(const Source& source, int side, int count, int place) {
  xkM34 m;
  XK::xk_M34_SetScale(&m, source.scale, source.scale, source.scale);
  // Rows are centred on z = 0 and run towards -z. With row_gap 0.45, three dice stand at 0.45, 0
  // and -0.45, and two at 0.225 and -0.225.
  m.t = {side == 0 ? -source.pairGap : source.pairGap, 0.0f, source.rowGap * (0.5f * float(count - 1) - float(place))};
  return m;
}

bool WriteDice(const Source& source, const std::vector<FactionDice>& factions, const std::string& litMaterial,
               const std::string& modelsDir, std::string* error) {
  const std::filesystem::path models(modelsDir);
  for (const FactionDice& faction : factions) {
    // Both folders are needed, as the regular and the Classic set are written together; a faction
    // lacking either is skipped without an error, trails included.
    if (faction.dice.empty() || faction.classicDice.empty()) continue;
    const auto plain = [&](const std::string& folder, const std::array<float, 3>& body) {
      return WriteDie(source, folder, body, litMaterial, models, error, PipColour(body));
    };
    // Classic dice share one body; their pips tell the owners apart.
    if (!plain(faction.dice, faction.colour) || !plain(faction.dice + "\\dead", source.deadBody) ||
        !WriteDie(source, faction.classicDice, source.classicBody, litMaterial, models, error,
                  ClassicPipColour(source.classicBody, faction.colour)) ||
        !plain(faction.classicDice + "\\dead", source.deadBody))
      return false;
    if (!source.death.empty() && (!WriteDeath(source, faction.dice, faction.colour, models, error) ||
                                  !WriteDeath(source, faction.classicDice, faction.colour, models, error)))
      return false;
    for (const std::string& trail : faction.trails)
      if (!WriteTrail(trail, faction.colour, litMaterial, models, error)) return false;
  }
  if (!WriteDie(source, "special_dice", source.specialBody, litMaterial, models, error, PipColour(source.specialBody)) ||
      !WriteDie(source, "special_dice\\dead", source.deadBody, litMaterial, models, error, PipColour(source.deadBody)))
    return false;
  const std::filesystem::path animations = models / "dice" / "dice_animation";
  for (const Roll& roll : source.rolls) {
    BuiltRoll built;
    char folder[8];
    // Two digits with a leading zero, so roll 3 goes to "03". The small buffer relies on the 1 to
    // 12 range that ParseSource enforces.
    std::snprintf(folder, sizeof folder, "%02d", roll.number);
    if (!BuildRoll(roll, &built, error) ||
        !WriteBytes(animations / folder / "roll.RB2", built.recording.data(), built.recording.size(), error) ||
        !WriteBytes(animations / folder / "roll.CNT", built.scene.data(), built.scene.size(), error))
      return false;
  }
  xkM34 table = *XK::xk_M34_GetIdentity();
  table.t = {0.0f, kRestHeight, 0.0f};
  XK::SceneNode slide = Group("slide", *XK::xk_M34_GetIdentity());
  XK::SceneNode tableLump = Group("table", table);
  tableLump.children.push_back(Group("dice-node_PIVOT", *XK::xk_M34_GetIdentity()));
  slide.children.push_back(std::move(tableLump));
  if (!WriteScene(slide, animations / "dice_slide" / "slide.CNT", error)) return false;
  // Lumps "A<n>_<k>" and "D<n>_<k>": n dice on the table, the k-th of them.
  XK::SceneNode positions = Group("positions", *XK::xk_M34_GetIdentity());
  for (int side = 0; side < 2; ++side)
    for (int count = 1; count <= 4; ++count)
      for (int place = 0; place < 4; ++place) {
        // All four places are written for every count, 32 lumps in all. Places beyond the count
        // simply carry the row on: with one die, place 3 lies three row gaps towards -z.
        const std::string name = std::string(1, side == 0 ? 'A' : 'D') + char('0' + count) + "_" + char('1' + place);
        positions.children.push_back(Group(name, Placement(source, side, count, place)));
      }
  return WriteScene(positions, models / "dice" / "positions" / "positions.CNT", error);
}

}  // namespace DicePack
