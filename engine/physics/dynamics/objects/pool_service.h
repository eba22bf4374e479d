#pragma once
// The pool service's check of one bound record: a body that fell out of the world, or a frozen
// one that no nearby body keeps, is given back to its pool. Main thread.

namespace XK {

struct xkDynObject;
struct xkDynPool;

void xk_DynPool_ServiceRecord(xkDynObject* record, xkDynPool* pool);

}  // namespace XK
