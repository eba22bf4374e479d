// The handler's event dispatch, its tables and the parse entry points.
#include "engine/materials/mt2_handler.h"

#include <unordered_map>

#include "engine/materials/pass_build.h"

namespace XK {

namespace {

// Both tables must be filled before the first parse; with empty tables every element would be
// ignored.
std::unordered_map<std::string, Mat2StartHandler> g_start;
std::unordered_map<std::string, Mat2EndHandler> g_end;

} // namespace

Mat2BlendRecord xk_Mat2Blend_Start() {
  // The numbers are those of the keyword functions: 5 is "SRC_ALPHA", 6 "INV_SRC_ALPHA", operation
  // 1 "ADD" and comparison 8 "ALWAYS". A mask of 15 is R 1 + G 2 + B 4 + A 8.
  Mat2BlendRecord record{5, 6, 1, 5, 6, 1, false, false, false, 8, {15, 15, 15, 15}, {true, true, true, true}};
  return record;
}

Mat2BlendMode xk_Mat2BlendMode_Start(int32_t renderTarget) { return {5, 6, 1, 5, 6, 1, false, renderTarget}; }

Mat2XMLHandler::Mat2XMLHandler(Material* target, std::vector<std::string>* files)
    : material(target), blend(xk_Mat2Blend_Start()), blendMode(xk_Mat2BlendMode_Start(0)),
      depthStencil(xk_DepthStencilRecord_Start()), chain(files) {
  xk_SamplerDesc_SetDefaults(&sampler);
}

void Mat2XMLHandler::startElement(const std::string& name, const Attributes& attributes) {
  // Cleared for unknown elements too, so a child's start tag drops the text its parent had
  // gathered so far.
  text.clear();
  if (Mat2StartHandler handler = xk_Mat2XML_FindStartHandler(name)) {
    // Set before the call because one handler can serve many names; NeedStart finds its table row
    // by it.
    element = name;
    handler(*this, attributes);
  }
}

// Leaves the text alone. If a parent holds "x", a child with "y" and then "z", the parent's end
// handler sees "yz".
void Mat2XMLHandler::endElement(const std::string& name) {
  if (Mat2EndHandler handler = xk_Mat2XML_FindEndHandler(name)) {
    element = name;
    handler(*this);
  }
}

// Appends, since a SAX parser may deliver one run of text in several pieces.
void Mat2XMLHandler::characters(const char* characters, size_t count) { text.append(characters, count); }

void xk_Mat2XML_AddStartHandler(const char* name, Mat2StartHandler handler) { g_start[name] = handler; }
void xk_Mat2XML_AddEndHandler(const char* name, Mat2EndHandler handler) { g_end[name] = handler; }

Mat2StartHandler xk_Mat2XML_FindStartHandler(const std::string& name) {
  const auto it = g_start.find(name);
  return it == g_start.end() ? nullptr : it->second;
}

Mat2EndHandler xk_Mat2XML_FindEndHandler(const std::string& name) {
  const auto it = g_end.find(name);
  return it == g_end.end() ? nullptr : it->second;
}

void xk_Mat2XML_RegisterHandlers() {
  xk_Mat2XML_RegisterStartHandlers();
  xk_Mat2XML_RegisterEndHandlers();
}

void xk_Mat2XML_ParseInto(Material* material, const void* bytes, size_t size, std::vector<std::string>* chain) {
  // Each file gets a fresh handler, so an included file starts with its own records and no current
  // pass, while the material and the chain are shared.
  Mat2XMLHandler handler(material, chain);
  XML2_ParseMemoryNarrow(bytes, size, &handler);
}

Material* xk_Mat2XML_Parse(Material* material, const void* bytes, size_t size) {
  material->RemoveLayersFrom(0);
  std::vector<std::string> chain;
  // The chain starts with the material's own path, so a file based on itself is recognised as a
  // cycle.
  if (material->GetPathName()) chain.emplace_back(material->GetPathName());
  xk_Mat2XML_ParseInto(material, bytes, size, &chain);
  // Runs once, after the included files have been read as well. The parse result is not tested, so
  // a broken document still gets its passes built.
  xk_Material_BuildPasses(material, XK_BUILD_OPTIONS_DEFAULT);
  return material;
}

} // namespace XK
