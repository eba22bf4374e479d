/*
 * Implements the console commands that show, change and save the handling of the current car.
 * "carhandling" registers the other commands when it is first used, and the row commands share one
 * handler that gets its row number from the console and passes the engine, torque and ratio rows
 * to handlers of their own. Handlers look the car up anew on each call, count in argc just the
 * words after the command's name, and report errors as text while returning 0. A successful change
 * sets the car's changed flag.
 */
#include <cctype>
#include <cstring>
#include <strings.h>

#include "engine/console/console.h"
#include "engine/physics/dynamics/objects/dyn_object.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/vehicle_tuning/tuning_local.h"
#include "engine/physics/vehicle_tuning/vehicle_tuning.h"

namespace XK {

namespace {

// The console holds at most this many commands; row commands stop short of it.
constexpr int kMostCommands = 511;
constexpr int kLastTableRow = XK_ROW_ENGINE;  // "carhandling" lists rows 0 to 85
constexpr size_t kLongestSaveName = 200;

Lump* g_currentLump = nullptr;
xkVehicle* (*g_finder)() = nullptr;
bool g_registered = false;      // "DriveType" and "VehicleMass"
bool g_rowsRegistered = false;  // a command for every row
// Shared by all cars and not touched by the reset.
xkV3 g_gravity = {0.0f, -9.81f, 0.0f};

struct Range {
  float low, high;
};

// The limits are inclusive. The bounds of 3.4e38 match those of the number parser, so they refuse
// nothing that it lets through.
Range RangeOf(xkHandlingKind kind) {
  switch (kind) {
    case XK_HANDLING_ANY: return {-3.4e38f, 3.4e38f};
    case XK_HANDLING_UNIT: return {0.0f, 1.0f};
    case XK_HANDLING_PERCENT: return {0.0f, 100.0f};
    case XK_HANDLING_TO_TWO: return {0.0f, 2.0f};
    case XK_HANDLING_ANGLE: return {0.0f, 80.0f};
    case XK_HANDLING_CENTRE: return {-0.999f, 0.999f};
    case XK_HANDLING_GEAR_COUNT: return {0.0f, static_cast<float>(XK_MOST_GEARS)};
    default: return {0.0f, 3.4e38f};
  }
}

bool SetText(xkHandlingValue* value, const char* text) {
  // Zeroing the whole buffer ends the copied text, which strncpy would not do for a long one, and
  // leaves no bytes of an older, longer text behind.
  std::memset(value->text, 0, sizeof(value->text));
  std::strncpy(value->text, text, sizeof(value->text) - 1);
  return true;
}

// Sets a row from its one argument; false when the argument does not suit the row.
bool SetRow(xkVehicle* car, int row, const char* argument) {
  const xkHandlingRow& r = xk_VehicleTuning_Rows()[row];
  xkHandlingValue& value = car->handling.values[row];
  switch (r.kind) {
    case XK_HANDLING_ON_OFF:
      if (strcasecmp(argument, "on") == 0) return SetText(&value, "on");
      if (strcasecmp(argument, "off") == 0) return SetText(&value, "off");
      return false;
    case XK_HANDLING_GEARBOX: {
      // toupper is undefined for negative values other than EOF, which a plain char may hold,
      // hence the cast to unsigned char.
      const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(argument[0])));
      if ((letter != 'M' && letter != 'A') || argument[1] != '\0') return false;
      const char text[2] = {letter, '\0'};
      return SetText(&value, text);
    }
    default: {
      float number = 0.0f;
      const Range range = RangeOf(r.kind);
      if (!xk_VehicleTuning_ParseFloat(argument, &number) || number < range.low || number > range.high) return false;
      // Refuses fractions: 2.5 becomes 2 when cut to an integer, which differs from 2.5. The range
      // check before it keeps the cast within int.
      if (r.kind == XK_HANDLING_GEAR_COUNT && number != static_cast<float>(static_cast<int>(number))) return false;
      value.number = number;
      // The engine has its own copy of the highest revs and of the gear count, so both are updated
      // with the row; otherwise the printed value and the engine would disagree.
      if (row == XK_ROW_MAX_REVS) car->engine.maxRevs = number;
      if (r.kind == XK_HANDLING_GEAR_COUNT) car->engine.gearCount = static_cast<int32_t>(number);
      return true;
    }
  }
}

void RegisterRows() {
  // Stops quietly when the console is full. Rows not reached have no command, and a later
  // "carhandling on" does not try again because the flag is already set.
  for (int row = 0; row < XK_HANDLING_ROWS && xk_Console_CommandCount() < kMostCommands; ++row) {
    const xkHandlingRow& r = xk_VehicleTuning_Rows()[row];
    xk_Console_AddDataCommand(r.name, r.help, xk_VehicleTuning_Row, static_cast<uint32_t>(row));
  }
}

}  // namespace

bool xk_VehicleTuning_ParseFloat(const char* text, float* out) {
  char* end = nullptr;
  const float value = std::strtof(text, &end);
  // Refuses text with no number, text after the number, NaN (the one value unequal to itself) and
  // infinities, which strtof also returns on overflow. The output is written on success alone, so
  // a caller's value survives a failure.
  if (end == text || *end != '\0' || !(value == value) || value > 3.4e38f || value < -3.4e38f) return false;
  *out = value;
  return true;
}

void xk_VehicleTuning_PrintRow(const xkVehicle& car, int row) {
  const xkHandlingRow& r = xk_VehicleTuning_Rows()[row];
  const xkHandlingValue& value = car.handling.values[row];
  xk_Console_PrintNoNewline("%s", r.name);
  if (r.format) xk_Console_PrintNoNewline(r.format, static_cast<double>(value.number));
  else xk_Console_PrintNoNewline(" %s\n", value.text);
}

void xk_VehicleTuning_SetCurrentLump(Lump* lump) { g_currentLump = lump; }
void xk_VehicleTuning_SetFinder(xkVehicle* (*finder)()) { g_finder = finder; }

// The car that owns the current lump comes first, then whatever the finder returns, even null, and
// the first car on the list only when no finder is set. The result may be null.
xkVehicle* xk_VehicleTuning_CurrentCar() {
  if (xkVehicle* car = g_currentLump ? xk_Vehicle_OfLump(g_currentLump) : nullptr) return car;
  if (g_finder) return g_finder();
  return xk_Vehicle_First();
}

int xk_VehicleTuning_Register() {
  return xk_Console_AddCommand("carhandling", 0,
                               "carhandling [on | save <file>]\nList the car's handling values, or save them",
                               xk_VehicleTuning_Table);
}

// Needed when a new console is started, since the flags would otherwise keep the commands from
// being added to it.
void xk_VehicleTuning_Reset() {
  g_registered = g_rowsRegistered = false;
  xk_VehicleTuning_SetCurrentSurface(nullptr);
}

int xk_VehicleTuning_Table(int argc, char** argv) {
  const bool save = argc == 2 && strcasecmp(argv[0], "save") == 0;
  if (argc > 1 && !save) {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
    return 0;
  }
  // Registration comes before the car lookup, so the commands become available even when there is
  // no car yet.
  if (!g_registered) {
    g_registered = true;
    xk_Console_AddCommand("DriveType", 0, "DriveType f/r/4\nMake car front, rear, or 4 wheel drive",
                          xk_VehicleTuning_DriveType);
    xk_Console_AddCommand("VehicleMass", 0, "Set the mass of the vehicle in Kg\n", xk_VehicleTuning_Mass);
  }
  if (!g_rowsRegistered && (argc == 0 || strcasecmp(argv[0], "on") == 0)) {
    g_rowsRegistered = true;
    RegisterRows();
  }
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_PrintNoNewline("No vehicle\n");
    return 0;
  }
  if (save) {
    if (std::strlen(argv[1]) > kLongestSaveName || !xk_VehicleTuning_Save(*car, argv[1])) {
      xk_Console_PrintNoNewline("Error Writting File\n");
    }
    return 0;
  }
  for (int row = 0; row <= kLastTableRow; ++row) xk_VehicleTuning_PrintRow(*car, row);
  return 0;
}

int xk_VehicleTuning_Row(int argc, char** argv, uint32_t row) {
  // The row arrives as plain data from the console, so it is checked before it indexes the table.
  if (row >= static_cast<uint32_t>(XK_HANDLING_ROWS)) return 0;
  switch (xk_VehicleTuning_Rows()[row].kind) {
    case XK_HANDLING_ENGINE: return xk_VehicleTuning_Engine(argc, argv);
    case XK_HANDLING_TORQUE: return xk_VehicleTuning_Torque(argc, argv);
    case XK_HANDLING_RATIOS: return xk_VehicleTuning_GearRatios(argc, argv);
    default: break;
  }
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_PrintNoNewline("No vehicle\n");
    return 0;
  }
  if (argc == 0) {
    xk_VehicleTuning_PrintRow(*car, static_cast<int>(row));
  } else if (argc == 1 && SetRow(car, static_cast<int>(row), argv[0])) {
    car->handling.changed = 1;
  } else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
  }
  return 0;
}

int xk_VehicleTuning_DriveType(int argc, char** argv) {
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_PrintNoNewline("No vehicle\n");
    return 0;
  }
  struct Drive {
    char letter;
    float split, front, rear, centre;
  };
  static constexpr Drive kDrives[] = {{'4', 50, 10, 10, 10}, {'f', 0, 10, -1, -1}, {'r', 100, -1, 10, -1}};
  xkHandlingValue* v = car->handling.values;
  // Anything but a single character becomes 0, which matches no entry below, so the command then
  // prints the present drive instead of an error.
  const char letter = argc == 1 && argv[0][1] == '\0' ? static_cast<char>(std::tolower(static_cast<unsigned char>(argv[0][0]))) : 0;
  for (const Drive& d : kDrives) {
    if (d.letter != letter) continue;
    v[XK_ROW_TORQUE_SPLIT].number = d.split;
    v[XK_ROW_LSD_FRONT].number = d.front;
    v[XK_ROW_LSD_REAR].number = d.rear;
    v[XK_ROW_LSD_CENTRE].number = d.centre;
    car->handling.changed = 1;
    return 0;
  }
  // The drive is worked out from the torque split alone: 100 is rear, 0 is front and anything
  // between, such as 70, is shown as 4.
  const float split = v[XK_ROW_TORQUE_SPLIT].number;
  xk_Console_PrintNoNewline("%s %c\n", "DriveType", split == 100.0f ? 'r' : split == 0.0f ? 'f' : '4');
  return 0;
}

int xk_VehicleTuning_Mass(int argc, char** argv) {
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  const xkDynObject* body = car ? xk_DynObject_Of(car->lump) : nullptr;
  if (!body) {
    xk_Console_PrintNoNewline("No Vehicle\n");
    return 0;
  }
  float mass = 0.0f;
  if (argc == 0) {
    xk_Console_PrintNoNewline("Mass = %f\n", static_cast<double>(body->mass));
  } else if (argc == 1 && xk_VehicleTuning_ParseFloat(argv[0], &mass) && mass >= 1.0f) {
    xk_Vehicle_SetMass(car, mass);
    car->handling.changed = 1;
  } else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
  }
  return 0;
}

int xk_VehicleTuning_Engine(int argc, char** argv) {
  xkVehicle* car = xk_VehicleTuning_CurrentCar();
  if (!car) {
    xk_Console_PrintNoNewline("No vehicle\n");
    return 0;
  }
  if (argc == 0) {
    // The listing starts with the on or off row itself and runs to the end of the table.
    for (int row = XK_ROW_ENGINE; row < XK_HANDLING_ROWS; ++row) xk_VehicleTuning_PrintRow(*car, row);
  } else if (argc == 1 && (strcasecmp(argv[0], "on") == 0 || strcasecmp(argv[0], "off") == 0)) {
    SetText(&car->handling.values[XK_ROW_ENGINE], strcasecmp(argv[0], "on") == 0 ? "on" : "off");
    car->handling.changed = 1;
  } else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
  }
  return 0;
}

int xk_VehicleTuning_Gravity(int argc, char** argv) {
  float value = 0.0f;
  if (argc == 0) {
    xk_Console_PrintNoNewline("Gravity %2.1f", static_cast<double>(-g_gravity.y));
  } else if (argc == 1 && xk_VehicleTuning_ParseFloat(argv[0], &value)) {
    // The argument is a downward pull, so it is stored negated: 4.5 becomes y = -4.5, and printing
    // negates it again.
    g_gravity = {0.0f, -value, 0.0f};
    for (xkVehicle* car = xk_Vehicle_First(); car; car = car->next) car->handling.changed = 1;
  } else {
    xk_Console_PrintNoNewline("Incorrect parameters\n");
  }
  return 0;
}

const xkV3& xk_VehicleTuning_GravityVector() { return g_gravity; }

}  // namespace XK
