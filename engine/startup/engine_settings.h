#pragma once
// The record with which the application starts the engine. The application zeroes it
// (value-initialises it), fills what it needs and passes it to xk_Engine_Start.

#include <cstdint>

namespace XK {

class IOs;
struct OsEvent;

struct EngineSettings {
  const char* applicationName = nullptr;  // window title, at most 31 characters; none: "Corvale Application"
  const char* dataFolderName = nullptr;   // names the data folder and the debug log; none: "DATA"
  uint32_t allocationAlignment = 0;       // memory manager settings; 0 keeps its defaults
  uint32_t heapLimit = 0;
  uint32_t tempStackSize = 0;
  uint32_t memoryCorruptionSize = 0;
  int32_t frameRateMode = 0;              // timing start-up: 1 free, 2 fixed rate (0 is 1)
  float frameRate = 0.0f;                 // frames per second for the fixed mode
  bool showCursor = false;                // keep the system cursor visible
  int32_t minimumPixelShaderLevel = 0;    // -1 none, 0 ps_2_0, 1 ps_2_b, 2 ps_2_a, 3 ps_3_0
  bool noRuntimeShaderCompilation = false;
  bool (*startupCallback)() = nullptr;    // kept in the start-up callback list
  void (*shutdownCallback)() = nullptr;   // called first by xk_Engine_Shutdown
  void (*windowMessageHook)(const OsEvent& event) = nullptr;  // windowed mode: sees every event first
  IOs* os = nullptr;                      // the OS layer (not owned); none: the null backend
  bool noSound = false;                   // start the sound system without a device
  bool keepFpuPrecision = false;          // kept for the record: floating point is always IEEE here
  int32_t workerThreads = 0;              // negative none, 0 one per core less one, n at most n
  int32_t displayWidth = 0;               // the display the render area opens at start-up (0: 640 x 480)
  int32_t displayHeight = 0;
  uint32_t displayFlags = 0;              // xkDisplayFlags
};

} // namespace XK
