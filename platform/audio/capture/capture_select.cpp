/*
 * Matches the setting against the known names and prefixes and calls that source's creator. The
 * device and file branches can come back null, and that null reaches the last line, where the
 * silent source takes its place while the reason stays in the error text.
 */
#include "platform/audio/capture.h"

#include <cstdlib>
#include <string>

namespace XK {

std::string xk_Audio_CaptureSetting() {
  const char* value = std::getenv("TOLMARAN_VOICE_INPUT");
  return value && *value ? value : "device";
}

std::unique_ptr<IAudioCapture> xk_Audio_CreateCapture(std::string_view setting, int sampleRate, std::string* error,
                                                      CaptureClock clock) {
  error->clear();
  std::unique_ptr<IAudioCapture> capture;
  if (setting == "device") {
    capture = xk_Audio_CreateSdlCapture(sampleRate);
    if (!capture) {
      *error = "no capture device could be opened";
    }
  } else if (setting == "none") {
    return xk_Audio_CreateNullCapture(sampleRate);
  } else if (setting == "tone" || setting.substr(0, 5) == "tone:") {
    float hz = 440.0f;
    // Only text beyond the five characters of "tone:" is parsed, so "tone" and "tone:" both keep
    // 440 Hz.
    if (setting.size() > 5) {
      const std::string text(setting.substr(5));
      char* end = nullptr;
      hz = std::strtof(text.c_str(), &end);
      // Trailing text such as "440x" fails because parsing must stop at the terminator. The
      // negated range test also turns NaN away; at 16000 Hz the tone must lie below 8000.
      if (end == text.c_str() || *end != 0 || !(hz > 0.0f && hz < sampleRate / 2.0f)) {
        *error = "tone frequency '" + text + "' is not between 0 and half the sample rate";
        return xk_Audio_CreateNullCapture(sampleRate);
      }
    }
    return xk_Audio_CreateToneCapture(sampleRate, hz, 0.5f, std::move(clock));
  } else if (setting.substr(0, 5) == "file:") {
    capture = xk_Audio_CreateFileCapture(sampleRate, std::string(setting.substr(5)), error, std::move(clock));
  } else {
    *error = "unknown voice input '" + std::string(setting) + "' (device, none, tone[:HZ] or file:PATH)";
  }
  return capture ? std::move(capture) : xk_Audio_CreateNullCapture(sampleRate);
}

} // namespace XK
