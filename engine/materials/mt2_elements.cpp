// The two element tables of the XML material file.
#include "engine/materials/mt2_local.h"

namespace XK {

namespace {

// Does nothing with the attributes. Being in the table still has an effect, because startElement
// records the name of an element only when it finds a handler for it.
void Known(Mat2XMLHandler&, const XMLHandlerNarrow::Attributes&) {}

} // namespace

// Names are matched exactly, including case. An element missing from the table is skipped without
// an error, though its children are still looked up.
void xk_Mat2XML_RegisterStartHandlers() {
  using namespace Mat2Elements;
  // "ManualCode" needs nothing at its start tag: startElement has already cleared the text, and
  // the end handler runs once the characters have been gathered.
  for (const char* name : {"Material", "Version", "PassDescription", "LightingRequirements", "NeedsAdvancedLighting",
                           "PixelShader", "ManualShader", "MainFunction", "StencilGeneral", "StencilFront",
                           "StencilBack", "ManualCode"})
    xk_Mat2XML_AddStartHandler(name, Known);
  xk_Mat2XML_AddStartHandler("Pass", PassStart);
  xk_Mat2XML_AddStartHandler("ShadowPass", ShadowPassStart);
  xk_Mat2XML_AddStartHandler("Substance", SubstanceStart);
  xk_Mat2XML_AddStartHandler("BasedOffOf", BasedOffOfStart);
  xk_Mat2XML_AddStartHandler("Texture", TextureStart);
  xk_Mat2XML_AddStartHandler("Sampler", SamplerStart);
  xk_Mat2XML_AddStartHandler("TextureCoordSource", TextureCoordSourceStart);
  xk_Mat2XML_AddStartHandler("Constant", ConstantStart);
  xk_Mat2XML_AddStartHandler("BlendState", BlendStateStart);
  xk_Mat2XML_AddStartHandler("BlendMode", BlendModeStart);
  xk_Mat2XML_AddStartHandler("BlendEnable", BlendEnableStart);
  xk_Mat2XML_AddStartHandler("WriteMask", WriteMaskStart);
  xk_Mat2XML_AddStartHandler("AlphaToCoverage", AlphaToCoverageStart);
  xk_Mat2XML_AddStartHandler("AlphaTestInfo", AlphaTestInfoStart);
  xk_Mat2XML_AddStartHandler("DepthStencilState", DepthStencilStateStart);
  xk_Mat2XML_AddStartHandler("Depth", DepthStart);
  // Adds the rows of the need table. A later entry replaces an earlier one of the same name, so a
  // need element must not reuse a name from the list above.
  AddNeedHandlers();
}

// Only elements with work left at their closing tag are listed. For others, such as "WriteMask" or
// "Depth", endElement finds no handler and changes nothing.
void xk_Mat2XML_RegisterEndHandlers() {
  using namespace Mat2Elements;
  xk_Mat2XML_AddEndHandler("Pass", PassEnd);
  xk_Mat2XML_AddEndHandler("ShadowPass", ShadowPassEnd);
  xk_Mat2XML_AddEndHandler("Sampler", SamplerEnd);
  xk_Mat2XML_AddEndHandler("BlendState", BlendStateEnd);
  xk_Mat2XML_AddEndHandler("BlendMode", BlendModeEnd);
  xk_Mat2XML_AddEndHandler("DepthStencilState", DepthStencilStateEnd);
  xk_Mat2XML_AddEndHandler("ManualCode", ManualCodeEnd);
}

} // namespace XK
