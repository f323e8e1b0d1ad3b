// The speaker's tones.
#pragma once

// Sounds `frequency` Hz; for a positive duration waits that long (ms) and
// ends the tone, otherwise the tone lasts until SoundStop.
void SoundBeep(int frequency, int durationMs);
// Ends a tone.
void SoundStop();
