/*
 * Keeps two timed vibration channels for each device record and turns them into motor speeds. The
 * setters only store a channel, replacing what it held, and the motors follow at the next
 * xk_Input_UpdateRumble. That step works out both strengths for the given time and sends them,
 * zeros included, so a channel that has run out stops its motor.
 */
#include "engine/input/rumble.h"

#include "engine/input/input.h"
#include "platform/devices/devices.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace XK {
namespace {

// A stop that meets a busy controller is retried for about a second; a start is not.
constexpr int kStopAttempts = 1001;

struct Channel {
  int32_t start;
  float strength;  // 0: idle
  bool fade;
  float duration;
};

Channel g_channels[kInputDeviceMax][2];

void Set(int device, int channel, bool fade, int32_t start, float strength, float duration) {
  if (device >= 0 && device < kInputDeviceMax) {
    g_channels[device][channel] = Channel{start, strength, fade, duration};
  }
}

float Advance(Channel& c, int32_t now) {
  // Leaves before the division below, since a channel that was never set has a duration of 0.
  if (c.strength == 0.0f) {
    return 0.0f;
  }
  // The fraction of the duration that has passed. Start 1000, now 1500 and 2 seconds give 0.25, so
  // a fading strength of 0.8 comes out as 0.6.
  float f = 0.001f * static_cast<float>(now - c.start) / c.duration;
  if (f > 1.0f) {
    c.strength = 0.0f;
    return 0.0f;
  }
  return c.fade ? c.strength * (1.0f - f) : c.strength;
}

// Strengths above 1 run the motor at full speed rather than wrapping round.
uint16_t MotorSpeed(float v) {
  v = std::clamp(v, 0.0f, 1.0f);
  return static_cast<uint16_t>(static_cast<uint32_t>(v * 65535.0f));
}

} // namespace

int xk_Input_SetRumbleA(int device, bool fade, int32_t startTime, float strength, float duration) {
  Set(device, 0, fade, startTime, strength, duration);
  return 0;
}

int xk_Input_SetRumbleB(int device, bool fade, int32_t startTime, float strength, float duration) {
  Set(device, 1, fade, startTime, strength, duration);
  return 0;
}

void xk_Input_UpdateRumble(int32_t now) {
  for (int d = 0; d < kInputDeviceMax; ++d) {
    float a = Advance(g_channels[d][0], now);
    float b = Advance(g_channels[d][1], now);
    // Channel B goes first because the left motor is the first argument.
    xk_Input_SetRumbleXInput(d, b, a);
  }
}

void xk_Input_StopRumbleAll() {
  for (int d = 0; d < kInputDeviceMax; ++d) {
    // Idled as well as stopped, or the next update would start the motors again.
    g_channels[d][0].strength = 0.0f;
    g_channels[d][1].strength = 0.0f;
    xk_Input_SetRumbleXInput(d, 0.0f, 0.0f);
  }
}

void xk_Input_SetRumbleXInput(int device, float left, float right) {
  InputDevice* d = xk_Input_GetDevice(device);
  IDevices* layer = xk_Input_GetDevices();
  if (!d || !(d->flags & kInputPresent) || d->type != kInputJoystick || !d->device || !layer) {
    return;
  }
  uint16_t low = MotorSpeed(left);
  uint16_t high = MotorSpeed(right);
  // Judged on the converted speeds, so a strength too small to reach 1 of 65535 also counts as a
  // stop.
  bool stop = low == 0 && high == 0;
  for (int attempt = 0; attempt < kStopAttempts; ++attempt) {
    // Only a stop that finds the controller busy goes round again, and the calling thread sleeps
    // between tries. A start that is turned away gets another chance at the next update while its
    // channel runs.
    if (layer->Rumble(d->instanceGuid, low, high) != RumbleResult::Busy || !stop) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace XK
