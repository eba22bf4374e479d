// Reading clump descriptions and resolving socket types.
#include "engine/materials/gpu_program/shader_clump.h"

#include <cstdlib>
#include <sstream>

namespace XK {
namespace {

// Loads clump descriptions from XML and works out the real type of sockets declared as "TYPE_OF"
// another one. GPUProgramClump::Read fills the sockets, id and code through Item, which accepts a
// value either as an attribute or as a child element. The resolving functions then work on a
// graph: they follow its variables from socket to socket until a concrete type turns up or the
// chain breaks.
constexpr int kMaxText = 1023;
// TYPE_OF chains longer than this run in a circle.
constexpr int kMaxTypeOfDepth = 32;

// An item of a node: its attribute, or failing that its child element's text.
bool Item(XMLDocument* document, XMLElement* node, const char* name, std::string* out) {
  xk_XML_ParseAttributes(document, node);
  if (const XMLAttribute* a = xk_XML_FindAttribute(name, node, document)) {
    *out = xk_XML_Narrow(*xk_XML_AttributeValue(a)).substr(0, kMaxText);
    return true;
  }
  XMLElement* child = xk_XML_FindElement(name, document, node, nullptr);
  if (!child) return false;
  char buffer[kMaxText + 1];
  // Starts as an empty string, so the result is defined even if the read stores nothing.
  buffer[0] = 0;
  xk_XML_ReadString(buffer, child, document, kMaxText);
  *out = buffer;
  return true;
}

bool Has(XMLDocument* document, XMLElement* node, const char* name) {
  // Only presence counts: an "Optional" item with the text "0" still makes the input optional.
  std::string ignored;
  return Item(document, node, name, &ignored);
}

std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  // Text made only of whitespace becomes empty, which lets Read reject blank socket names.
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The type of a socket of the graph, following TYPE_OF through the variables.
bool ResolveSocket(const GPUProgramGraph* graph, const std::string& typeText, int depth, std::string* out) {
  std::istringstream words(typeText);
  std::string first, name;
  words >> first;
  if (first != "TYPE_OF") {
    *out = typeText;
    return true;
  }
  // Fails when no name follows TYPE_OF, or after 32 hops, which ends circular chains such as two
  // sockets that each take the other's type.
  if (!(words >> name) || depth >= kMaxTypeOfDepth) return false;
  const GPUProgramLink* variable = graph->FindVariable(name);
  if (!variable || !variable->source) return false;
  if (variable->sourceInstance && variable->sourceInstance->clump) {
    // Outputs are searched before inputs, so an output wins if both share the name.
    const GPUProgramLinkSocket* s = variable->sourceInstance->clump->FindOutput(variable->source->name);
    if (!s) s = variable->sourceInstance->clump->FindInput(variable->source->name);
    return s && ResolveSocket(graph, s->type, depth + 1, out);
  }
  // A source chunk that is not the graph's own clump gives the type on its socket directly.
  if (variable->sourceChunk && variable->source->chunk != graph->clump)
    return ResolveSocket(graph, variable->source->type, depth + 1, out);
  std::string type;
  // Otherwise the source is taken as an input of the graph's own clump and looked up there by
  // name.
  return xk_Clump_GetInputType(graph->clump, variable->source->name, &type) && ResolveSocket(graph, type, depth + 1, out);
}

}  // namespace

bool GPUProgramClump::Read(XMLDocument* document, XMLElement* node) {
  m_inputs.clear();
  m_outputs.clear();
  // These two stay unset until the whole description has been read. After a failure the name and
  // sockets may already hold new values, so callers must go by the result.
  m_hasCode = false;
  m_node = nullptr;
  if (!document || !node) return false;
  if (!Item(document, node, "Name", &m_name) || m_name.empty()) return false;
  Item(document, node, "Comment", &m_comment);
  for (XMLElement* input = xk_XML_FindElement("Input", document, node, nullptr); input;
       input = xk_XML_FindElement("Input", document, node, input)) {
    std::string name, type;
    if (!Item(document, input, "Name", &name) || Trim(name).empty()) return false;
    Item(document, input, "Type", &type);
    AddInput(Trim(name), Trim(type), Has(document, input, "Optional"));
  }
  std::string id;
  if (!Item(document, node, "ClumpID", &id)) return false;
  char* end = nullptr;
  const long value = std::strtol(id.c_str(), &end, 10);
  // Rejects ids without leading digits, such as "abc", along with zero and negatives. The upper
  // bound protects the conversion to int where long has 64 bits.
  if (end == id.c_str() || value <= 0 || value > 0x7FFFFFFF) return false;
  m_clumpId = int(value);
  for (XMLElement* output = xk_XML_FindElement("Output", document, node, nullptr); output;
       output = xk_XML_FindElement("Output", document, node, output)) {
    std::string name, type;
    if (!Item(document, output, "Name", &name) || Trim(name).empty()) return false;
    Item(document, output, "Type", &type);
    AddOutput(Trim(name), Trim(type));
  }
  // Code is required, while a missing comment or socket type is tolerated.
  if (!Item(document, node, "Code", &m_code)) return false;
  m_hasCode = true;
  m_node = node;
  return true;
}

bool xk_Clump_GetInputType(const GPUProgramClump* clump, const std::string& inputName, std::string* type) {
  const GPUProgramLinkSocket* input = clump ? clump->FindInput(inputName) : nullptr;
  // On failure `type` is left untouched.
  if (!input) return false;
  *type = input->type;
  return true;
}

bool xk_Clump_ResolveTypeOf(const GPUProgramGraph* graph, const std::string& socketName, std::string* type) {
  std::string text;
  // If input "a" is "TYPE_OF b" and the variable "b" is fed by a clump output of type "FLOAT 4",
  // the answer is "FLOAT 4". An input with a concrete type returns it unchanged, and a null graph
  // fails.
  return graph && xk_Clump_GetInputType(graph->clump, socketName, &text) && ResolveSocket(graph, text, 0, type);
}

}  // namespace XK
