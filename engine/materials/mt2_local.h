#pragma once
// The element handlers of the XML material file, by group; mt2_elements.cpp puts them in the
// tables.

#include "engine/materials/mt2_handler.h"

namespace XK::Mat2Elements {

using Attributes = XMLHandlerNarrow::Attributes;

// Passes, textures, samplers, coordinate sources, constants, substance and base files.
void PassStart(Mat2XMLHandler& h, const Attributes& attributes);
void PassEnd(Mat2XMLHandler& h);
void ShadowPassStart(Mat2XMLHandler& h, const Attributes& attributes);
void ShadowPassEnd(Mat2XMLHandler& h);
void SubstanceStart(Mat2XMLHandler& h, const Attributes& attributes);
void BasedOffOfStart(Mat2XMLHandler& h, const Attributes& attributes);
void TextureStart(Mat2XMLHandler& h, const Attributes& attributes);
void SamplerStart(Mat2XMLHandler& h, const Attributes& attributes);
void SamplerEnd(Mat2XMLHandler& h);
void TextureCoordSourceStart(Mat2XMLHandler& h, const Attributes& attributes);
void ConstantStart(Mat2XMLHandler& h, const Attributes& attributes);
void ManualCodeEnd(Mat2XMLHandler& h);

// Blend, alpha-test and depth-stencil states.
void BlendStateStart(Mat2XMLHandler& h, const Attributes& attributes);
void BlendStateEnd(Mat2XMLHandler& h);
void BlendModeStart(Mat2XMLHandler& h, const Attributes& attributes);
void BlendModeEnd(Mat2XMLHandler& h);
void BlendEnableStart(Mat2XMLHandler& h, const Attributes& attributes);
void WriteMaskStart(Mat2XMLHandler& h, const Attributes& attributes);
void AlphaToCoverageStart(Mat2XMLHandler& h, const Attributes& attributes);
void AlphaTestInfoStart(Mat2XMLHandler& h, const Attributes& attributes);
void DepthStencilStateStart(Mat2XMLHandler& h, const Attributes& attributes);
void DepthStencilStateEnd(Mat2XMLHandler& h);
void DepthStart(Mat2XMLHandler& h, const Attributes& attributes);

// The need elements: each sets or clears one bit.
void NeedStart(Mat2XMLHandler& h, const Attributes& attributes);
// Puts NeedStart in the start table under every need element's name.
void AddNeedHandlers();

} // namespace XK::Mat2Elements
