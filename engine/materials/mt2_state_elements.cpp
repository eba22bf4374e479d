// Blend, alpha-test and depth-stencil elements: they fill the handler's records, and the end tags
// of "BlendState" and "DepthStencilState" give the current pass its shared state objects.
#include "engine/materials/mt2_local.h"
#include "engine/materials/mt2_keywords.h"
#include "engine/materials/pass_build.h"

namespace XK::Mat2Elements {

namespace {

// Bounds the index into the record's blendEnable and writeMasks arrays.
constexpr int kRenderTargets = 4;

// A "RenderTarget" value (0 when absent); -1 for one outside 0-3, which the element then ignores.
int RenderTarget(const Attributes& attributes) {
  // The first "RenderTarget" attribute decides; the loop does not look further.
  for (const auto& [name, value] : attributes) {
    if (name != "RenderTarget") continue;
    const int32_t target = xk_Mat2_ReadInt(value);
    return target >= 0 && target < kRenderTargets ? target : -1;
  }
  return 0;
}

uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

} // namespace

// Resets the record, so nothing set for an earlier pass carries over. The elements nested in
// "BlendState" then change it until the end tag reads it.
void BlendStateStart(Mat2XMLHandler& h, const Attributes&) { h.blend = xk_Mat2Blend_Start(); }

// Flattens the record into the description from which the shared state is looked up. Outside a
// pass there is nothing to attach it to, and the record is left unused.
void BlendStateEnd(Mat2XMLHandler& h) {
  if (!h.currentPass) return;
  const Mat2BlendRecord& r = h.blend;
  xkAlphaDesc desc{};
  // The values are positional: colour source, destination and operation, then the same three for
  // alpha, then the separate-alpha switch as 1 or 0. Their order must follow the fields of
  // desc.blend.
  desc.blend = {Word(r.source),      Word(r.destination),      Word(r.operation), Word(r.alphaSource),
                Word(r.alphaDestination), r.alphaOperation, r.separateAlpha ? 1u : 0u};
  desc.alphaTestEnable = r.alphaTest;
  desc.alphaFunc = r.alphaComparison;
  // The description has one mask and one enable, taken from target 0; entries for targets 1-3 stay
  // in the record.
  desc.colourWriteMask = r.writeMasks[0];
  desc.alphaBlendEnable = r.blendEnable[0];
  h.currentPass->blendState = xk_AlphaState_Get(desc);
}

// Starts a fresh mode but hands it the previous target, which matters only when "RenderTarget" is
// out of range. After a mode for target 2, a value of 7 keeps 2, while an absent attribute selects
// 0.
void BlendModeStart(Mat2XMLHandler& h, const Attributes& attributes) {
  h.blendMode = xk_Mat2BlendMode_Start(h.blendMode.renderTarget);
  Mat2BlendMode& m = h.blendMode;
  for (const auto& [name, value] : attributes) {
    if (name == "ColSrcOption") m.source = xk_Mat2Keyword_BlendFactor(value);
    else if (name == "ColDestOption") m.destination = xk_Mat2Keyword_BlendFactor(value);
    else if (name == "ColOperation") m.operation = xk_Mat2Keyword_BlendOperation(value);
    else if (name == "AlphaSrcOption") m.alphaSource = xk_Mat2Keyword_BlendFactor(value);
    else if (name == "AlphaDestOption") m.alphaDestination = xk_Mat2Keyword_BlendFactor(value);
    else if (name == "AlphaOperation") m.alphaOperation = xk_Mat2Keyword_BlendOperation(value);
    else if (name == "SeperateAlpha") m.separateAlpha = xk_Mat2Keyword_Boolean(value);
  }
  const int target = RenderTarget(attributes);
  if (target >= 0) m.renderTarget = target;
}

// The record holds a single set of factors, so with several modes in one "BlendState" the last to
// end decides, whatever its target.
void BlendModeEnd(Mat2XMLHandler& h) {
  const Mat2BlendMode& m = h.blendMode;
  Mat2BlendRecord& r = h.blend;
  r.source = m.source;
  r.destination = m.destination;
  r.operation = m.operation;
  r.alphaSource = m.alphaSource;
  r.alphaDestination = m.alphaDestination;
  r.alphaOperation = m.alphaOperation;
  r.separateAlpha = m.separateAlpha;
}

// The tag alone turns blending on for its target; only an "Enabled" attribute can turn it off. An
// out-of-range target leaves the record as it was.
void BlendEnableStart(Mat2XMLHandler& h, const Attributes& attributes) {
  const int target = RenderTarget(attributes);
  if (target < 0) return;
  bool enabled = true;
  for (const auto& [name, value] : attributes)
    if (name == "Enabled") enabled = xk_Mat2Keyword_Boolean(value);
  h.blend.blendEnable[target] = enabled;
}

void WriteMaskStart(Mat2XMLHandler& h, const Attributes& attributes) {
  const int target = RenderTarget(attributes);
  if (target < 0) return;
  // Without a "Mask" attribute the low four bits are all set.
  uint32_t mask = 15;
  for (const auto& [name, value] : attributes)
    if (name == "Mask") mask = xk_Mat2Keyword_WriteMask(value);
  h.blend.writeMasks[target] = mask;
}

// As with blending, the tag without "Enabled" means on.
void AlphaToCoverageStart(Mat2XMLHandler& h, const Attributes& attributes) {
  bool enabled = true;
  for (const auto& [name, value] : attributes)
    if (name == "Enabled") enabled = xk_Mat2Keyword_Boolean(value);
  h.blend.alphaToCoverage = enabled;
}

// Here the default is the other way round: without "Enabled" the alpha test is off. Both fields
// are written each time, so a second element fully replaces the first, including attributes it
// leaves out.
void AlphaTestInfoStart(Mat2XMLHandler& h, const Attributes& attributes) {
  bool enabled = false;
  uint32_t comparison = 8;
  for (const auto& [name, value] : attributes) {
    if (name == "Enabled") enabled = xk_Mat2Keyword_Boolean(value);
    if (name == "ComparisonMode") comparison = xk_Mat2Keyword_Comparison(value);
  }
  h.blend.alphaTest = enabled;
  h.blend.alphaComparison = comparison;
}

// Starts from a fresh record, so whatever the nested elements leave out keeps its starting value
// and not that of an earlier pass.
void DepthStencilStateStart(Mat2XMLHandler& h, const Attributes&) { h.depthStencil = xk_DepthStencilRecord_Start(); }

// Looks up the shared state only at the end tag, when the nested elements have made their changes.
void DepthStencilStateEnd(Mat2XMLHandler& h) {
  if (h.currentPass) h.currentPass->depthStencilState = xk_DepthStencilState_Get(h.depthStencil);
}

// Word 0 is the test switch, word 1 the comparison and word 2 the write mask. Attributes that are
// absent leave their word as it was.
void DepthStart(Mat2XMLHandler& h, const Attributes& attributes) {
  uint32_t* words = h.depthStencil.words;
  for (const auto& [name, value] : attributes) {
    // "ZERO" gives 0, "ALL" gives 1, and any other text gives 0xFFFFFFFF.
    if (name == "WriteMask") words[2] = value == "ZERO" ? 0u : value == "ALL" ? 1u : 0xFFFFFFFFu;
    else if (name == "TestEnable") words[0] = xk_Mat2Keyword_Boolean(value);
    else if (name == "TestFunction") words[1] = xk_Mat2Keyword_Comparison(value);
  }
}

} // namespace XK::Mat2Elements
