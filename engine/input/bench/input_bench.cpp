// One frame of input: polling 16 device records (keyboard, mouse and 14 controllers) and
// asking 55 controls whether they triggered and are held on any controller.

#include "engine/foundation/time/clock.h"
#include "engine/input/control_wrapper.h"
#include "engine/input/input.h"
#include "platform/devices/null/null_devices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kControls = 55;
constexpr int kPads = 14;

void BM_PollAndEvaluateControls(benchmark::State& state) {
  XK::NullDevices devices;
  for (int i = 0; i < kPads; ++i) {
    XK::JoystickInfo info;
    info.id = i;
    // Odd ids share one vendor and even ids the other, which splits the 14 pads seven and seven.
    info.vendor = i % 2 ? 0x045E : 0x1234;
    info.product = 0x028E;
    XK::JoystickCaps caps{0x3F, 12, 1};
    devices.Attach(info, caps);
    // Pad 0 rests at 0 and pad 13 at 13000, so the pads report different values.
    devices.State(i)->axis[XK::kAxisX] = 1000 * i;
  }
  XK::xk_Input_SetDevices(&devices);
  XK::xk_Input_Initialise();

  std::vector<std::string> names;
  std::vector<const char*> pointers;
  std::string text;
  const char* keys[] = {"PC_A", "PC_SPACE", "PC_UP", "PC_RETURN", "PC_MOUSE_LEFT", "PC_Z"};
  const char* pads[] = {"BUT_A", "DPAD_UP", "LSTICK_LEFT", "L1", "START", "RSTICK_X"};
  for (int c = 0; c < kControls; ++c) {
    names.push_back("CONTROL_" + std::to_string(c));
    // Three bindings per control: a key, a pad element and a pair with PC_LCTRL. Control 5 gets
    // PC_Z, RSTICK_X and PC_LCTRL,PC_A, since (5 + 1) % 6 is 0.
    text += "[" + names.back() + "]\n" + keys[c % 6] + "\n" + pads[c % 6] + "\nPC_LCTRL," + keys[(c + 1) % 6] + "\n";
  }
  // Pointers are taken only once names is full, because growing the vector can move its strings.
  // The control table keeps the pointer array, so both vectors must outlive it.
  for (const std::string& n : names) {
    pointers.push_back(n.c_str());
  }
  std::string path = (std::filesystem::temp_directory_path() / "xk_input_bench_map.txt").string();
  // The unnamed stream closes at the end of this statement, so the text is on disk before the map
  // is read.
  std::ofstream(path) << text;
  XK::xk_ControlWrapper_Initialise(path.c_str(), pointers.data(), kControls);
  std::filesystem::remove(path);

  int answered = 0;
  for (auto _ : state) {
    devices.PushKey({XK::DeviceKeyKind::Press, 57, 0});
    devices.PushKey({XK::DeviceKeyKind::Release, 57, 0});
    XK::xk_Input_Poll();
    for (int c = 0; c < kControls; ++c) {
      answered += XK::xk_ControlWrapper_IsTriggered(c, -1, nullptr) != 0;
      answered += XK::xk_ControlWrapper_IsPressed(c, -1) != 0;
    }
  }
  // Keeps the sum in use, so the compiler cannot drop the queries.
  benchmark::DoNotOptimize(answered);
  XK::xk_ControlWrapper_FreeMaps();
  XK::xk_Input_Shutdown();
  XK::xk_Input_SetDevices(nullptr);
}
BENCHMARK(BM_PollAndEvaluateControls)->Unit(benchmark::kMicrosecond);

} // namespace
