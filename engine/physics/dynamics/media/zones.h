#pragma once
// Trigger zones: sets of static faces that report bodies passing through them. Once a tick each
// body with zone memberships and a face cache is tested against the zone faces in its cache;
// each membership moves between the states 0 not near, 1 near, 2 crossing and 3 through, and the
// zone's callbacks are called on the changes. Zones only observe: no push, no contact.
//
// A face names its zone through its material: the material's own zone, else the zone of the
// material's substance.
// Main thread.

#include <cstdint>

#include "engine/maths/types.h"

struct xkDynFace;
struct xkDynFaceList;

namespace XK {

class Lump;
struct xkDynObject;
struct xkZone;

using xkZoneCallback = void (*)(xkZone* zone, Lump* lump);

// Zone flags.
inline constexpr uint32_t XK_ZONE_THROUGH_DIRECT = 0x4;  // state 3 without passing state 2
inline constexpr uint32_t XK_ZONE_PLANE_ONLY = 0x8;      // the plane alone decides
inline constexpr uint32_t XK_ZONE_BOX_ONLY = 0x10;       // no face-against-form test

enum : int32_t { XK_ZONE_AWAY = 0, XK_ZONE_NEAR = 1, XK_ZONE_CROSSING = 2, XK_ZONE_THROUGH = 3 };

struct xkZone {
  uint32_t flags;
  xkZoneCallback enter, crossing, through, back;
};

struct xkZoneMembership {
  xkZone* zone;
  int32_t previousState;
  int32_t currentState;
  float fraction;  // the share of the body's bounding sphere behind the face
  xkPlane plane;   // of the face that gave the latest state
  uint32_t word;
  xkZoneMembership* next;
};

struct xkZoneRequest {
  xkZone* zone;
  int32_t minimumState;
  void (*callback)(Lump* lump, int32_t minimumState);
};

// The zone a face names, or null: its material's zone, else the zone of its material's substance
// (substance 0 names none).
xkZone* xk_Zone_OfFace(const xkDynFace& face);

// One update of every membership of the body against the faces of the list.
void xk_Zone_Update(xkDynObject* body, const xkDynFaceList* faces);
void xk_Zone_TestFace(xkDynObject* body, xkZone* zone, const xkDynFace& face);
int32_t xk_Zone_Test(xkPlane* plane, xkDynObject* body, xkZone* zone, const xkDynFace& face, float* fraction);
void xk_Zone_FireCallbacks(xkDynObject* body);
bool xk_Zone_GetState(Lump* lump, xkZone* zone, xkZoneMembership* out);
void xk_Zone_CallIfAtLeast(Lump* lump, const xkZoneRequest& request);
void xk_Zone_ResetStates(xkDynObject* body);
xkZoneMembership* xk_Zone_FindMembership(xkDynObject* body, xkZone* zone);

// Memberships are the application's: adds one (null when memory fails; an existing one is
// returned as it is) and removes every one of the body (with the body).
xkZoneMembership* xk_Zone_Join(xkDynObject* body, xkZone* zone);
void xk_Zone_LeaveAll(xkDynObject* body);

// The tick's pass: every body of the enabled worlds with memberships and a face cache.
void xk_Zone_UpdateAll();

}  // namespace XK
