#pragma once
// Vehicle tuning commands: developer console commands that print or set each handling value of
// the current car by name, its drive type, mass, gear ratios, torque curve and engine switch, and
// save the whole set as a console command file that replays the settings.
//
// "carhandling" is the one command registered up front; its first use registers "DriveType",
// "VehicleMass" and a command for every row of the handling table. A saved file goes into the
// user directory under the given name's last part with ".cfg" added, written whole or not at all.
//
// The current car is the vehicle whose body is the current vehicle lump; without one the finder
// is asked, else the first vehicle of the list is taken. Main thread.

#include <cstdint>

#include "engine/maths/types.h"

struct xkTyreSurface;

namespace XK {

class Lump;
class Material;
struct xkVehicle;

enum xkHandlingKind : uint8_t {
  XK_HANDLING_FROM_ZERO,  // a float from 0 up
  XK_HANDLING_ANY,        // any float
  XK_HANDLING_UNIT,       // 0 to 1
  XK_HANDLING_PERCENT,    // 0 to 100
  XK_HANDLING_TO_TWO,     // 0 to 2
  XK_HANDLING_ANGLE,      // 0 to 80
  XK_HANDLING_CENTRE,     // -0.999 to 0.999
  XK_HANDLING_GEAR_COUNT, // 0 to 10
  XK_HANDLING_ON_OFF,     // "on" or "off"
  XK_HANDLING_GEARBOX,    // M or A
  XK_HANDLING_ENGINE,     // the "Engine" command
  XK_HANDLING_TORQUE,     // the "Torque" command
  XK_HANDLING_RATIOS,     // the "GearRatios" command
};

struct xkHandlingRow {
  const char* name;
  const char* help;
  const char* format;  // printf format of the value, null for a text value
  xkHandlingKind kind;
};

// The handling table: XK_HANDLING_ROWS rows; a row's number is its value's index.
const xkHandlingRow* xk_VehicleTuning_Rows();
// The row of that name (any case), -1 when none.
int xk_VehicleTuning_FindRow(const char* name);

// Registers "carhandling". The console's result code.
int xk_VehicleTuning_Register();
// Forgets that the row commands were registered (the console was shut down) and the surface.
void xk_VehicleTuning_Reset();

// The current vehicle lump, the finder asked when there is none, and the current car.
void xk_VehicleTuning_SetCurrentLump(Lump* lump);
void xk_VehicleTuning_SetFinder(xkVehicle* (*finder)());
xkVehicle* xk_VehicleTuning_CurrentCar();

// The gravity handler: without argument prints the downward gravity, with a value sets the
// gravity to (0, -value, 0) and marks every car changed.
int xk_VehicleTuning_Gravity(int argc, char** argv);
const xkV3& xk_VehicleTuning_GravityVector();

// The surface handler: without argument reports the material under the current car's wheels
// (the first wheel on a face) with its tyre values and makes it the current surface; with a key
// ("slip", "friction", "bmagnitude", "bwavelength", "rollingresistance") and a value sets that
// tyre value of the current surface.
int xk_VehicleTuning_Surface(int argc, char** argv);
// The current surface (a reference is held; null releases it).
void xk_VehicleTuning_SetCurrentSurface(Material* material);
Material* xk_VehicleTuning_CurrentSurface();
// Sets the five tyre values of the material's substance; a material of substance 0 first gets a
// copy of the first built-in substance. False when no substance can be had.
bool xk_VehicleTuning_SetSurfaceTyre(Material* material, const xkTyreSurface& values);

// The command handlers (argc and argv as the console passes them; row handlers get their row).
int xk_VehicleTuning_Table(int argc, char** argv);
int xk_VehicleTuning_Row(int argc, char** argv, uint32_t row);
int xk_VehicleTuning_DriveType(int argc, char** argv);
int xk_VehicleTuning_Mass(int argc, char** argv);
int xk_VehicleTuning_Engine(int argc, char** argv);
int xk_VehicleTuning_GearRatios(int argc, char** argv);
int xk_VehicleTuning_Torque(int argc, char** argv);
// Writes the car's settings as console commands; false when the file cannot be written.
bool xk_VehicleTuning_Save(const xkVehicle& car, const char* name);

}  // namespace XK
