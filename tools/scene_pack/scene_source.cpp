/*
 * Compiles the text form of a scene into the engine's scene stream. The text is first cut into
 * tokens that remember their line, then a recursive-descent parser fills a tree of SceneNode, one
 * per lump, and the scene writer serialises that tree. Lights and splines are built as real engine
 * objects for a moment and saved, so their bytes come from the engine's own Save methods. Errors
 * travel as a false return with the message in a shared string, and the first one ends the work.
 */
#include "tools/scene_pack/scene_source.h"

#include "engine/foundation/core/colour.h"
#include "engine/maths/matrix.h"
#include "engine/scene/light.h"
#include "engine/scene/lump_object.h"
#include "engine/scene/spline.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace XK {
namespace {

// The quoted flag keeps a name such as "light" or "{" from being taken for a keyword or a brace.
// The line is kept for error messages.
struct Token {
  std::string text;
  bool quoted;
  int line;
};

bool Tokenise(std::string_view text, std::vector<Token>* tokens, std::string* error) {
  int line = 1;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // Tested before isspace, which also accepts a newline and would skip it without counting the
    // line.
    if (c == '\n') {
      ++line;
      ++i;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '#') {
      // Stops at the newline without consuming it, so the main loop still counts it.
      while (i < text.size() && text[i] != '\n') {
        ++i;
      }
    } else if (c == '"') {
      const size_t end = text.find('"', i + 1);
      // A string must close on the line it opens, so a forgotten quote is reported there and does
      // not swallow the text that follows. There are no escapes: a backslash is an ordinary
      // character.
      if (end == std::string_view::npos || text.substr(i + 1, end - i - 1).find('\n') != std::string_view::npos) {
        *error = "line " + std::to_string(line) + ": unterminated string";
        return false;
      }
      tokens->push_back({std::string(text.substr(i + 1, end - i - 1)), true, line});
      i = end + 1;
    } else if (c == '{' || c == '}') {
      tokens->push_back({std::string(1, c), false, line});
      ++i;
    } else {
      const size_t start = i;
      // Braces, quotes and # end a word even without a space, so lump"a"{ gives three tokens. The
      // first character is none of these, so at least one is consumed and the outer loop moves on.
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '{' &&
             text[i] != '}' && text[i] != '"' && text[i] != '#') {
        ++i;
      }
      tokens->push_back({std::string(text.substr(start, i - start)), false, line});
    }
  }
  return true;
}

// A cursor over the token list with one method per grammar rule. A rule moves at_ past what it
// accepts; when it fails, it has written the message and returns false, and callers pass that
// straight up.
class Parser {
public:
  Parser(std::vector<Token> tokens, std::string* error) : tokens_(std::move(tokens)), error_(error) {}

  bool ParseFile(SceneNode* root) {
    if (!Expect("scene") || !Name(root) || !Block(root)) {
      return false;
    }
    // One file holds exactly one scene, so leftover tokens, such as an extra closing brace, are an
    // error.
    if (at_ < tokens_.size()) {
      return Fail("text after the scene");
    }
    return true;
  }

private:
  bool Fail(const std::string& message) {
    const int line = at_ < tokens_.size() ? tokens_[at_].line : (tokens_.empty() ? 1 : tokens_.back().line);
    *error_ = "line " + std::to_string(line) + ": " + message;
    return false;
  }

  bool More() const { return at_ < tokens_.size(); }
  // Tests without moving, and never matches a quoted token, even one with the same text.
  bool Peek(const char* word) const { return More() && !tokens_[at_].quoted && tokens_[at_].text == word; }

  bool Expect(const char* word) {
    if (!Peek(word)) {
      return Fail(std::string("'") + word + "' expected");
    }
    ++at_;
    return true;
  }

  bool String(std::string* out) {
    if (!More() || !tokens_[at_].quoted) {
      return Fail("a quoted name expected");
    }
    *out = tokens_[at_++].text;
    return true;
  }

  bool Name(SceneNode* node) {
    if (!String(&node->name)) {
      return false;
    }
    // An empty string is accepted and means the lump has no name.
    node->hasName = !node->name.empty();
    if (node->name.size() > 255) {
      return Fail("a lump name has at most 255 characters");
    }
    return true;
  }

  bool Float(float* out) {
    if (!More() || tokens_[at_].quoted) {
      return Fail("a number expected");
    }
    const std::string& text = tokens_[at_].text;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    // The whole token must be used up: for 1.5x the conversion stops at the x and the token is
    // refused.
    if (end == text.c_str() || *end != 0) {
      return Fail("'" + text + "' is not a number");
    }
    ++at_;
    *out = value;
    return true;
  }

  // Values before a failing one are already stored, so the array is complete only when this
  // returns true.
  bool Floats(float* out, int count) {
    for (int i = 0; i < count; ++i) {
      if (!Float(&out[i])) {
        return false;
      }
    }
    return true;
  }

  bool Unsigned(uint32_t* out) {
    if (!More() || tokens_[at_].quoted) {
      return Fail("a whole number expected");
    }
    const std::string& text = tokens_[at_].text;
    char* end = nullptr;
    // Base 0 takes decimal, 0x for hexadecimal and a leading 0 for octal: 0x10 is 16 and 010 is 8.
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // strtoul accepts a minus sign and wraps the value, so it is refused by hand. The upper limit
    // matters where unsigned long has 64 bits.
    if (end == text.c_str() || *end != 0 || text[0] == '-' || value > 0xFFFFFFFFul) {
      return Fail("'" + text + "' is not a whole number");
    }
    ++at_;
    *out = uint32_t(value);
    return true;
  }

  bool Flags(SceneNode* node) {
    static constexpr struct {
      const char* name;
      uint8_t code;
    } kFlags[] = {{"NO_BOUNDS", 1}, {"USER1", 2},    {"USER2", 3},     {"USER3", 4},      {"USER4", 5},
                  {"USER5", 6},     {"MIRRORED", 7}, {"BILLBOARD", 8}, {"WORLD_SPACE", 12}};
    bool any = false;
    // Takes names until one is not a flag and leaves that word for Block: USER1 MIRRORED position
    // stores 2 and 7 and stops at position.
    while (More() && !tokens_[at_].quoted) {
      const auto* found = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const auto& f) { return tokens_[at_].text == f.name; });
      if (found == std::end(kFlags)) {
        break;
      }
      node->flagCodes.push_back(found->code);
      ++at_;
      any = true;
    }
    return any || Fail("a flag name expected");
  }

  bool Object(SceneNode* node, uint32_t saveType) {
    node->saveType = saveType;
    return true;
  }

  // Reads the kind and its settings into locals with defaults, so any setting may be left out and
  // the order is free. The light is created only after the closing brace, once nothing can fail
  // any more.
  bool LightBlock(SceneNode* node) {
    static constexpr const char* kKinds[] = {"point", "directional", "spot", "flare", "ambient"};
    int kind = -1;
    for (int k = 0; k < 5; ++k) {
      if (Peek(kKinds[k])) {
        // The index in kKinds is the kind number given to xk_Light_Create, so the order of the
        // table matters.
        kind = k;
      }
    }
    if (kind < 0) {
      return Fail("a light kind expected (point, directional, spot, flare, ambient)");
    }
    ++at_;
    float colour[4] = {1, 1, 1, 1};
    float range = 100, cones[2] = {22.5f, 45.0f}, nearZ = 1, box[2] = {20, 20}, bias = 0.003f, strength = 1;
    float split[3] = {0.5f, 0.1f, 2000.0f}, params[4] = {1, 1, 0, 0};
    uint32_t shadows = 0, map[2] = {0, 0}, maps = 0, useBlend = 1, blendColour = 0xFF000000;
    bool haveMaps = false;
    std::string image;
    if (!Expect("{")) {
      return false;
    }
    while (More() && !Peek("}")) {
      const std::string key = tokens_[at_++].text;
      bool ok;
      if (key == "colour") ok = Floats(colour, 4);
      else if (key == "range") ok = Float(&range);
      else if (key == "cones") ok = Floats(cones, 2);
      else if (key == "near") ok = Float(&nearZ);
      else if (key == "shadows") ok = Unsigned(&shadows);
      else if (key == "map") ok = Unsigned(&map[0]) && Unsigned(&map[1]);
      else if (key == "box") ok = Floats(box, 2);
      else if (key == "bias") ok = Float(&bias);
      else if (key == "strength") ok = Float(&strength);
      else if (key == "maps") ok = (haveMaps = true, Unsigned(&maps)) && (maps <= 16 || Fail("at most 16 shadow maps"));
      else if (key == "split") ok = Floats(split, 3);
      else if (key == "blend") ok = Unsigned(&useBlend) && Unsigned(&blendColour);
      else if (key == "params") ok = Floats(params, 4);
      else if (key == "image") ok = String(&image);
      else {
        // Steps back onto the unknown word, so that the message names its line and not that of the
        // next token.
        --at_;
        return Fail("unknown light setting '" + key + "'");
      }
      if (!ok) {
        return false;
      }
    }
    if (!Expect("}")) {
      return false;
    }
    if (image.size() > 255) {
      return Fail("an image name has at most 255 characters");
    }
    Light* light = xk_Light_Create(nullptr, FloatColour(colour[0], colour[1], colour[2], colour[3]), nullptr, kind,
                                   range, cones[0], cones[1], nearZ, shadows, nullptr, map[0], map[1], bias, box[0],
                                   box[1]);
    light->shadowStrength = strength;
    light->splitBlend = split[0];
    light->splitNear = split[1];
    light->splitFar = split[2];
    // Called only when the source has a maps setting; otherwise the light keeps the count it was
    // created with.
    if (haveMaps) {
      Light::SetNumShadowMaps(light, int(maps));
    }
    xk_Light_SetBlend(light, blendColour, useBlend != 0);
    xk_Light_SetParamsAB(light, params[0], params[1]);
    xk_Light_SetParamsCD(light, params[2], params[3]);
    light->projectedImageName = image;
    // The light exists only to produce these bytes, and is released as soon as it has been saved.
    SaveStream data;
    light->Save(&data);
    light->Release();
    node->objectData = data.Bytes();
    return Object(node, xk_SaveType("LITg"));
  }

  // Reads points, each with an optional in and an optional out tangent. When both are given, in
  // must come first.
  bool SplineBlock(SceneNode* node) {
    const bool closed = Peek("closed");
    if (closed) {
      ++at_;
    }
    if (!Expect("{")) {
      return false;
    }
    Spline* spline = xk_Spline_New();
    bool ok = true;
    // A bad point ends the loop instead of returning, so the spline is released on every path.
    while (ok && More() && !Peek("}")) {
      xkV3 point, in, out;
      bool haveIn = false, haveOut = false;
      ok = Expect("point") && Floats(&point.x, 3);
      if (ok && Peek("in")) {
        ++at_;
        ok = Floats(&in.x, 3);
        haveIn = true;
      }
      if (ok && Peek("out")) {
        ++at_;
        ok = Floats(&out.x, 3);
        haveOut = true;
      }
      if (ok) {
        // A tangent missing from the source is passed as null, not as zeros, so the spline can
        // tell the two apart.
        xk_Spline_AddPoint(spline, point, haveIn ? &in : nullptr, haveOut ? &out : nullptr);
      }
    }
    ok = ok && Expect("}");
    if (ok && closed) {
      xk_Spline_Close(spline);
    }
    SaveStream data;
    spline->Save(&data);
    spline->Release();
    node->objectData = data.Bytes();
    // The save type is set only on success; after a failure the node's data no longer matters,
    // since the parse stops.
    return ok && Object(node, xk_SaveType("SPLN"));
  }

  // Combines scale, then the rotations about X, Y and Z, in that order. The position goes into t
  // last, after the product has filled the matrix, so it is neither scaled nor rotated.
  bool Placement(SceneNode* node, const float position[3], const float rotation[3], float scale) {
    xkM34 m;
    xk_M34_SetScale(&m, scale, scale, scale);
    xkM34 r;
    xk_M34_SetRotationX(&r, rotation[0]);
    xk_M34_PostRotateY(&r, rotation[1]);
    xkM34 z;
    xk_M34_SetRotationZ(&z, rotation[2]);
    xkM34 rz;
    xk_M34_Mul(&rz, r, z);
    xk_M34_Mul(&node->matrix, m, rz);
    node->matrix.t = {position[0], position[1], position[2]};
    return true;
  }

  bool Block(SceneNode* node) {
    // NULL marks a lump without an object. The check below relies on it to refuse a second model,
    // light or spline.
    node->saveType = xk_SaveType("NULL");
    if (!Expect("{")) {
      return false;
    }
    // Placement values are collected here and applied once at the closing brace, so their order in
    // the source does not matter and a missing one keeps its default.
    float position[3] = {0, 0, 0}, rotation[3] = {0, 0, 0}, scale = 1;
    bool placed = false, matrix = false;
    while (More() && !Peek("}")) {
      if (tokens_[at_].quoted) {
        return Fail("a keyword expected");
      }
      const std::string key = tokens_[at_++].text;
      if ((key == "model" || key == "light" || key == "spline") && node->saveType != xk_SaveType("NULL")) {
        --at_;
        return Fail("a lump carries one object");
      }
      bool ok;
      if (key == "flags") ok = Flags(node);
      else if (key == "value") ok = Unsigned(&node->sceneValue);
      else if (key == "position") ok = (placed = true, Floats(position, 3));
      else if (key == "rotate") ok = (placed = true, Floats(rotation, 3));
      else if (key == "scale") ok = (placed = true, Float(&scale));
      else if (key == "matrix") ok = (matrix = true, Floats(&node->matrix.m[0][0], 9) && Floats(&node->matrix.t.x, 3));
      else if (key == "sort_bias") {
        float bias;
        ok = Float(&bias);
        SaveStream payload;
        payload.WriteF32(bias);
        node->tail.push_back({3, payload.Bytes()});
      } else if (key == "model") {
        std::string name;
        ok = String(&name) && (name.size() <= 255 || Fail("a model name has at most 255 characters")) &&
             Object(node, xk_SaveType("MODL"));
        SaveStream data;
        data.WriteLengthText(name);
        node->objectData = data.Bytes();
      } else if (key == "light") ok = LightBlock(node);
      else if (key == "spline") ok = SplineBlock(node);
      else if (key == "lump") {
        node->children.emplace_back();
        // The recursion works on the new child alone. This node's children do not grow until it
        // returns, so the pointer to back() stays valid.
        ok = Name(&node->children.back()) && Block(&node->children.back());
      } else {
        --at_;
        return Fail("unknown keyword '" + key + "'");
      }
      if (!ok) {
        return false;
      }
    }
    // The matrix keyword writes into node->matrix directly, and Placement would overwrite it, so
    // using both is refused.
    if (placed && matrix) {
      return Fail("a lump is placed by a matrix or by position, rotate and scale, not both");
    }
    if (placed) {
      Placement(node, position, rotation, scale);
    }
    // Also catches text that ends inside the block, since the loop stops there too.
    return Expect("}");
  }

  std::vector<Token> tokens_;
  std::string* error_;
  size_t at_ = 0;
};

} // namespace

bool xk_SceneSource_Parse(std::string_view text, SceneNode* out, std::string* error) {
  std::vector<Token> tokens;
  // Tokenising covers the whole text before parsing starts, so an unterminated string near the end
  // is reported ahead of a grammar error near the top.
  if (!Tokenise(text, &tokens, error)) {
    return false;
  }
  *out = SceneNode{};
  return Parser(std::move(tokens), error).ParseFile(out);
}

// Parses into a local tree and touches the stream only when the whole source was accepted.
bool xk_SceneSource_Build(std::string_view text, SaveStream* out, std::string* error) {
  SceneNode root;
  if (!xk_SceneSource_Parse(text, &root, error)) {
    return false;
  }
  // The writer returns 0 on success. Its failures concern the tree and not one place in the text,
  // so this message has no line number.
  if (xk_SceneWriter_Write(root, XK_SCENE_WRITE_VERSION, out) != 0) {
    *error = "the scene cannot be written";
    return false;
  }
  return true;
}

} // namespace XK
