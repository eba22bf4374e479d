#pragma once
// The built-in substance rows, shared by the keyword lookup and the start-up seeding.

#include "engine/physics/substance.h"

struct SubstanceBuiltin {
    const char* keyword; // the material-file keyword, also the surface type name
    xkSubstanceSource row; // row.name is the row's own text name
};

extern const SubstanceBuiltin kSubstanceBuiltins[XK::SUBSTANCE_BUILTIN_COUNT];
