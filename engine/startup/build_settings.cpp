// The check that the application was built with the engine's own settings: a program whose
// shared records differ in size from the engine's would corrupt memory on the first call.

#include "engine/startup/build_settings.h"

#include "engine/foundation/core/fatal.h"
#include "engine/maths/types.h"
#include "engine/scene/lump.h"

namespace XK {
namespace {

// The engine's own build: no hardware vector type, no debug build, threads, no usage tool.
constexpr int kHardwareVector = 0;
constexpr int kDebugBuild = 0;
constexpr int kThreading = 1;
constexpr int kUsageTool = 0;
// The dynamics area defines the dynamic-object record; until it does, both sides pass 0.
constexpr size_t kDynObjectSize = 0;

} // namespace

int xk_TestBuildSettings(int hardwareVector, int debugBuild, int threading, int usageTool, size_t sizeV3,
                         size_t sizeM34, size_t sizeLump, size_t sizeDynObject) {
  const struct {
    bool differs;
    const char* text;
  } checks[] = {
      {hardwareVector != kHardwareVector, "HardwareVector defined in game but not in lib"},
      {debugBuild != kDebugBuild, "DebugBuild defined in game but not in lib"},
      {threading != kThreading, "XK_THREADING not defined in game but is defined in lib"},
      {usageTool != kUsageTool, "XK_USAGE_TOOL defined in game but is not defined in lib"},
      {sizeV3 != sizeof(xkV3), "sizeof(xkV3) miss match"},
      {sizeM34 != sizeof(xkM34), "sizeof(xkM34) miss match"},
      {sizeLump != sizeof(Lump), "sizeof(xkLump) miss match"},
      {sizeDynObject != kDynObjectSize, "sizeof(xkDynObject) miss match"},
  };
  for (const auto& check : checks) {
    if (check.differs) xk_ReportError("xk_TestBuildSettings", "%s", check.text);
  }
  return 0;
}

int xk_TestGameBuildSettings() {
  return xk_TestBuildSettings(0, 0, 1, 0, sizeof(xkV3), sizeof(xkM34), sizeof(Lump), kDynObjectSize);
}

} // namespace XK
