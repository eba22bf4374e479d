/*
 * Handles the console commands that show and set the current car's gear ratios and torque curve,
 * and supplies two small conversions that the save code shares. Both handlers fetch the current
 * car first, print when called without arguments and set when called with two; a successful set
 * raises the car's changed mark. Gear ratios are kept inverted in the engine, so they are turned
 * over on the way in and again on the way out. The maximum revs decide which torque points can be
 * reached.
 */
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <strings.h>

#include "engine/console/console.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/vehicle_tuning/tuning_local.h"

namespace XK {

namespace {

constexpr int kRpmStep = 1000;
constexpr int kChartStep = 20;

bool ParseInt(const char* text, long* out) {
  char* end = nullptr;
  // strtol reports overflow only through errno and does not clear it on success, so a value left
  // by an earlier call would look like a failure.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Refuses text with no digits, text with anything after the number, such as "12x", and values
  // that overflow a long.
  if (end == text || *end != '\0' || errno == ERANGE) return false;
  *out = value;
  return true;
}

// The torque point of an rpm: a multiple of 1000 from 0 to 10000 that the maximum revs allow
// (any such multiple when setting with no maximum revs). -1 when none.
int TorquePoint(const xkVehicle& car, const char* text, bool setting) {
  long rpm = 0;
  if (!ParseInt(text, &rpm) || rpm < 0 || rpm % kRpmStep != 0 || rpm / kRpmStep >= XK_TORQUE_POINTS) return -1;
  // With maximum revs of 6500, "6000" gives point 6 and "7000" gives -1. Revs of 0 would admit
  // only point 0, so setting lifts the limit.
  const bool unbounded = setting && car.engine.maxRevs == 0.0f;
  if (!unbounded && static_cast<float>(rpm) > car.engine.maxRevs) return -1;
  return static_cast<int>(rpm / kRpmStep);
}

void DrawTorqueChart(const xkVehicle& car) {
  const int last = xk_VehicleTuning_LastTorquePoint(car);
  float highest = car.engine.torque[0];
  for (int i = 1; i <= last; ++i) highest = std::max(highest, car.engine.torque[i]);
  xk_Console_PrintNoNewline("\nTorque Nm\n");
  // The top row is one step above the highest torque rounded down to a step: 315 gives 15 + 1
  // steps, so row 320.
  for (int row = (static_cast<int>(highest / kChartStep) + 1) * kChartStep; row >= 0; row -= kChartStep) {
    const float value = static_cast<float>(row);
    xk_Console_PrintNoNewline("\n@M%3.0f", static_cast<double>(value));
    for (int i = 0; i <= last; ++i) {
      const float t = car.engine.torque[i];
      // Each band is open below and closed above, so neighbouring rows never both mark a torque:
      // 310 marks row 300, not row 320.
      xk_Console_PrintNoNewline(t > value - 10.0f && t <= value + 10.0f ? "@M  +" : "@M   ");
    }
  }
  xk_Console_PrintNoNewline("\n\n@M     0  1  2  3  4  5  6  7  8  9 10   x1000 rpm\n");
  xk_Console_PrintNoNewline("\n1.36Nm = 1lbft\n\n");
}

}  // namespace

int xk_VehicleTuning_LastTorquePoint(const xkVehicle& car) {
  const float revs = car.engine.maxRevs;
  // Written as a negated test so that NaN also ends at point 0.
  if (!(revs > 0.0f)) return 0;
  const int last = static_cast<int>(revs / kRpmStep);
  return last < XK_TORQUE_POINTS ? last : XK_TORQUE_POINTS - 1;
}

float xk_VehicleTuning_Ratio(float stored) { return stored == 0.0f ? 0.0f : 1.0f / stored; }

int xk_VehicleTuning_GearRatios(int argc, char** argv) {
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_Print("No physics car");
    return 0;
  }
  xkVehicleEngine& engine = car->engine;
  if (argc == 0) {
    xk_Console_PrintNoNewline("Gear Ratios\n\n");
    for (int gear = 1; gear <= engine.gearCount && gear <= XK_MOST_GEARS; ++gear) {
      xk_Console_PrintNoNewline("%d: %2.3f\n", gear, static_cast<double>(xk_VehicleTuning_Ratio(xk_VehicleEngine_Ratio(engine, gear))));
    }
    xk_Console_PrintNoNewline("Reverse %f\n\n", static_cast<double>(xk_VehicleTuning_Ratio(xk_VehicleEngine_Ratio(engine, -1))));
    return 0;
  }
  long gear = 0;
  float ratio = 0.0f;
  const bool reverse = argc == 2 && strcasecmp(argv[0], "R") == 0;
  const bool forward = argc == 2 && ParseInt(argv[0], &gear) && gear >= 1 && gear <= 9;
  // A ratio of 0 has no inverse: it would leave an infinite gear behind.
  if (!(reverse || forward) || !xk_VehicleTuning_ParseFloat(argv[1], &ratio) || ratio == 0.0f) {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
    return 0;
  }
  // The accessor returns a reference and takes -1 for reverse; a typed ratio of 4 is stored as
  // 0.25.
  xk_VehicleEngine_Ratio(engine, reverse ? -1 : static_cast<int>(gear)) = 1.0f / ratio;
  car->handling.changed = 1;
  return 0;
}

int xk_VehicleTuning_Torque(int argc, char** argv) {
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_PrintNoNewline("No vehicle\n");
    return 0;
  }
  float value = 0.0f;
  if (argc == 0) {
    DrawTorqueChart(*car);
  } else if (argc == 1 && TorquePoint(*car, argv[0], false) >= 0) {
    const int point = TorquePoint(*car, argv[0], false);
    xk_Console_PrintNoNewline("Torque at %drpm = %3.1f ", point * kRpmStep, static_cast<double>(car->engine.torque[point]));
  } else if (argc == 2 && TorquePoint(*car, argv[0], true) >= 0 && xk_VehicleTuning_ParseFloat(argv[1], &value)) {
    // The branch condition has ruled out -1 as an index; "3000" sets torque[3].
    car->engine.torque[TorquePoint(*car, argv[0], true)] = value;
    car->handling.changed = 1;
  } else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
  }
  return 0;
}

}  // namespace XK
