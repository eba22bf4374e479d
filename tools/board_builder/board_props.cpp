/*
 * Reads the props source into scenes, parts, lumps and emitters, builds a lump's model from its
 * kept text, and reads the faction colours. ParseProps goes line by line and keeps the open block
 * in three pointers: a block line moves them, and setting lines go to the open emitter or join the
 * open lump's directives. Those directives are not checked there. BuildPropModel later puts a
 * model line before them, fills in the player's colour and hands the text to the model builder, so
 * a bad directive shows up only at build time.
 */
#include "tools/board_builder/board_props.h"

#include <cctype>
#include <sstream>

namespace BoardBuilder {
namespace {

bool IsName(const std::string& word) {
  if (word.empty() || word.size() > 64) return false;
  // The cast matters: isalnum is undefined for negative values, which a plain char above 127 can
  // have. '%' is let through for the "%d" of player paths.
  for (char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '/' && c != '%') return false;
  return word.find("..") == std::string::npos && word.front() != '/';
}

// WriteProps replaces "%d" in the main path and in each further one, so a single path without it
// rules out a player count.
bool HoldsSlot(const PropScene& scene) {
  if (scene.path.find("%d") == std::string::npos) return false;
  for (const std::string& path : scene.alsoAt)
    if (path.find("%d") == std::string::npos) return false;
  return true;
}

} // namespace

// Returns the first match or null. The pointer goes into `parts` and lasts only until that list
// changes.
const PropLump* Props::Part(const std::string& name) const {
  for (const PropLump& part : parts)
    if (part.name == name) return &part;
  return nullptr;
}

bool ParseProps(const std::string& text, Props* out, std::string* error) {
  *out = Props();
  std::istringstream lines(text);
  std::string line;
  // These point into vectors that grow, so each block line takes them anew after its push_back and
  // clears those of the block it ends.
  PropScene* scene = nullptr;  // the block being read, null in a part
  PropLump* lump = nullptr;
  PropEmitter* emitter = nullptr;
  for (int number = 1; std::getline(lines, line); ++number) {
    const size_t hash = line.find('#');
    // Cuts from the first '#' wherever it stands, so no value can contain one.
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word, name;
    if (!(in >> word)) continue;
    const auto fail = [&](const std::string& message) {
      *error = "line " + std::to_string(number) + ": " + message;
      return false;
    };
    if (word == "scene" || word == "effect") {
      if (!(in >> name) || !IsName(name)) return fail(word + " needs a path of letters, digits, '_' and '/'");
      out->scenes.push_back({name, {}, 0, {}, word == "effect", {}, {}});
      scene = &out->scenes.back();
      while (in >> name) {
        if (!IsName(name)) return fail(word + " needs paths of letters, digits, '_' and '/'");
        scene->alsoAt.push_back(name);
      }
      lump = nullptr;
      emitter = nullptr;
    } else if (word == "root") {
      if (!scene || !(in >> scene->root) || !IsName(scene->root) || scene->root.find('/') != std::string::npos)
        return fail("root needs a scene and a name of letters, digits and '_'");
    } else if (word == "players") {
      // Applies to the latest scene, whose paths are complete by now because they all stand on its
      // own line.
      if (out->scenes.empty() || !(in >> out->scenes.back().players) || out->scenes.back().players < 1 ||
          out->scenes.back().players > 16 || !HoldsSlot(out->scenes.back()))
        return fail("players needs a count of 1 to 16 and scene paths holding %d");
    } else if (word == "lump" || word == "part") {
      if (!(in >> name) || !IsName(name) || name.find('/') != std::string::npos)
        return fail(word + " needs a name of letters, digits and '_'");
      if (word == "lump" && !scene) return fail("lump outside a scene");
      std::vector<PropLump>& list = word == "part" ? out->parts : scene->lumps;
      // Closes the scene, so a lump or particles line after a part fails until the next scene or
      // effect. `list` is already bound by then.
      if (word == "part") scene = nullptr;
      list.push_back({name, {0, 0, 0}, {}});
      lump = &list.back();
      emitter = nullptr;
      float p[3];
      if (in >> p[0]) {
        if (!(in >> p[1] >> p[2])) return fail("a lump's position needs x y z");
        lump->position = {p[0], p[1], p[2]};
      }
    } else if (word == "particles") {
      if (!scene) return fail("particles outside a scene or effect");
      if (!(in >> name) || !IsName(name) || name.find('/') != std::string::npos)
        return fail("particles needs a name of letters, digits and '_'");
      scene->emitters.push_back({});
      emitter = &scene->emitters.back();
      emitter->name = name;
      lump = nullptr;
      float p[3];
      if (in >> p[0]) {
        if (!(in >> p[1] >> p[2])) return fail("an emitter's position needs x y z");
        emitter->position = {p[0], p[1], p[2]};
      }
    } else if (emitter) {
      std::string why;
      // Gets the whole line, as ParseEmitterLine reads the keyword again itself.
      if (!ParseEmitterLine(line, emitter, &why)) return fail(why);
    } else {
      if (!lump) return fail("model directive " + word + " outside a lump or part");
      lump->directives += line + "\n";
    }
  }
  // Can only be checked at the end, since lumps and emitters follow their scene's line.
  for (const PropScene& scene : out->scenes)
    if (scene.lumps.empty() && scene.emitters.empty()) return *error = "scene " + scene.path + " has no lumps", false;
  return true;
}

bool BuildPropModel(const PropLump& lump, const std::string& modelName, const std::array<float, 3>& player,
                    XK::ModelPack::BuiltModel* out, std::string* error) {
  std::string text = "model " + modelName + "\n" + lump.directives;
  std::ostringstream colour;
  colour << player[0] << " " << player[1] << " " << player[2];
  // A player colour of {1, 0.5, 0} turns "PLAYER" into "1 0.5 0".
  for (size_t at = text.find("PLAYER"); at != std::string::npos; at = text.find("PLAYER", at))
    text.replace(at, 6, colour.str());
  if (!XK::ModelPack::BuildModelSource(text, out, error)) {
    *error = lump.name + ": " + *error;
    return false;
  }
  return true;
}

std::vector<std::array<float, 3>> ReadFactionColours(const std::string& text) {
  std::vector<std::array<float, 3>> colours;
  std::istringstream lines(text);
  std::string line;
  bool next = false;
  while (std::getline(lines, line)) {
    if (next) {
      std::array<float, 3> c{};
      char comma;
      std::istringstream in(line);
      // The line "255,51,0" gives 1, 0.2, 0; a line that does not parse adds no colour.
      if (in >> c[0] >> comma >> c[1] >> comma >> c[2]) colours.push_back({c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f});
      next = false;
    }
    // Tested after the colour step, so the tag affects the following line and not its own.
    if (line.rfind("<COLOURS>", 0) == 0) next = true;
  }
  return colours;
}

} // namespace BoardBuilder
