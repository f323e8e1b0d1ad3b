/*
 * Turns a frequency and a duration into calls on the shared sound output, blocking for timed
 * tones.
 */
#include "ui/sound/SoundBeep.h"

#include "ui/sound/SoundOutput.h"

void SoundBeep(int frequency, int durationMs) {
  const auto output = SoundOutput();
  output->StartTone(frequency);
  if (durationMs <= 0) return;
  output->Wait(durationMs, nullptr);
  output->StopTone();
}

void SoundStop() { SoundOutput()->StopTone(); }
