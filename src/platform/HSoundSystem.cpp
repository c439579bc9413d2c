/*
 * Keeps the installed sound system, falling back to a built-in null one while none is set, and
 * turns hundredths of a decibel into linear gain.
 */
#include "platform/HSoundSystem.h"

#include <cmath>

namespace {
CHNullSoundSystem g_DefaultSoundSystem;
ISoundSystem* g_SoundSystem = nullptr;
}  // namespace

ISoundSystem& SoundSystem() { return g_SoundSystem ? *g_SoundSystem : g_DefaultSoundSystem; }
void SetSoundSystem(ISoundSystem* soundSystem) { g_SoundSystem = soundSystem; }

float HVolumeToGain(long hundredthsDb) {
  if (hundredthsDb <= HSOUND_VOLUME_MIN) return 0.0f;
  if (hundredthsDb >= HSOUND_VOLUME_MAX) return 1.0f;
  // Gain is 10^(dB/20) with dB = hundredths/100, so -2000 gives 0.1 and -600 gives about 0.5.
  return static_cast<float>(std::pow(10.0, static_cast<double>(hundredthsDb) / 2000.0));
}
