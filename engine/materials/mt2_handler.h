#pragma once
// The XML material file (.MT2): a SAX handler that fills a material pass by pass. Element names
// are looked up in two tables (start and end tags) filled once at engine start-up.
//
// Threads: a parse runs on the calling thread (main or a loading thread) with a handler of its
// own; the tables are only read after start-up.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/foundation/data/xml_sax.h"
#include "engine/materials/material.h"
#include "engine/render/state_objects.h"

namespace XK {

// The blend record of the element being read: the factors of one render target, alpha test and
// the write mask and blend switch of each of four targets.
struct Mat2BlendRecord {
  int32_t source, destination, operation;
  int32_t alphaSource, alphaDestination, alphaOperation;
  bool separateAlpha;
  bool alphaToCoverage;
  bool alphaTest;
  uint32_t alphaComparison;
  uint32_t writeMasks[4];
  bool blendEnable[4];
};

// The seven values of a "BlendMode" element and its render target.
struct Mat2BlendMode {
  int32_t source, destination, operation;
  int32_t alphaSource, alphaDestination, alphaOperation;
  bool separateAlpha;
  int32_t renderTarget = 0;
};

class Mat2XMLHandler : public XMLHandlerNarrow {
public:
  // `chain` names the files being read (this one last), so a "BasedOffOf" cycle is refused.
  Mat2XMLHandler(Material* material, std::vector<std::string>* chain);

  void startElement(const std::string& name, const Attributes& attributes) override;
  void endElement(const std::string& name) override;
  void characters(const char* characters, size_t count) override;

  Material* material;
  Material2RenderingPass* currentPass = nullptr;
  int samplerStage = 0;
  int samplerCount = 0;
  int constantCount = 0;
  std::string text;
  std::string element; // the name of the element whose handler runs
  Mat2BlendRecord blend{};
  Mat2BlendMode blendMode{};
  xkDepthStencilDesc depthStencil{};
  xkSamplerDesc sampler{};
  std::vector<std::string>* chain;
};

using Mat2StartHandler = void (*)(Mat2XMLHandler& handler, const XMLHandlerNarrow::Attributes& attributes);
using Mat2EndHandler = void (*)(Mat2XMLHandler& handler);

// Adds one entry to a table (the registration functions do this for every element).
void xk_Mat2XML_AddStartHandler(const char* name, Mat2StartHandler handler);
void xk_Mat2XML_AddEndHandler(const char* name, Mat2EndHandler handler);
void xk_Mat2XML_RegisterStartHandlers();
void xk_Mat2XML_RegisterEndHandlers();
void xk_Mat2XML_RegisterHandlers();
// The handler of an element name, or null when the tables do not know it.
Mat2StartHandler xk_Mat2XML_FindStartHandler(const std::string& name);
Mat2EndHandler xk_Mat2XML_FindEndHandler(const std::string& name);

// Empties the material's layers, reads the XML image into its passes and builds them. A document
// that does not parse keeps what was read before the fault. Returns the material.
Material* xk_Mat2XML_Parse(Material* material, const void* bytes, size_t size);
// The same for a file included by "BasedOffOf" while `chain` is being read; the passes are built
// by the outermost parse.
void xk_Mat2XML_ParseInto(Material* material, const void* bytes, size_t size, std::vector<std::string>* chain);

// The start values of the records, as a handler starts them and the resetting elements restore.
Mat2BlendRecord xk_Mat2Blend_Start();
Mat2BlendMode xk_Mat2BlendMode_Start(int32_t renderTarget);

} // namespace XK
