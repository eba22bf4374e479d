// Rewrites the global constants of preprocessed HLSL that sit on c registers into reads of one
// float4 array per stage, and renames lit() to the translator's helper.
#pragma once

#include <string>
#include <string_view>

namespace XK {

// arrayName is the register array ("xk_VSConstants"), registerCount its size. Returns false with
// a message in *error for a declaration it cannot map (a register beyond the file, an unknown
// type, a constant array used without an index, a constant without a register).
bool xk_Shader_RewriteConstantRegisters(std::string_view hlsl, std::string_view arrayName, unsigned registerCount,
                                        std::string* out, std::string* error);

}  // namespace XK
