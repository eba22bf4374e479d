#pragma once
// The vehicle list: the physics cars the vehicle tuning commands work on, each with a list of
// its parts (part entries come from a pool of 32 a bunch made on first use). A vehicle joins the
// list by xk_Vehicle_Add and leaves it with the list's clearing; the caller owns its record.
// The dynamics start-up empties the list and its shut-down destroys the part pool. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

namespace XK {

class Lump;
class Material;

struct xkVehiclePart {
  Lump* lump;
  xkVehiclePart* next;
};

// The handling values of a car, one 32-bit value per row of the tuning table: a number, or a
// text of up to three characters ("on", "off", or a gearbox letter).
inline constexpr int XK_HANDLING_ROWS = 107;
union xkHandlingValue {
  float number;
  char text[4];
};
struct xkVehicleHandling {
  uint32_t changed;  // set to 1 by every change; the car's simulation takes it up and clears it
  xkHandlingValue values[XK_HANDLING_ROWS];
};

// The engine of a car: the torque curve (Nm at 0, 1000, ... 10000 rpm), the revs that bound the
// curve's commands, and the inverted gear ratios (reverse, neutral, gears 1 to 10).
inline constexpr int XK_TORQUE_POINTS = 11;
inline constexpr int XK_MOST_GEARS = 10;
struct xkVehicleEngine {
  float torque[XK_TORQUE_POINTS];
  float maxRevs;
  float ratios[XK_MOST_GEARS + 2];
  int32_t gearCount;
};
// The stored (inverted) ratio of a gear: -1 reverse, 1 to 10 the forward gears.
inline float& xk_VehicleEngine_Ratio(xkVehicleEngine& engine, int gear) { return engine.ratios[gear + 1]; }

// What one wheel stands on, as the car's simulation last found it: a face or none, and the face's
// material (null when the face has none).
inline constexpr int XK_WHEEL_CONTACTS = 3;
struct xkWheelContact {
  bool onFace;
  Material* material;
};

struct xkVehicle {
  Lump* lump;        // the car's body, which carries its dynamics object
  uint32_t marked;   // set to 1 by xk_Vehicle_MarkAll
  float wheelMass;   // the average mass of a wheel, scaled with the body's mass
  xkVehiclePart* parts;
  xkVehicle* next;
  xkVehicleHandling handling;
  xkVehicleEngine engine;
  xkWheelContact wheels[XK_WHEEL_CONTACTS];
};

// The lightest mass a vehicle's body is given.
inline constexpr float XK_VEHICLE_LEAST_MASS = 0.1f;

// Puts the vehicle at the head of the list.
void xk_Vehicle_Add(xkVehicle* vehicle);
xkVehicle* xk_Vehicle_First();
// The vehicle whose body is the lump, or null.
xkVehicle* xk_Vehicle_OfLump(const Lump* lump);
// Empties the list (the records and their parts stay with their owners).
void xk_Vehicle_ClearList();
// A new part entry at the head of the vehicle's parts, or null with 14 recorded as the last error.
xkVehiclePart* xk_Vehicle_AddPart(xkVehicle* vehicle, Lump* lump);
// Destroys the part pool and every entry in it.
void xk_Vehicle_DestroyPartPool();
void xk_Vehicle_MarkAll();
// Sets the body's mass (at least XK_VEHICLE_LEAST_MASS) and scales its moments of inertia and the
// vehicle's wheel mass by new mass / old mass.
void xk_Vehicle_SetMass(xkVehicle* vehicle, float mass);
// Whether a model part of that name belongs to the car's body: not lights ("LIT..."), spoilers
// ("spoiler..."), flames ("flame...") or the nose ("nose").
bool xk_Vehicle_IsBodyPart(const char* name);
// Grows the box to hold the vertices.
void xk_Vehicle_AddBounds(xkBox* box, const xkV3* vertices, int count);

}  // namespace XK
