#pragma once
// The joints a pooled record takes from its kind's template when it is bound, and gives back
// when it is unbound. What is borrowed stays the template's: the record only points at it and
// never frees it. Main thread.

namespace XK {

class Lump;
struct xkDynObject;
struct xkDynPoolKind;

// Gives the record the template's world joint (borrowed whole, or copied over its own one) and
// anchors it through the kind's matrix for the lump; without one, or for a broken lump, the
// record's own world joint is cleared. The top physics flag and bit 0 of flags 2 follow the
// template either way.
void xk_DynPool_TakeWorldJoint(xkDynObject* record, const xkDynObject& source, const xkDynPoolKind& kind, Lump* lump);
// Drops what the record borrowed of its joints and, when asked, removes its world limits.
void xk_DynPool_GiveBackJoints(xkDynObject* record);

}  // namespace XK
