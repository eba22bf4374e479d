/*
 * Holds the one set of model accessors and guards its use: when the model or a needed accessor is
 * null, the wrappers return 0, false or null without calling through.
 */
#include "engine/physics/coll_model.h"

namespace XK {
namespace {

CollModelAccess g_access;

} // namespace

void xk_CollModel_SetAccess(const CollModelAccess& access) { g_access = access; }
const CollModelAccess& xk_CollModel_GetAccess() { return g_access; }

int xk_CollModel_TriangleCount(const Model* model)
{
    // Both accessors are required, so a non-zero count means the faces can be read too.
    return model && g_access.triangleCount && g_access.triangle ? g_access.triangleCount(model) : 0;
}

bool xk_CollModel_Bounds(const Model* model, xkBox* out)
{
    return model && g_access.bounds && g_access.bounds(model, out);
}

xkShape* xk_CollModel_CreateShape(Model* model, int method)
{
    return model && g_access.shape ? g_access.shape(model, method) : nullptr;
}

} // namespace XK
