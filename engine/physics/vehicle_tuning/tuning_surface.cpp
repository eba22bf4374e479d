/*
 * Reports and changes the tyre values of the surface the current car stands on. A call without
 * arguments finds the material under the wheels, prints its values and remembers it; later calls
 * with a key and a value change that remembered material, even after the car has moved on. The
 * values belong to the material's substance and not to the material itself, so an edit shows on
 * every material that shares the substance.
 */
#include <strings.h>

#include "engine/console/console.h"
#include "engine/materials/material.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/substance.h"
#include "engine/physics/vehicle_tuning/tuning_local.h"

namespace XK {

namespace {

// The material last reported, held so that it outlives its faces.
Material* g_surface = nullptr;

// Used for a material that has no substance, or whose substance has no tyre values.
constexpr xkTyreSurface kNeutralTyre = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f};

xkTyreSurface TyreOf(const Material& material) {
  const int32_t substance = xk_Material_GetSubstance(&material);
  const xkTyreSurface* tyre = substance ? xk_Substance_TyreSurface(substance) : nullptr;
  return tyre ? *tyre : kNeutralTyre;
}

void Report(Material* material) {
  const xkTyreSurface tyre = TyreOf(*material);
  const char* name = material->GetPathName();
  xk_Console_PrintNoNewline("%s", name ? name : "");
  xk_Console_PrintNoNewline("\nSlip\t                %1.2f\n", static_cast<double>(tyre.slip));
  xk_Console_PrintNoNewline("Friction Multiplier   %1.2f\n", static_cast<double>(tyre.frictionMultiplier));
  xk_Console_PrintNoNewline("bumpiness magnitude   %1.2f\n", static_cast<double>(tyre.bumpinessMagnitude));
  xk_Console_PrintNoNewline("bumpiness wavelength  %1.2f\n", static_cast<double>(tyre.bumpinessWavelength));
  xk_Console_PrintNoNewline("rolling resistance  %1.2f\n", static_cast<double>(tyre.rollingResistance));
}

}  // namespace

void xk_VehicleTuning_SetCurrentSurface(Material* material) {
  // The new reference is taken before the old one is dropped, so setting the same material again
  // cannot release its last reference in between.
  if (material) material->AddRef();
  if (g_surface) g_surface->Release();
  g_surface = material;
}

Material* xk_VehicleTuning_CurrentSurface() { return g_surface; }

bool xk_VehicleTuning_SetSurfaceTyre(Material* material, const xkTyreSurface& values) {
  int32_t substance = xk_Material_GetSubstance(material);
  // Substance 0 means the material has none, so there is no record to edit. It gets a newly
  // registered copy, which keeps the edit out of the built-in substance.
  if (substance == 0) {
    const xkSubstance* first = xk_Substance_Record(xk_Substance_BuiltinSlot(0));
    if (!first) return false;
    const xkSubstanceSource copy = xk_Substance_Copy(first);
    substance = xk_Substance_Register(&copy);
    // Failing here leaves the material without a substance, as it was.
    if (substance == 0) return false;
    xk_Material_SetSubstance(substance, material);
  }
  // The lookup gives a pointer into the substance's own record, so the assignment below takes
  // effect for all its users.
  xkTyreSurface* tyre = xk_Substance_TyreSurface(substance);
  if (!tyre) return false;
  *tyre = values;
  return true;
}

int xk_VehicleTuning_Surface(int argc, char** argv) {
  if (argc == 0) {
    const xkVehicle* car = xk_VehicleTuning_CurrentCar();
    if (!car) {
      xk_Console_Print("No physics car");
      return 0;
    }
    const xkWheelContact* contact = nullptr;
    // The search stops at the first wheel on a face, even if that face has no material; later
    // wheels are not tried.
    for (const xkWheelContact& wheel : car->wheels) {
      if (wheel.onFace) {
        contact = &wheel;
        break;
      }
    }
    if (!contact) {
      xk_Console_Print("Wheels not on ground");
    } else if (!contact->material) {
      xk_Console_Print("Face has no material");
    } else {
      Report(contact->material);
      xk_VehicleTuning_SetCurrentSurface(contact->material);
    }
    return 0;
  }
  float value = 0.0f;
  // The argument count is tested first, so argv[1] is read only when it exists. Without an earlier
  // report there is no surface to change.
  if (argc != 2 || !g_surface || !xk_VehicleTuning_ParseFloat(argv[1], &value)) {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
    return 0;
  }
  // Starts from all five present values, because SetSurfaceTyre writes all five and the key
  // replaces just one.
  xkTyreSurface tyre = TyreOf(*g_surface);
  if (strcasecmp(argv[0], "slip") == 0) tyre.slip = value;
  else if (strcasecmp(argv[0], "friction") == 0) tyre.frictionMultiplier = value;
  else if (strcasecmp(argv[0], "bmagnitude") == 0) tyre.bumpinessMagnitude = value;
  else if (strcasecmp(argv[0], "bwavelength") == 0) tyre.bumpinessWavelength = value;
  else if (strcasecmp(argv[0], "rollingresistance") == 0) tyre.rollingResistance = value;
  else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
    return 0;
  }
  if (!xk_VehicleTuning_SetSurfaceTyre(g_surface, tyre)) xk_Console_PrintNoNewline("Incorrect parameters\n");
  return 0;
}

}  // namespace XK
