/*
 * Works on a flat token list instead of a syntax tree, in two passes over the same tokens. The
 * first pass finds declarations at brace depth 0, records where each constant lives and marks its
 * tokens as removed. The second pass copies the remaining tokens and replaces each use of a
 * recorded name with an expression on the register array. A generated preamble goes in front, with
 * the array, one accessor function per constant array and the lit() helper. Text that is not
 * understood as a constant is copied as it stands.
 */
#include "platform/gpu/shader/constant_registers_local.h"

#include <cctype>
#include <map>
#include <vector>

namespace XK {
namespace {

enum class TokenKind { Ident, Number, Punct, Space, Directive };

struct Token {
  TokenKind kind;
  std::string_view text;
};

// The tokens are views into s, so s must outlive them. No character is dropped: joining the texts
// in order gives s back, which the second pass relies on.
std::vector<Token> Tokenise(std::string_view s) {
  std::vector<Token> tokens;
  size_t i = 0;
  bool lineStart = true;
  while (i < s.size()) {
    const size_t b = i;
    const char c = s[i];
    TokenKind kind;
    if (c == '#' && lineStart) {
      while (i < s.size() && s[i] != '\n') ++i;
      kind = TokenKind::Directive;
    } else if (std::isspace(uint8_t(c))) {
      while (i < s.size() && std::isspace(uint8_t(s[i]))) {
        // Only a newline sets the flag and blanks leave it alone, so an indented '#' still begins
        // a directive.
        if (s[i] == '\n') lineStart = true;
        ++i;
      }
      tokens.push_back({TokenKind::Space, s.substr(b, i - b)});
      continue;
    } else if (std::isalpha(uint8_t(c)) || c == '_') {
      while (i < s.size() && (std::isalnum(uint8_t(s[i])) || s[i] == '_')) ++i;
      kind = TokenKind::Ident;
    } else if (std::isdigit(uint8_t(c)) || (c == '.' && i + 1 < s.size() && std::isdigit(uint8_t(s[i + 1])))) {
      // A sign belongs to the number only straight after an exponent letter: "1.5e-3f" is one
      // token, "1-3" is three.
      while (i < s.size() && (std::isalnum(uint8_t(s[i])) || s[i] == '.' ||
                              ((s[i] == '+' || s[i] == '-') && (s[i - 1] == 'e' || s[i - 1] == 'E'))))
        ++i;
      kind = TokenKind::Number;
    } else {
      ++i;
      kind = TokenKind::Punct;
    }
    lineStart = false;
    tokens.push_back({kind, s.substr(b, i - b)});
  }
  return tokens;
}

// A numeric HLSL type: base, rows and columns (a vector is 1 x n, a scalar 1 x 1 and not a matrix).
struct NumericType {
  std::string base;
  unsigned rows = 1, cols = 1;
  bool matrix = false;
};

// No base name is a prefix of another, so the first match decides and a bad suffix fails at once.
// "float4x3" gives 4 rows and 3 columns, "int2" gives 1 row and 2 columns, "float5" is refused.
bool ParseNumericType(std::string_view t, NumericType* out) {
  if (t == "matrix") { *out = {"float", 4, 4, true}; return true; }
  if (t == "vector") { *out = {"float", 1, 4, false}; return true; }
  static const char* const kBases[] = {"float", "half", "int", "uint", "bool", "double"};
  for (const char* base : kBases) {
    const std::string_view b(base);
    if (t.substr(0, b.size()) != b) continue;
    const std::string_view dims = t.substr(b.size());
    // half and double are read as float: the register file holds floats.
    NumericType n{(b == "half" || b == "double") ? "float" : std::string(b)};
    if (dims.empty()) { *out = n; return true; }
    auto digit = [](char c) { return c >= '1' && c <= '4'; };
    if (dims.size() == 1 && digit(dims[0])) { n.cols = unsigned(dims[0] - '0'); *out = n; return true; }
    if (dims.size() == 3 && digit(dims[0]) && dims[1] == 'x' && digit(dims[2])) {
      n.rows = unsigned(dims[0] - '0');
      n.cols = unsigned(dims[2] - '0');
      n.matrix = true;
      *out = n;
      return true;
    }
    return false;
  }
  return false;
}

std::string TypeName(const NumericType& t) {
  if (t.matrix) return t.base + std::to_string(t.rows) + "x" + std::to_string(t.cols);
  return t.cols == 1 ? t.base : t.base + std::to_string(t.cols);
}

// n must be 0 to 4; a full register of four components needs no swizzle.
const char* Components(unsigned n) {
  static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
  return kSwizzles[n];
}

// One constant on the register file.
struct Constant {
  NumericType type;
  bool rowMajor = false;
  unsigned firstRegister = 0;
  unsigned arraySize = 0;  // 0: not an array
  // Registers taken by one element: a float4x3 takes 3 when column-major and 4 when row-major.
  unsigned Stride() const { return type.matrix ? (rowMajor ? type.rows : type.cols) : 1; }
  unsigned Registers() const { return Stride() * (arraySize ? arraySize : 1); }
};

// The value of one element whose first register is the expression 'reg'.
std::string ElementValue(const Constant& c, std::string_view array, const std::string& reg) {
  auto regAt = [&](unsigned k) { return std::string(array) + "[" + reg + (k ? " + " + std::to_string(k) : "") + "]"; };
  const NumericType& t = c.type;
  if (!t.matrix) {
    const std::string v = regAt(0) + Components(t.cols);
    return t.base == "float" ? v : TypeName(t) + "(" + v + ")";
  }
  // Column-major matrices keep one column per register, row-major ones one row.
  const unsigned vectors = c.rowMajor ? t.rows : t.cols;
  const unsigned width = c.rowMajor ? t.cols : t.rows;
  std::string inner = t.base + std::to_string(vectors) + "x" + std::to_string(width) + "(";
  for (unsigned k = 0; k < vectors; ++k) inner += (k ? ", " : "") + regAt(k) + Components(width);
  inner += ")";
  return c.rowMajor ? inner : "transpose(" + inner + ")";
}

bool IsModifier(std::string_view t) {
  return t == "uniform" || t == "const" || t == "extern" || t == "shared" || t == "volatile" || t == "row_major" ||
         t == "column_major";
}

// A zero n_dot_h is answered directly, 0 for a positive m and 1 otherwise, so the result does not
// hang on what pow() gives for a zero base.
const char kLitHelper[] =
    "float4 xk_lit(float n_dot_l, float n_dot_h, float m)\n"
    "{\n"
    "  float specular = (n_dot_l < 0.0 || n_dot_h < 0.0) ? 0.0 : (n_dot_h == 0.0 ? (m > 0.0 ? 0.0 : 1.0) : pow(n_dot_h, m));\n"
    "  return float4(1.0, max(n_dot_l, 0.0), specular, 1.0);\n"
    "}\n";

}  // namespace

bool xk_Shader_RewriteConstantRegisters(std::string_view hlsl, std::string_view arrayName, unsigned registerCount,
                                        std::string* out, std::string* error) {
  // *out is assigned only at the very end, so it stays empty on every failure.
  out->clear();
  error->clear();
  const std::vector<Token> tokens = Tokenise(hlsl);
  std::vector<bool> removed(tokens.size(), false);
  // std::less<> lets the second pass look up a string_view without building a string.
  std::map<std::string, Constant, std::less<>> constants;

  // Global declarations: statements at brace depth 0 that end in ';'.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tok = tokens[i];
    // A directive at depth 0 also ends whatever came before it, so it never becomes part of the
    // next declaration.
    if (tok.kind == TokenKind::Directive) { if (depth == 0) start = i + 1; continue; }
    if (tok.kind != TokenKind::Punct) continue;
    if (tok.text == "{") { ++depth; continue; }
    // Closing a function body starts a new statement. After a struct, the ';' that follows then
    // has no words and is skipped.
    if (tok.text == "}") { if (--depth == 0) start = i + 1; continue; }
    if (depth != 0 || tok.text != ";") continue;
    std::vector<size_t> words;
    for (size_t k = start; k < i; ++k)
      if (tokens[k].kind != TokenKind::Space) words.push_back(k);
    const size_t statementStart = start;
    start = i + 1;
    if (words.empty()) continue;
    // Reading past the end gives an empty view, so the look-ahead below needs no bounds checks.
    auto text = [&](size_t w) { return w < words.size() ? tokens[words[w]].text : std::string_view(); };
    size_t w = 0;
    bool rowMajor = false, isStatic = false;
    while (IsModifier(text(w)) || text(w) == "static") {
      rowMajor |= text(w) == "row_major";
      isStatic |= text(w) == "static";
      ++w;
    }
    NumericType type;
    if (isStatic || !ParseNumericType(text(w), &type)) continue;
    bool hasCall = false;
    // Any parenthesis other than that of register() means a prototype or an initialiser with a
    // call; such statements stay in the text.
    for (size_t k = w; k < words.size(); ++k) hasCall |= text(k) == "(" && text(k - 1) != "register";
    if (hasCall) continue;
    Constant c;
    c.type = type;
    c.rowMajor = rowMajor;
    const std::string name(text(w + 1));
    size_t k = w + 2;
    if (text(k) == "[") {
      c.arraySize = unsigned(std::strtoul(std::string(text(k + 1)).c_str(), nullptr, 10));
      // strtoul gives 0 for a name as well as for a literal 0, so both end up here.
      if (c.arraySize == 0 || text(k + 2) != "]") { *error = "constant '" + name + "': array size must be a number"; return false; }
      k += 3;
    }
    if (text(k) != ":" || text(k + 1) != "register" || text(k + 2) != "(" || text(k + 4) != ")") {
      // A global without a register: the device sets constants by register only.
      if (text(k) == "=" || text(k) == ";" || k >= words.size()) {
        if (words.size() > 0 && (text(0) == "const")) continue;  // a compile-time constant
        *error = "constant '" + name + "' has no register";
        return false;
      }
      continue;
    }
    const std::string_view reg = text(k + 3);
    if (reg.size() < 2 || (reg[0] != 'c' && reg[0] != 'C')) continue;  // sampler and other registers stay
    c.firstRegister = unsigned(std::strtoul(std::string(reg.substr(1)).c_str(), nullptr, 10));
    // With 256 registers, a float4x4 on c254 would need c254 to c257: 254 + 4 = 258, which is
    // refused.
    if (c.firstRegister + c.Registers() > registerCount) {
      *error = "constant '" + name + "' on " + std::string(reg) + " does not fit the " + std::to_string(registerCount) +
               " registers";
      return false;
    }
    // Only the name is a key: two names may share registers, and a repeated name takes its last
    // declaration.
    constants[name] = c;
    // Whitespace is kept, so the newlines inside a removed declaration still count and later lines
    // keep their numbers.
    for (size_t r = statementStart; r <= i; ++r)
      if (tokens[r].kind != TokenKind::Space) removed[r] = true;
  }

  std::string preamble = "float4 " + std::string(arrayName) + "[" + std::to_string(registerCount) + "];\n";
  // "float4 bones[3] : register(c20)" gives "float4 xk_c_bones(int i) { return A[20 + 1 * i]; }",
  // with A for the array name. Going through a parameter evaluates the index once, even where a
  // matrix reads several registers.
  for (const auto& [name, c] : constants) {
    if (!c.arraySize) continue;
    preamble += TypeName(c.type) + " xk_c_" + name + "(int i) { return " +
                ElementValue(c, arrayName, std::to_string(c.firstRegister) + " + " + std::to_string(c.Stride()) + " * i") +
                "; }\n";
  }
  preamble += kLitHelper;
  // Restarts the count after the preamble, so diagnostics refer to lines of the input text.
  preamble += "#line 1\n";

  std::string body;
  // For "bones[idx[0]]" the outer bracket is pushed as depth 1 and the inner one opens depth 2.
  // The first ']' therefore stays, the second becomes ')', and the result is "xk_c_bones(idx[0])".
  std::vector<int> closeAt;  // bracket depths whose ']' becomes ')'
  int bracketDepth = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& tok = tokens[i];
    if (removed[i]) continue;
    if (tok.kind == TokenKind::Punct && tok.text == "[") { ++bracketDepth; body += '['; continue; }
    if (tok.kind == TokenKind::Punct && tok.text == "]") {
      if (!closeAt.empty() && closeAt.back() == bracketDepth) { closeAt.pop_back(); body += ')'; }
      else body += ']';
      --bracketDepth;
      continue;
    }
    if (tok.kind != TokenKind::Ident) { body += tok.text; continue; }
    size_t prev = i, next = i + 1;
    while (prev > 0 && tokens[prev - 1].kind == TokenKind::Space) --prev;
    while (next < tokens.size() && tokens[next].kind == TokenKind::Space) ++next;
    // A name after '.' is a field or a swizzle, even when a constant has the same name.
    const bool member = prev > 0 && tokens[prev - 1].text == ".";
    const std::string_view after = next < tokens.size() ? tokens[next].text : std::string_view();
    if (!member && tok.text == "lit" && after == "(") { body += "xk_lit"; continue; }
    const auto found = constants.find(tok.text);
    if (member || found == constants.end()) { body += tok.text; continue; }
    const Constant& c = found->second;
    // The parentheses keep the expression whole when a swizzle or an index follows it.
    if (!c.arraySize) { body += "(" + ElementValue(c, arrayName, std::to_string(c.firstRegister)) + ")"; continue; }
    if (after != "[") {
      *error = "constant array '" + std::string(tok.text) + "' used without an index";
      return false;
    }
    body += "xk_c_" + std::string(tok.text) + "(";
    // This skips the '[' branch above, so the depth has to be raised here to stay in step with the
    // closing bracket.
    i = next;  // the '[' becomes the call's '('
    ++bracketDepth;
    closeAt.push_back(bracketDepth);
  }
  *out = preamble + body;
  return true;
}

}  // namespace XK
