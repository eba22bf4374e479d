/*
 * Turns a built board and the prop scenes into files below the models folder. WriteBoard fills the
 * material templates with the board's values, stores the ground picture, then builds and emits the
 * models and ends with the scene. WriteProps repeats build, emit and scene for each path and
 * player slot. Both carry one `ok` flag through `ok && ...` chains, so the first failure stops the
 * later writes and its message stays in `error`. The `written` set handed to Emit keeps a material
 * shared by several models from being written twice.
 */
#include "tools/board_builder/board_output.h"

#include "engine/materials/material.h"
#include "engine/scene/model/model.h"
#include "tools/common/replace_file.h"
#include "tools/texture_pack/texture_write.h"

#include <cstdio>
#include <filesystem>
#include <set>

namespace BoardBuilder {
namespace {

using XK::ModelPack::BuiltModel;

bool WriteText(const std::filesystem::path& path, const std::string& text, std::string* error) {
  // The comma expression sets the message and then yields false; the other helpers here report
  // failure the same way.
  if (!xk_Tool_ReplaceFile(path.string().c_str(), text)) return *error = "cannot write " + path.string(), false;
  return true;
}

bool MakeFolder(const std::filesystem::path& folder, std::string* error) {
  std::error_code code;
  // The return value is also false when the folder already exists, so only the error code tells a
  // failure.
  std::filesystem::create_directories(folder, code);
  if (code) return *error = "cannot make " + folder.string() + ": " + code.message(), false;
  return true;
}

// Writes a built model and its materials' files (the template under each name not yet written),
// then lets the model go.
bool Emit(BuiltModel built, const std::filesystem::path& folder, const std::string& materialTemplate,
          std::set<std::string>* written, std::string* error) {
  bool ok = XK::ModelPack::WriteModel(built, folder.string().c_str(), error);
  for (const XK::EditFace& f : built.model->editData->faces) {
    // The insert is tested last, so a name is marked only when its file is about to be written,
    // and further faces with the same material skip it.
    if (!ok || !f.material || !written->insert(f.material->GetName()).second) continue;
    ok = WriteText(folder / (std::string(f.material->GetName()) + ".MT2"), materialTemplate, error);
  }
  // Released on failure too: the callers hand the model over and do not release it themselves.
  built.model->Release();
  return ok;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement that itself holds `from` cannot
  // loop. `from` must not be empty.
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

std::string ColourValue(const std::array<float, 3>& c) {
  char value[64];
  // %g keeps six significant digits: {0.05, 0.16, 0.3} becomes "0.05 0.16 0.3 1".
  std::snprintf(value, sizeof value, "%g %g %g 1", double(c[0]), double(c[1]), double(c[2]));
  return value;
}

// A template made the map's own: its ground picture and where the picture lies, and the plain
// colour of a look without the picture.
std::string ForMap(std::string text, const Board& board, const char* groundAmount = "1",
                   const std::array<float, 3>& plain = {1, 1, 1}) {
  const GroundExtent& e = board.groundExtent;
  char extent[128];
  // With the reciprocals a material can map a position by (x - minX) * (1 / width), which runs
  // from 0 to 1: minX -5 and maxX 15 give -5 and 0.05. The extent needs a width and a depth above
  // zero.
  std::snprintf(extent, sizeof extent, "%g %g %g %g", double(e.minX), double(e.minZ), 1.0 / double(e.maxX - e.minX),
                1.0 / double(e.maxZ - e.minZ));
  ReplaceAll(&text, "$GROUND_EXTENT$", extent);
  ReplaceAll(&text, "$GROUND_AMOUNT$", groundAmount);
  ReplaceAll(&text, "$PLAIN_COLOUR$", ColourValue(plain));
  // The closing dollar keeps this pattern from matching inside the longer $GROUND_EXTENT$ and
  // $GROUND_AMOUNT$.
  ReplaceAll(&text, "$GROUND$", board.folder + kGroundSuffix);
  return text;
}

bool WriteGround(const Board& board, const std::filesystem::path& folder, std::string* error) {
  XK::TexturePack::Picture picture;
  picture.width = board.ground.width, picture.height = board.ground.height;
  picture.argb = board.ground.argb;
  XK::TexturePack::TdxOptions options;
  options.format = XK::GpuFormat::X8R8G8B8;
  options.jpeg = true;
  const std::vector<uint8_t> bytes = XK::TexturePack::WriteTdx({picture}, options);
  if (bytes.empty()) return *error = board.folder + ": the ground picture cannot be stored", false;
  // The string only carries bytes: building it from iterators keeps zero bytes, where a C string
  // would end.
  return WriteText(folder / (board.folder + kGroundSuffix + ".tdx"), std::string(bytes.begin(), bytes.end()), error);
}

bool WriteScene(const XK::SceneNode& root, const std::filesystem::path& path, std::string* error) {
  XK::SaveStream stream;
  // The scene is built in memory first, so a failure here leaves an existing file untouched.
  if (XK::xk_SceneWriter_Write(root, XK::XK_SCENE_WRITE_VERSION, &stream) != 0)
    return *error = path.string() + ": the scene cannot be written", false;
  const std::vector<uint8_t>& bytes = stream.Bytes();
  return WriteText(path, std::string(bytes.begin(), bytes.end()), error);
}

} // namespace

bool WriteBoard(const Board& board, const Props& props, const MaterialTemplates& materials, const std::string& modelsDir,
                std::string* error) {
  const std::filesystem::path folder = std::filesystem::path(modelsDir) / board.folder;
  if (!MakeFolder(folder, error)) return false;
  const std::string country = ForMap(materials.country, board);
  // These names count as written from the start, so Emit does not put the lit template over them
  // when a model uses one.
  std::set<std::string> written{board.folder + kCountrySuffix, board.folder + kGroundSuffix, board.folder + kLandSuffix};
  bool ok = WriteText(folder / (board.folder + kCountrySuffix + ".MT2"), country, error) &&
            WriteText(folder / (board.folder + kGroundSuffix + ".MT2"), ForMap(materials.ground, board), error) &&
            WriteText(folder / (board.folder + kLandSuffix + ".MT2"), ForMap(materials.ground, board), error) &&
            WriteGround(board, folder, error);
  // The flood and the lava cover the ground: their looks take none of the picture.
  for (const char* look : {"_flood", "_eruption"})
    ok = ok && WriteText(folder / (board.folder + look + ".MT2"), ForMap(materials.country, board, "0"), error);
  // File names count levels from 1, so groundLevels[0] gives "_ground_1" and "_land_1". The ground
  // list sets the number of levels; a shorter country list just writes no tile material for the
  // rest.
  for (size_t level = 0; level < materials.groundLevels.size(); ++level) {
    const std::string number = "_" + std::to_string(level + 1);
    const auto write = [&](const char* suffix, const std::string& text) {
      return WriteText(folder / (board.folder + suffix + number + ".MT2"), text, error);
    };
    ok = ok && write(kGroundSuffix, ForMap(materials.groundLevels[level], board, "1", board.plainGround.sea)) &&
         write(kLandSuffix, ForMap(materials.groundLevels[level], board, "1", board.plainGround.land)) &&
         (level >= materials.countryLevels.size() || write(kCountrySuffix, ForMap(materials.countryLevels[level], board)));
  }
  for (const XK::ModelPack::PlainModel& plain : board.models) {
    BuiltModel built;
    // `ok &&` also guards the hand-over: a model that failed to build never reaches Emit.
    ok = ok && XK::ModelPack::BuildPlainModel(plain, &built, error) && Emit(built, folder, materials.lit, &written, error);
  }
  // `written` carries on from the models above, so a material name used by both keeps the file
  // written first.
  for (const std::string& name : board.parts) {
    BuiltModel built;
    // The parts are the map features, which the board tints in their holder's colour.
    ok = ok && BuildPropModel(*props.Part(name), "part_" + name, {1, 1, 1}, &built, error) &&
         Emit(built, folder, materials.feature.empty() ? materials.lit : materials.feature, &written, error);
  }
  // The scene goes last, so after an earlier failure no new scene is written that names absent
  // models.
  return ok && WriteScene(board.scene, folder / (board.scene.name + ".CNT"), error);
}

bool WriteProps(const Props& props, const std::vector<std::array<float, 3>>& factions,
                const MaterialTemplates& materials, const std::string& modelsDir, std::string* error) {
  bool ok = MakeFolder(std::filesystem::path(modelsDir) / "MAP_0001", error) &&
            WriteText(std::filesystem::path(modelsDir) / "MAP_0001" / "T04.MT2", materials.lit, error);
  for (const PropScene& scene : props.scenes) {
    std::vector<std::string> paths{scene.path};
    paths.insert(paths.end(), scene.alsoAt.begin(), scene.alsoAt.end());
    // A scene without players still runs once, as slot 0, and so takes the first faction's colour.
    for (int slot = 0; ok && slot < std::max(scene.players, 1); ++slot) {
      for (std::string path : paths) {
        // `path` is a copy, so the next slot finds "%d" again. ParseProps accepts a player count
        // only when each path holds one; slot 2 turns "%d" into "2".
        if (scene.players) path.replace(path.find("%d"), 2, std::to_string(slot));
        const std::array<float, 3> colour = size_t(slot) < factions.size() ? factions[size_t(slot)]
                                                                            : std::array<float, 3>{0.8f, 0.8f, 0.8f};
        std::filesystem::path folder = std::filesystem::path(modelsDir);
        if (scene.effect) {
          // A trailing separator leaves an empty file name, and parent_path would then strip only
          // the separator. With this step both "out/Models" and "out/Models/" lead to
          // "out/Effects".
          if (!folder.has_filename()) folder = folder.parent_path();
          folder = folder.parent_path() / "Effects";
        }
        const std::filesystem::path file = folder / (path + ".CNT");
        const std::string base = file.stem().string();
        // The path goes into the model names, so equally named lumps of two scenes in one folder
        // stay apart: effect "win/blue" gives "effect_win_blue".
        std::string prefix = scene.effect ? "effect/" + path : path;
        for (char& c : prefix)
          if (c == '/') c = '_';
        ok = ok && MakeFolder(file.parent_path(), error);
        // Starts empty for each path, since the materials must lie beside the models in that
        // path's own folder.
        std::set<std::string> written;
        XK::SceneNode root = GroupNode(scene.root.empty() ? base : scene.root, {0, 0, 0});
        for (const PropLump& lump : scene.lumps) {
          BuiltModel built;
          const std::string model = prefix + "_" + lump.name;
          ok = ok && BuildPropModel(lump, model, colour, &built, error) &&
               Emit(built, file.parent_path(), materials.lit, &written, error);
          // BuildPropModel does not use the lump's position; this node alone places the model.
          root.children.push_back(ModelNode(lump.name, model, lump.position));
        }
        for (const PropEmitter& emitter : scene.emitters)
          root.children.push_back(EmitterNode(emitter));
        ok = ok && WriteScene(root, file, error);
      }
    }
  }
  return ok;
}

} // namespace BoardBuilder
