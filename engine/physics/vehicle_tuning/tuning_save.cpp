/*
 * Turns a car's handling values, gear ratios and torque curve into console commands and hands the
 * text to the user file writer. The whole text is built in memory before the file is touched. The
 * order of its lines matters, since the commands depend on each other when they are run again.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/foundation/files/user_dir.h"
#include "engine/physics/dynamics/objects/vehicles.h"
#include "engine/physics/vehicle_tuning/tuning_local.h"
#include "platform/os/user_file_write.h"

namespace XK {

namespace {

void Append(std::string* text, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* text, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  // vsnprintf returns the length the full text would have had, so a 300 character result is cut to
  // the 255 that fit.
  if (n > 0) text->append(line, static_cast<size_t>(n) < sizeof(line) ? static_cast<size_t>(n) : sizeof(line) - 1);
}

// The settings as console commands that restore them when run.
std::string SettingsText(const xkVehicle& car) {
  // This command comes first because its first use registers the commands that the later lines
  // call.
  std::string text = "// Car handling data \n\ncarhandling on\n";
  const xkHandlingRow* rows = xk_VehicleTuning_Rows();
  for (int row = 0; row < XK_HANDLING_ROWS; ++row) {
    // These two hold several values each and are written as separate lines after the table.
    if (row == XK_ROW_TORQUE || row == XK_ROW_GEAR_RATIOS) continue;
    text += rows[row].name;
    const xkHandlingValue& value = car.handling.values[row];
    char line[64];
    if (rows[row].format) {
      std::snprintf(line, sizeof(line), rows[row].format, static_cast<double>(value.number));
    } else {
      char word[sizeof(value.text)] = {};
      // The last byte of word stays zero, so the text is terminated even when the stored value
      // fills its array.
      std::memcpy(word, value.text, sizeof(word) - 1);
      std::snprintf(line, sizeof(line), " %s\n", word);
    }
    text += line;
  }
  xkVehicleEngine engine = car.engine;
  for (int gear = 1; gear <= engine.gearCount && gear <= XK_MOST_GEARS; ++gear) {
    Append(&text, "GearRatios %d %f\n", gear, static_cast<double>(xk_VehicleTuning_Ratio(xk_VehicleEngine_Ratio(engine, gear))));
  }
  Append(&text, "GearRatios R %f\n\n", static_cast<double>(xk_VehicleTuning_Ratio(xk_VehicleEngine_Ratio(engine, -1))));
  // Follows the table rows because the Torque command checks each rpm against the maximum revs,
  // which must be restored by then.
  for (int point = 0; point <= xk_VehicleTuning_LastTorquePoint(car); ++point) {
    Append(&text, "Torque %d %f\n", point * 1000, static_cast<double>(engine.torque[point]));
  }
  text += "\n";
  return text;
}

}  // namespace

bool xk_VehicleTuning_Save(const xkVehicle& car, const char* name) {
  // Only the name's last part is used, so a file name cannot reach outside the user directory.
  const char* base = name;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') base = p + 1;
  }
  // A name such as "cars/" leaves nothing after the separator and is refused.
  if (!*base || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) return false;
  const std::string path = xk_UserDir_File((std::string(base) + ".cfg").c_str());
  const std::string text = SettingsText(car);
  return xk_Os_ReplaceUserFile(path, text.data(), text.size());
}

}  // namespace XK
