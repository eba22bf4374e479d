// Voice volume, distance attenuation and the speaker mix.

#include "engine/sound/sound_local.h"

#include "engine/foundation/core/fatal.h"
#include "engine/maths/matrix.h"

#include <algorithm>
#include <cmath>

namespace XK {

// Turns an instance's settings into what its source voice is given: a single volume, and a matrix
// of levels from source channels to speakers. For a positional sound, the position is first turned
// into the space of the nearest listener and left in relative; the attenuation step reads distance
// and direction from there, so the relative update has to come before it. The attenuation step
// then goes through the speaker gains to the output matrix, with the distance gain multiplied into
// every speaker level.
float xk_SoundInstance_ComputeVolume(const SoundInstance* instance) {
  if (instance->flags & kSoundMuted) {
    return 0.0f;
  }
  float volume = instance->volume;
  if (!(instance->flags & kSoundNoMasterVolume)) {
    volume *= g_sound.masterVolume;
  }
  // A negative volume becomes silence. Above 1 the cap applies to non-positional sounds alone: a
  // positional volume of 3 stays 3, and xk_Sound_ApplyAttenuation bounds the distance gain against
  // the instance's volume instead.
  volume = std::max(volume, 0.0f);
  if (volume > 1.0f && !(instance->flags & kSoundAnyPositional)) {
    volume = 1.0f;
  }
  return volume;
}

void xk_SoundInstance_UpdateRelative(SoundInstance* instance) {
  const xkV3 p = instance->positionPtr ? *instance->positionPtr : xkV3{0.0f, 0.0f, 0.0f};
  // Stays null when there are no listeners; xk_Voice_Update then uses a weight of 1.
  instance->listener = nullptr;
  if (g_sound.listenerCount == 0) {
    instance->relative = p;
    return;
  }
  // Negative means no listener has been measured yet, which a squared distance can't be. On a tie
  // the earlier listener is kept.
  float best = -1.0f;
  for (int i = 0; i < g_sound.listenerCount; ++i) {
    const SoundListener& listener = g_sound.listeners[i];
    const xkV3 origin = listener.position ? *listener.position : xkV3{0.0f, 0.0f, 0.0f};
    const xkV3 offset{p.x - origin.x, p.y - origin.y, p.z - origin.z};
    xkV3 local = offset;
    if (listener.orientation) {
      xk_M34_InverseRotateVector(&local, offset, *listener.orientation);
    }
    const float d2 = local.x * local.x + local.y * local.y + local.z * local.z;
    if (best < 0.0f || d2 < best) {
      best = d2;
      instance->relative = local;
      if (g_sound.listenerCount > 1) {
        instance->listener = &listener;
      }
    }
  }
  if (g_sound.listenerCount == 1) {
    instance->listener = &g_sound.listeners[0];
  }
}

float xk_Sound_AttenuationGain(int mode, float distance, float minDistance, float maxDistance) {
  switch (mode) {
    case 0: {
      const float d = std::max(distance, 0.0001f);
      // Falls off as 1/d and reaches zero at maxDistance. With a range of 5 to 200, distance 10
      // gives (0.1 - 0.00025) * 5, about 0.5, while distance 1 gives about 5. The caller has to
      // cap the close-up values.
      return std::max(0.0f, (1.0f / d - d / (maxDistance * maxDistance)) * minDistance);
    }
    case 1: {
      // An empty or inverted range would divide by zero or flip the slope below, so it becomes a
      // hard cut-off at maxDistance.
      if (maxDistance <= minDistance) {
        return distance <= maxDistance ? 1.0f : 0.0f;
      }
      // Squared linear fade: with a range of 5 to 200, distance 102.5 gives t = 0.5 and a gain of
      // 0.25. Closer than minDistance, t rises slightly above 1.
      const float t = std::max(0.0f, 1.0f - (distance - minDistance) / (maxDistance - minDistance));
      return t * t;
    }
    default:
      XK_FATAL("Sound", "Invalid attenuation");
      return 0.0f;
  }
}

void xk_Sound_ApplyAttenuation(SoundInstance* instance) {
  const xkV3& r = instance->relative;
  const float d = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  const float h = std::sqrt(r.x * r.x + r.z * r.z);
  float gain = xk_Sound_AttenuationGain(instance->attenuationMode, d, instance->minDistance, instance->maxDistance);
  // Keeps gain times volume at 1 or less: volume 0.5 with gain 5 ends up with gain 2. The gain is
  // not negative here, so the volume is above zero whenever this division runs.
  if (gain * instance->volume > 1.0f) {
    gain = 1.0f / instance->volume;
  }
  // The pan is the unit direction in the horizontal plane; height adds to the distance alone.
  // Almost straight above or below, the direction means little and the division could blow up, so
  // the pan is centred.
  const float panX = h >= 0.01f ? r.x / h : 0.0f;
  const float panY = h >= 0.01f ? r.z / h : 0.0f;
  float speakers[kSpeakerCount];
  xk_Sound_ComputeSpeakerGains(panX, panY, instance->lowFrequencyMode, instance->frontMode, speakers);
  xk_Voice_SetOutputMatrix(instance, speakers, gain);
}

// The square roots keep the power constant: the squares of the four corner gains add up to 1
// before any centre is added. Centred pans give each corner sqrt(0.5 * 0.5) = 0.5.
void xk_Sound_ComputeSpeakerGains(float panX, float panY, int lowFrequencyMode, int frontMode,
                                  float speakers[kSpeakerCount]) {
  const float a = std::clamp(panX, -1.0f, 1.0f);
  const float b = std::clamp(panY, -1.0f, 1.0f);
  const float left = (1.0f - a) / 2.0f;
  const float right = (1.0f + a) / 2.0f;
  const float front = (1.0f + b) / 2.0f;
  const float rear = (1.0f - b) / 2.0f;
  // For both settings 0 stands for the default and acts as 2: a full LFE channel, and a centre
  // added to the front pair.
  const int lfeMode = lowFrequencyMode == 0 ? 2 : lowFrequencyMode;
  const int mode = frontMode == 0 ? 2 : frontMode;
  std::fill(speakers, speakers + kSpeakerCount, 0.0f);
  speakers[kSpeakerLFE] = lfeMode >= 2 ? 1.0f : 0.0f;
  // Leaves the LFE as the sole speaker with a level; the others keep the zero from the fill.
  if (lfeMode == 3) {
    return;
  }
  const float centre = std::sqrt(front) * std::sqrt(1.0f - std::fabs(a));
  // Here the centre is a speaker in its own right, and the front power is shared between it and
  // one side. With panX -0.25 and panY 1, the centre gets 0.866, front left 0.5 and front right 0.
  if (mode == 3) {
    speakers[kSpeakerC] = centre;
    if (a < 0.0f) {
      speakers[kSpeakerFL] = std::sqrt(front) * std::sqrt(-a);
    } else {
      speakers[kSpeakerFR] = std::sqrt(front * a);
    }
  } else {
    speakers[kSpeakerFL] = std::sqrt(front * left);
    speakers[kSpeakerFR] = std::sqrt(front * right);
    speakers[kSpeakerC] = mode == 2 ? centre : 0.0f;
  }
  speakers[kSpeakerRL] = std::sqrt(rear * left);
  speakers[kSpeakerRR] = std::sqrt(rear * right);
}

void xk_Voice_SetOutputMatrix(SoundInstance* instance, const float speakers[kSpeakerCount], float gain) {
  if (!instance->sourceVoice || !instance->data) {
    return;
  }
  const int sources = std::min<int>(instance->data->waveFormat.channels, kAudioMaxSourceChannels);
  const int outputs = std::min(g_sound.outputChannels, kAudioMaxOutputChannels);
  float levels[kAudioMaxOutputChannels * kAudioMaxSourceChannels] = {};
  for (int o = 0; o < outputs; ++o) {
    for (int s = 0; s < sources; ++s) {
      // One row per output, packed to the actual source count, which has to match the count passed
      // below: with 2 sources, output 3 and source 1 go to index 7. Outputs past the known
      // speakers stay silent.
      levels[o * sources + s] = o < kSpeakerCount ? gain * speakers[o] : 0.0f;
    }
  }
  instance->sourceVoice->SetOutputMatrix(sources, outputs, levels);
}

} // namespace XK
