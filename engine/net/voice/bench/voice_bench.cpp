// The voice codec's cost per second of voice, and the latency from microphone to the other
// machine's speakers on an in-process loopback.
//
// "core_share" is the processor time one second of voice takes, in seconds (0.02 is 2 % of a
// core); "latency_ms" is audio time from the first word spoken to the first sound out of the
// listener's mixer, frames of 1/60 s.

#include "engine/foundation/data/data_path.h"
#include "engine/net/voice/steam_voice_chat.h"
#include "engine/net/voice/tests/voice_loopback.h"
#include "engine/sound/sound.h"
#include "platform/audio/audio.h"
#include "platform/audio/capture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using namespace XK;

// A voiced sound: a 140 Hz buzz with harmonics, a slow vowel-like sweep and some breath noise.
std::vector<int16_t> SpeechLike(int seconds) {
  std::vector<int16_t> pcm(size_t(kVoiceSampleRate * seconds));
  uint32_t noise = 1;
  for (size_t i = 0; i < pcm.size(); ++i) {
    const double t = double(i) / kVoiceSampleRate;
    const double pitch = 140.0 * (1.0 + 0.05 * std::sin(2 * std::numbers::pi * 3 * t));
    double v = 0.0;
    for (int h = 1; h <= 12; ++h) {
      const double formant = std::exp(-std::pow((h * pitch - 700.0 - 400.0 * std::sin(t)) / 500.0, 2.0));
      v += (0.3 / h + formant * 0.2) * std::sin(2 * std::numbers::pi * h * pitch * t);
    }
    noise = noise * 1664525u + 1013904223u;
    v += 0.02 * (double(noise >> 8) / double(1 << 24) - 0.5);
    pcm[i] = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 12000.0));
  }
  return pcm;
}

void CoreShare(benchmark::State& state) {
  state.counters["core_share"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                                  benchmark::Counter::kInvert);
}

void BM_VoiceEncodeSecond(benchmark::State& state) {
  const std::vector<int16_t> speech = SpeechLike(1);
  VoiceEncoder encoder;
  std::vector<uint8_t> out(8192);
  uint32_t bytes = 0;
  for (auto _ : state) {
    uint32_t used = 0;
    for (size_t at = 0; at < speech.size(); at += 184) {  // one game frame of samples at a time
      encoder.Encode(&speech[at], int(std::min<size_t>(184, speech.size() - at)), out.data(), uint32_t(out.size()),
                     &used);
    }
    bytes = used;
    benchmark::DoNotOptimize(out.data());
  }
  CoreShare(state);
  state.counters["bytes_per_second"] = double(bytes);
}
BENCHMARK(BM_VoiceEncodeSecond)->Unit(benchmark::kMillisecond);

void BM_VoiceDecodeSecond(benchmark::State& state) {
  const std::vector<int16_t> speech = SpeechLike(1);
  VoiceEncoder encoder;
  std::vector<uint8_t> frames(8192);
  uint32_t used = 0;
  encoder.Encode(speech.data(), int(speech.size()), frames.data(), uint32_t(frames.size()), &used);
  VoiceDecoder decoder;
  std::vector<int16_t> pcm;
  pcm.reserve(size_t(kVoiceSampleRate) * 2);
  for (auto _ : state) {
    pcm.clear();
    for (uint32_t at = 0; at < used;) {
      const uint32_t length = uint32_t(frames[at]) | uint32_t(frames[at + 1]) << 8;
      decoder.Decode(&frames[at + kVoiceFrameHeaderBytes], length, &pcm);
      at += kVoiceFrameHeaderBytes + length;
    }
    benchmark::DoNotOptimize(pcm.data());
  }
  CoreShare(state);
}
BENCHMARK(BM_VoiceDecodeSecond)->Unit(benchmark::kMillisecond);

float g_now = 0.0f;
float FrameSeconds() { return 1.0f / 60.0f; }

// Two machines on the tests' loopback; machine 0 starts talking at a frame boundary and machine
// 1's mixer output is searched for the first sound.
struct Loopback : VoiceTest::VoiceLoopback {
  Loopback() { Connect(xk_Audio_CreateToneCapture(kVoiceSampleRate, 300.0f, 0.5f, [this] { return time; }), &FrameSeconds); }

  // One frame; true when machine 1's speakers made a sound in it (and where, in seconds).
  bool Frame(double* heardAt) {
    time += 1.0 / 60.0;
    for (size_t i = 0; i < 2; ++i) {
      Deliver(i);
      chat[i]->Update();
    }
    ++frame;
    g_now += 1.0f / 60.0f;
    xk_Sound_Update();
    xk_Sound_GetDevice()->Render(out.data(), 800);
    for (int f = 0; f < 800; ++f) {
      if (std::fabs(out[size_t(f) * 2]) > 0.01f) {
        *heardAt = time - 1.0 / 60.0 + f / 48000.0;
        return true;
      }
    }
    return false;
  }

  std::vector<float> out = std::vector<float>(1600);
  double time = 10.0;
};

void BM_VoiceLoopbackLatency(benchmark::State& state) {
  xk_DataPath_Construct();
  xk_Sound_SetClock([] { return g_now; });
  xk_Sound_SetDeviceFactory([] { return xk_Audio_CreateNullDevice(2, 48000); });
  xk_Sound_Initialise();
  double latency = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    Loopback loop;
    NetPlayer* speaker = loop.Player(0, 0);
    loop.chat[0]->MutePlayer(speaker);
    double heard = 0.0;
    for (int f = 0; f < 10; ++f) loop.Frame(&heard);
    loop.chat[0]->UnmutePlayer(speaker);
    // The first samples the unmuted microphone sends are those spoken from now on.
    const double spoken = loop.time;
    int frames = 0;
    while (!loop.Frame(&heard) && ++frames < 60) {
    }
    latency += heard - spoken;
    ++runs;
  }
  state.counters["latency_ms"] = runs ? 1000.0 * latency / double(runs) : 0.0;
  xk_Sound_Shutdown();
  xk_Sound_SetDeviceFactory(nullptr);
  xk_Sound_SetClock(nullptr);
  xk_DataPath_Destroy();
}
BENCHMARK(BM_VoiceLoopbackLatency)->Unit(benchmark::kMillisecond);

} // namespace
