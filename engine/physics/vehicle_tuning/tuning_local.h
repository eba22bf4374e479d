#pragma once
// What the tuning commands' files share: the rows with a meaning of their own and the helpers.

#include "engine/physics/vehicle_tuning/vehicle_tuning.h"

namespace XK {

inline constexpr int XK_ROW_TORQUE_SPLIT = 40;
inline constexpr int XK_ROW_LSD_FRONT = 41;
inline constexpr int XK_ROW_LSD_REAR = 42;
inline constexpr int XK_ROW_LSD_CENTRE = 43;
inline constexpr int XK_ROW_ENGINE = 85;
inline constexpr int XK_ROW_TORQUE = 88;
inline constexpr int XK_ROW_MAX_REVS = 91;
inline constexpr int XK_ROW_GEAR_RATIOS = 104;

// A whole finite float; false for anything else.
bool xk_VehicleTuning_ParseFloat(const char* text, float* out);
// Prints "<name>" and the value in the row's format.
void xk_VehicleTuning_PrintRow(const xkVehicle& car, int row);
// The highest torque point the maximum revs reach (at most 10).
int xk_VehicleTuning_LastTorquePoint(const xkVehicle& car);
// A stored (inverted) ratio turned back into the ratio; 0 stays 0.
float xk_VehicleTuning_Ratio(float stored);

}  // namespace XK
