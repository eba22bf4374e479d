// The effect-file reader: parameters, code, techniques and passes (see effect.h for the subset).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gpu/effect/effect_local.h"

namespace XK {
namespace {


// Turns the text of an effect file into a description of parameters, program code, techniques and
// programs. The text is tokenised first, then a recursive-descent reader walks the tokens once,
// choosing at each top-level declaration between a technique, code kept as written, and a
// parameter. All reading methods share one token position and report failure by returning false
// with a message stored in the reader. References that may point forward, such as entry points and
// the textures of samplers, are checked after the walk. A failed read leaves the caller's
// description empty.
bool IsModifier(std::string_view t) {
  return t == "static" || t == "const" || t == "uniform" || t == "shared" || t == "extern" || t == "volatile" ||
         t == "row_major" || t == "column_major";
}

// The numeric and object types a parameter may have.
bool ParseType(std::string_view word, GpuEffectParamDesc* d) {
  // Objects have zero rows and columns, so the value count worked out later from rows x columns
  // comes to 0 for them.
  auto object = [&](GpuEffectParamType type) {
    d->paramClass = GpuEffectParamClass::Object;
    d->type = type;
    d->rows = d->columns = 0;
    return true;
  };
  if (word == "string") return object(GpuEffectParamType::String);
  for (const char* t : {"texture", "texture1D", "texture2D", "texture3D", "textureCUBE"})
    if (word == t) return object(GpuEffectParamType::Texture);
  for (const char* t : {"sampler", "sampler1D", "sampler2D", "sampler3D", "samplerCUBE"})
    if (word == t) return object(GpuEffectParamType::Sampler);
  // The two shorthand names are rewritten here only to find the shape; the caller keeps the
  // declared word separately as hlslType.
  if (word == "matrix") word = "float4x4";
  if (word == "vector") word = "float4";
  static const std::pair<const char*, GpuEffectParamType> kBases[] = {
      {"float", GpuEffectParamType::Float}, {"half", GpuEffectParamType::Float}, {"double", GpuEffectParamType::Float},
      {"int", GpuEffectParamType::Int},     {"uint", GpuEffectParamType::Int},   {"bool", GpuEffectParamType::Bool}};
  // No base name is a prefix of another, so the first match decides. What remains of the word is
  // its shape: "float4x3" leaves "4x3", a matrix of 4 rows and 3 columns, while "float5" leaves
  // "5" and is refused.
  for (const auto& [base, type] : kBases) {
    const std::string_view b(base);
    if (word.substr(0, b.size()) != b) continue;
    const std::string_view dims = word.substr(b.size());
    auto digit = [](char c) { return c >= '1' && c <= '4'; };
    d->type = type;
    if (dims.empty()) { d->paramClass = GpuEffectParamClass::Scalar; d->rows = d->columns = 1; return true; }
    if (dims.size() == 1 && digit(dims[0])) {
      d->paramClass = GpuEffectParamClass::Vector;
      d->rows = 1;
      d->columns = uint32_t(dims[0] - '0');
      return true;
    }
    if (dims.size() == 3 && digit(dims[0]) && dims[1] == 'x' && digit(dims[2])) {
      // Column layout is the default because the type word cannot tell the layout. Parameter()
      // changes the class to MatrixRows when row_major was among the modifiers.
      d->paramClass = GpuEffectParamClass::MatrixColumns;
      d->rows = uint32_t(dims[0] - '0');
      d->columns = uint32_t(dims[2] - '0');
      return true;
    }
    return false;
  }
  return false;
}

// Holds the position in the token list and adds to the description as declarations are completed.
// The text, tokens and macros are borrowed, so they must outlive the reader. Methods that return
// bool leave the position after what they read on success; after a failure the position is not
// restored, so reading cannot go on.
class Reader {
 public:
  Reader(std::string_view text, const std::vector<EffectToken>& tokens, const std::vector<GpuEffectMacro>& macros,
         GpuEffectDescription* out)
      : m_text(text), m_tokens(tokens), m_macros(macros), m_out(out) {}

  bool Run(std::string* error) {
    while (Peek().kind != EffectTokenKind::End) {
      if (!TopLevel()) { *error = m_error; return false; }
    }
    // Entry points are checked only once the whole file is read, because a technique may stand
    // before the functions it compiles.
    for (const EffectProgram& p : m_out->programs) {
      if (std::find(m_functions.begin(), m_functions.end(), p.entry) == m_functions.end()) {
        *error = "entry point '" + p.entry + "' is not a function of the file";
        return false;
      }
    }
    return true;
  }

 private:
  // Looking past the end gives the last token again, so callers need no bounds checks. This relies
  // on the list being non-empty and ending with an End token.
  const EffectToken& Peek(size_t ahead = 0) const {
    const size_t at = std::min(m_at + ahead, m_tokens.size() - 1);
    return m_tokens[at];
  }
  // The position stays on the last token once it is reached, so repeated calls at the end keep
  // returning it. The reference points into the token list and stays valid after the position
  // moves on.
  const EffectToken& Next() {
    const EffectToken& t = Peek();
    if (m_at + 1 < m_tokens.size()) ++m_at;
    return t;
  }
  // String tokens do not match, so a quoted "}" or ";" in the file cannot be taken for the
  // punctuation that ends a block or statement.
  bool Is(std::string_view text, size_t ahead = 0) const {
    const EffectToken& t = Peek(ahead);
    return t.kind != EffectTokenKind::End && t.kind != EffectTokenKind::String && t.text == text;
  }
  // The line reported is that of the token about to be read, not of one already consumed. A later
  // call replaces the message of an earlier one, which Compile() uses to give a clearer reason.
  bool Fail(const std::string& what) {
    m_error = "line " + std::to_string(Peek().line) + ": " + what;
    return false;
  }
  bool Expect(std::string_view text) {
    if (Is(text)) { Next(); return true; }
    const EffectToken& t = Peek();
    return Fail("expected '" + std::string(text) + "'" +
                (t.kind == EffectTokenKind::End ? " before the end of the file" : " before '" + std::string(t.text) + "'"));
  }
  bool Identifier(std::string_view* out, const char* what) {
    if (Peek().kind != EffectTokenKind::Identifier) return Fail(std::string("expected ") + what);
    *out = Next().text;
    return true;
  }
  // A macro's definition in place of its name, without the parentheses of "(0)".
  std::string_view Resolve(std::string_view word) const {
    for (const GpuEffectMacro& m : m_macros) {
      if (m.name != word) continue;
      std::string_view d = m.definition;
      // One outer pair of parentheses is removed: a definition "(8)" yields "8", which can then be
      // read as an array size or state value. The result points into the macro list or the given
      // word and owns nothing.
      if (d.size() >= 2 && d.front() == '(' && d.back() == ')') d = d.substr(1, d.size() - 2);
      return d;
    }
    return word;
  }

  // Skips a balanced group opened by the current token; false when the file ends inside it.
  bool SkipGroup(std::string_view open, std::string_view close) {
    // The loop tests its condition last because depth is 0 until the opening token has been
    // consumed. For "{ { } }" depth runs 1, 2, 1, 0, and the position ends after the last brace.
    int depth = 0;
    do {
      const EffectToken& t = Next();
      if (t.kind == EffectTokenKind::End) return Fail("'" + std::string(open) + "' not closed");
      if (t.kind == EffectTokenKind::Punct && t.text == open) ++depth;
      if (t.kind == EffectTokenKind::Punct && t.text == close) --depth;
    } while (depth > 0);
    return true;
  }
  // Appends the source from the given token through the last one consumed, so the closing token
  // must be consumed before the call. Copying from the text rather than joining tokens keeps the
  // spacing and comments inside the range.
  void KeepCode(size_t firstToken) {
    const size_t begin = m_tokens[firstToken].offset;
    const EffectToken& last = m_tokens[m_at - 1];
    // A string token's text excludes its quotes, so two characters are added to reach the end of
    // the literal.
    const size_t end = last.offset + last.text.size() + (last.kind == EffectTokenKind::String ? 2 : 0);
    m_out->code.append(m_text.substr(begin, end - begin));
    m_out->code += '\n';
  }

  // Reads one declaration. The starting position is remembered before any modifiers are skipped,
  // so code that is kept still includes words such as "static".
  bool TopLevel() {
    if (Is(";")) { Next(); return true; }
    if (Is("technique")) return Technique();
    const size_t first = m_at;
    if (Is("struct") || Is("typedef")) {
      // Braced groups are skipped whole, because the semicolons after the members of a structure
      // must not end the declaration.
      while (!Is(";")) {
        if (Peek().kind == EffectTokenKind::End) return Fail("expected ';' after the declaration");
        if (Is("{")) { if (!SkipGroup("{", "}")) return false; } else Next();
      }
      Next();
      KeepCode(first);
      return true;
    }
    bool isStatic = false, isShared = false, rowMajor = false;
    while (Peek().kind == EffectTokenKind::Identifier && IsModifier(Peek().text)) {
      isStatic |= Peek().text == "static";
      isShared |= Peek().text == "shared";
      rowMajor |= Peek().text == "row_major";
      Next();
    }
    std::string_view type, name;
    if (!Identifier(&type, "a type") || !Identifier(&name, "a name")) return false;
    // The test for "(" comes before the one for static, so a static function is also recorded as a
    // possible entry point rather than kept as a plain global.
    if (Is("(")) return Function(first);
    if (isStatic) {
      while (!Is(";")) {
        if (Peek().kind == EffectTokenKind::End) return Fail("expected ';' after the declaration");
        if (Is("{")) { if (!SkipGroup("{", "}")) return false; } else Next();
      }
      Next();
      KeepCode(first);
      return true;
    }
    // A global without "static" becomes a parameter even when it is marked const, and so takes
    // constant registers if it is numeric.
    return Parameter(type, name, isShared, rowMajor);
  }

  // Whether every parameter of the list at the current '(' is well formed: modifiers, a type and
  // a name, then only an array size, a semantic or a default ("()" and "(void)" have none).
  // The translator's front end cannot take a parameter without a name.
  bool ParametersNamed() const {
    // One token list per parameter. It starts with a single empty list, so "()" gives one empty
    // entry, which is accepted below.
    std::vector<std::vector<const EffectToken*>> parameters(1);
    int depth = 0;
    for (size_t at = m_at; at < m_tokens.size() && m_tokens[at].kind != EffectTokenKind::End; ++at) {
      const EffectToken& t = m_tokens[at];
      const bool punct = t.kind == EffectTokenKind::Punct;
      // The outer "(" is not stored, and commas separate parameters only at depth 1. In "(float4
      // a[2], float b = f(1, 2))" the comma inside f is at depth 2, so two lists result.
      if (punct && (t.text == "(" || t.text == "[")) {
        if (depth++ == 0) continue;
      } else if (punct && (t.text == ")" || t.text == "]")) {
        if (--depth == 0) break;
      } else if (punct && depth == 1 && t.text == ",") {
        parameters.emplace_back();
        continue;
      }
      parameters.back().push_back(&t);
    }
    if (parameters.size() == 1 && (parameters[0].empty() || (parameters[0].size() == 1 && parameters[0][0]->text == "void")))
      return true;
    for (const auto& tokens : parameters) {
      // Counts the leading identifiers: "float4 p : POSITION" has two before the colon, while
      // "float2 : TEXCOORD0" has one and is refused.
      size_t words = 0;
      while (words < tokens.size() && tokens[words]->kind == EffectTokenKind::Identifier) ++words;
      if (words < 2) return false;
      if (words < tokens.size() && tokens[words]->text != "[" && tokens[words]->text != ":" && tokens[words]->text != "=")
        return false;
    }
    return true;
  }

  bool Function(size_t first) {
    // The caller has just consumed the name and stands at "(", so the name is the token before the
    // current position.
    const std::string name(m_tokens[m_at - 1].text);
    if (!ParametersNamed()) return Fail("a parameter of function '" + name + "' has no name");
    m_functions.push_back(name);
    if (!SkipGroup("(", ")")) return false;
    if (Is(":")) {
      Next();
      std::string_view semantic;
      if (!Identifier(&semantic, "a semantic")) return false;
    }
    // A body is required, so a prototype ending in ";" is refused. Expect() is called here for its
    // error message, as the brace is already known to be absent.
    if (!Is("{")) return Expect("{");
    if (!SkipGroup("{", "}")) return false;
    KeepCode(first);
    return true;
  }

  // The block is optional: without a "<" nothing is consumed and the call succeeds. Annotations
  // are limited to strings and scalars, and their values are kept as text.
  bool Annotations(std::vector<EffectAnnotation>* out) {
    if (!Is("<")) return true;
    Next();
    while (!Is(">")) {
      EffectAnnotation a;
      std::string_view type, name;
      if (!Identifier(&type, "an annotation type") || !Identifier(&name, "an annotation name")) return false;
      GpuEffectParamDesc d;
      if (!ParseType(type, &d) || (d.type != GpuEffectParamType::String && d.paramClass != GpuEffectParamClass::Scalar))
        return Fail("annotation '" + std::string(name) + "' has a type annotations cannot have");
      a.type = d.type;
      a.name = name;
      if (!Expect("=")) return false;
      // The tokeniser gives the minus sign separately, so it is put back in front: "-" and "2"
      // become "-2".
      if (Is("-")) { Next(); a.value = "-"; }
      const EffectToken& v = Next();
      if (v.kind == EffectTokenKind::End || v.kind == EffectTokenKind::Punct) return Fail("expected an annotation value");
      a.value += v.text;
      if (!Expect(";")) return false;
      out->push_back(std::move(a));
    }
    Next();
    return true;
  }

  // Reads one literal as a float whatever the parameter's type, so true is stored as 1 and false
  // as 0.
  bool Number(float* out) {
    bool negative = false;
    if (Is("-")) { Next(); negative = true; }
    const EffectToken& t = Peek();
    if (t.kind == EffectTokenKind::Identifier && (t.text == "true" || t.text == "false")) {
      Next();
      *out = t.text == "true" ? 1.0f : 0.0f;
      return true;
    }
    if (t.kind != EffectTokenKind::Number) return Fail("expected a number");
    const std::string s(t.text);
    char* end = nullptr;
    *out = std::strtof(s.c_str(), &end);
    // strtof stops at the first character it cannot use. "0.5f" leaves "f", an accepted suffix,
    // while "1.5x" leaves "x" and is refused.
    if (end == s.c_str() || (*end && std::strcmp(end, "f") && std::strcmp(end, "F") && std::strcmp(end, "h")))
      return Fail("'" + s + "' is not a number");
    if (negative) *out = -*out;
    Next();
    return true;
  }

  // { a, b, { c } }, type(a, b) or a single value, flattened.
  bool Values(std::vector<float>* out, int depth = 0) {
    // A number inside n groups is read at depth n, so up to four levels of nesting are accepted.
    // The limit keeps the recursion bounded for any input.
    if (depth > 4) return Fail("initialiser nested too deeply");
    // An identifier followed by "(" is a constructor such as float4(1, 0, 0, 1). Its name is
    // skipped unchecked and its arguments are flattened like a braced list, giving 1, 0, 0, 1.
    if (Is("{") || (Peek().kind == EffectTokenKind::Identifier && Is("(", 1))) {
      const bool brace = Is("{");
      if (!brace) Next();
      Next();
      const std::string_view close = brace ? "}" : ")";
      while (!Is(close)) {
        if (!Values(out, depth + 1)) return false;
        // A coarse bound that stops the list from growing without limit. The exact limit for the
        // declared type is checked in Parameter().
        if (out->size() > kEffectMaxRegisters * 4) return Fail("initialiser too long");
        // A comma may be followed directly by the closing token, so "{ 1, 2, }" gives two values.
        // Two values without a comma between them are refused.
        if (Is(",")) Next(); else if (!Is(close)) return Expect(close);
      }
      Next();
      return true;
    }
    float v = 0.0f;
    if (!Number(&v)) return false;
    out->push_back(v);
    return true;
  }

  bool SamplerState(EffectParameter* p) {
    if (!Expect("sampler_state") || !Expect("{")) return false;
    while (!Is("}")) {
      std::string_view state;
      if (!Identifier(&state, "a sampler state")) return false;
      if (!Expect("=")) return false;
      // The texture may be written <t>, (t) or t. Only its name is stored, since the texture
      // parameter may be declared later in the file; xk_Effect_Parse checks it at the end.
      if (EqualNoCase(state, "Texture")) {
        const bool angle = Is("<"), paren = Is("(");
        if (angle || paren) Next();
        std::string_view texture;
        if (!Identifier(&texture, "a texture name")) return false;
        if ((angle && !Expect(">")) || (paren && !Expect(")"))) return false;
        p->sampler.texture = texture;
      } else {
        const EffectToken& v = Next();
        GpuSamplerState s;
        uint32_t value;
        // Macros are resolved in the value but not in the state name. The message below shows the
        // value as written in the file, not its definition.
        if (!xk_Effect_SamplerState(state, Resolve(v.text), &s, &value))
          return Fail("unknown sampler state '" + std::string(state) + " = " + std::string(v.text) + "'");
        p->sampler.states.push_back({s, value});
      }
      if (!Expect(";")) return false;
    }
    Next();
    return true;
  }

  // Reads the rest of a declaration in fixed order: array size, semantic, annotations, initial
  // value. The parameter joins the description only as the last step, after all checks have
  // passed.
  bool Parameter(std::string_view type, std::string_view name, bool shared, bool rowMajor) {
    EffectParameter p;
    p.desc.name = name;
    p.desc.shared = shared;
    p.rowMajor = rowMajor;
    p.hlslType = type;
    if (!ParseType(type, &p.desc)) return Fail("unknown parameter type '" + std::string(type) + "'");
    for (const EffectParameter& other : m_out->parameters)
      if (other.desc.name == name) return Fail("parameter '" + std::string(name) + "' declared twice");
    // The class changes only for matrices; row_major on a scalar or vector leaves its class as it
    // was.
    if (rowMajor && p.desc.paramClass == GpuEffectParamClass::MatrixColumns) p.desc.paramClass = GpuEffectParamClass::MatrixRows;
    if (Is("[")) {
      Next();
      const EffectToken& n = Next();
      const std::string count(Resolve(n.text));
      char* end = nullptr;
      // The size must be a plain decimal number after macro resolution: with N defined as "(8)",
      // "[N]" gives 8. The *end test refuses leftovers as in "4+4", since expressions are not
      // evaluated.
      const unsigned long elements = std::strtoul(count.c_str(), &end, 10);
      if (n.kind == EffectTokenKind::End || *end || elements == 0 || elements > kEffectMaxArrayElements)
        return Fail("array size of '" + std::string(name) + "' must be 1 to " + std::to_string(kEffectMaxArrayElements));
      if (p.desc.paramClass == GpuEffectParamClass::Object) return Fail("arrays of textures, samplers or strings are not supported");
      // A size of 1 is stored as 1, which keeps "float x[1]" distinct from "float x", whose
      // element count is 0.
      p.desc.elements = uint32_t(elements);
      if (!Expect("]")) return false;
    }
    if (Is(":")) {
      Next();
      std::string_view semantic;
      if (!Identifier(&semantic, "a semantic")) return false;
      // Registers are handed out in declaration order, so a fixed place such as ": register(c3)"
      // could collide with those of other parameters.
      if (semantic == "register") return Fail("parameters take their registers from the effect, not from 'register'");
      p.desc.semantic = semantic;
    }
    if (!Annotations(&p.annotations)) return false;
    p.desc.annotations = uint32_t(p.annotations.size());
    if (Is("=")) {
      Next();
      switch (p.desc.type) {
        case GpuEffectParamType::Sampler:
          if (!SamplerState(&p)) return false;
          break;
        case GpuEffectParamType::String:
          if (Peek().kind != EffectTokenKind::String) return Fail("expected a string");
          p.initialText = Next().text;
          break;
        case GpuEffectParamType::Texture:
          return Fail("textures take no initial value");
        default:
          if (!Values(&p.initial)) return false;
      }
    }
    if (!Expect(";")) return false;
    // For example, float4x3 m[2] holds 4 x 3 x 2 = 24 values, or 96 bytes. A non-array counts as
    // one element. Fewer initial values than this are accepted, more are refused.
    const uint32_t values = p.desc.rows * p.desc.columns * std::max(p.desc.elements, 1u);
    if (p.initial.size() > values) return Fail("too many initial values for '" + p.desc.name + "'");
    p.desc.bytes = values * 4;
    if (p.desc.type == GpuEffectParamType::Sampler) {
      if (m_out->samplerCount >= kEffectMaxSamplers) return Fail("more than " + std::to_string(kEffectMaxSamplers) + " samplers");
      p.sampler.hlslType = type;
      // Samplers are numbered from 0 in declaration order, apart from the constant registers, so
      // adding or moving one shifts the registers of those after it.
      p.sampler.registerIndex = m_out->samplerCount++;
    } else if (p.desc.paramClass != GpuEffectParamClass::Object) {
      p.registerCount = xk_Effect_RegisterCount(p.desc, p.rowMajor);
      // The parameter starts where the previous numeric one ended. If 6 registers are taken and
      // this one needs 4, it gets 6 to 9 and the next starts at 10.
      p.firstRegister = m_out->registerCount;
      if (p.firstRegister + p.registerCount > kEffectMaxRegisters)
        return Fail("parameters need more than " + std::to_string(kEffectMaxRegisters) + " constant registers");
      m_out->registerCount += p.registerCount;
    }
    m_out->parameters.push_back(std::move(p));
    return true;
  }

  bool Compile(bool pixel, int* index) {
    Next();  // compile
    std::string_view profile, entry;
    if (!Identifier(&profile, "a profile") || !Identifier(&entry, "an entry point")) return false;
    // The profile may be a macro name and is stored resolved, which the stage check and the search
    // for an equal program below depend on. The entry point is taken as written.
    EffectProgram program{pixel, std::string(Resolve(profile)), std::string(entry)};
    const char stage = pixel ? 'p' : 'v';
    // The first letter must suit the state being assigned: "vs_3_0" passes for VertexShader but is
    // refused for PixelShader.
    if (program.profile.size() < 3 || std::tolower(uint8_t(program.profile[0])) != stage || program.profile[2] != '_')
      return Fail("profile '" + program.profile + "' does not suit a " + (pixel ? "pixel" : "vertex") + " program");
    if (!Expect("(") || !Expect(")")) return Fail("compile statements take no arguments here");
    // Compile statements with the same stage, profile and entry share one program. If two passes
    // both compile vs_3_0 main(), the second gets the index of the first and nothing is added.
    for (size_t i = 0; i < m_out->programs.size(); ++i) {
      const EffectProgram& p = m_out->programs[i];
      if (p.pixel == pixel && p.profile == program.profile && p.entry == program.entry) { *index = int(i); return true; }
    }
    *index = int(m_out->programs.size());
    m_out->programs.push_back(std::move(program));
    return true;
  }

  // Reads one pass. Its name is optional, and a stage that is not assigned keeps program index -1.
  bool Pass(EffectTechnique* technique) {
    Next();  // pass
    EffectPass pass;
    if (Peek().kind == EffectTokenKind::Identifier) pass.name = Next().text;
    if (!Annotations(&pass.annotations) || !Expect("{")) return false;
    while (!Is("}")) {
      std::string_view state;
      if (!Identifier(&state, "a state name")) return false;
      if (!Expect("=")) return false;
      const bool vertex = EqualNoCase(state, "VertexShader"), pixel = EqualNoCase(state, "PixelShader");
      if (vertex || pixel) {
        if (!Is("compile")) return Fail("expected 'compile' for " + std::string(state));
        if (!Compile(pixel, pixel ? &pass.pixelProgram : &pass.vertexProgram)) return false;
      } else {
        std::string value;
        // A minus sign is a token of its own, so it is joined to the value here. Only the part
        // after the sign is looked up among the macros.
        if (Is("-")) { Next(); value = "-"; }
        const EffectToken& v = Next();
        if (v.kind != EffectTokenKind::Identifier && v.kind != EffectTokenKind::Number)
          return Fail("expected a value for " + std::string(state));
        value += Resolve(v.text);
        EffectStateAssignment assignment;
        if (!xk_Effect_RenderState(state, value, &assignment))
          return Fail("unknown state '" + std::string(state) + " = " + value + "'");
        pass.states.push_back(assignment);
      }
      if (!Expect(";")) return false;
    }
    Next();
    technique->passes.push_back(std::move(pass));
    return true;
  }

  bool Technique() {
    Next();  // technique
    EffectTechnique technique;
    std::string_view name;
    if (!Identifier(&name, "a technique name")) return false;
    technique.name = name;
    // Techniques are found by name, so a second one with the same name could not be told apart.
    for (const EffectTechnique& other : m_out->techniques)
      if (other.name == name) return Fail("technique '" + std::string(name) + "' declared twice");
    if (!Annotations(&technique.annotations) || !Expect("{")) return false;
    while (!Is("}")) {
      // Expect() fails here by design, as the token is already known not to be "pass"; it supplies
      // the message.
      if (!Is("pass")) return Expect("pass");
      if (!Pass(&technique)) return false;
    }
    Next();
    m_out->techniques.push_back(std::move(technique));
    return true;
  }

  // The text the tokens were split from; token offsets index into it, so both must come from the
  // same string.
  std::string_view m_text;
  const std::vector<EffectToken>& m_tokens;
  const std::vector<GpuEffectMacro>& m_macros;
  GpuEffectDescription* m_out;
  size_t m_at = 0;
  std::string m_error;
  // Names of the functions read so far, which Run() compares with the entry points of the
  // programs.
  std::vector<std::string> m_functions;
};

}  // namespace

bool xk_Effect_Parse(std::string_view text, const std::vector<GpuEffectMacro>& macros, GpuEffectDescription* out,
                     std::string* error) {
  *out = {};
  std::vector<EffectToken> tokens;
  if (!xk_Effect_Tokenise(text, &tokens, error)) return false;
  Reader reader(text, tokens, macros, out);
  // The reader fills the description as it goes, so a failure can leave part of it behind;
  // clearing it keeps callers from seeing half an effect.
  if (!reader.Run(error)) { *out = {}; return false; }
  for (const EffectParameter& p : out->parameters) {
    // A sampler without a Texture state is allowed and has nothing to check.
    if (p.desc.type != GpuEffectParamType::Sampler || p.sampler.texture.empty()) continue;
    bool found = false;
    // The name must belong to a texture parameter; a float or another sampler of that name does
    // not count.
    for (const EffectParameter& t : out->parameters) found |= t.desc.name == p.sampler.texture && t.desc.type == GpuEffectParamType::Texture;
    if (!found) {
      *error = "sampler '" + p.desc.name + "' reads '" + p.sampler.texture + "', which is not a texture parameter";
      *out = {};
      return false;
    }
  }
  return true;
}

}  // namespace XK
