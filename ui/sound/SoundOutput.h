// Where the program's sounds go: tones (the speaker's beeps), wave
// samples played to the end (on the caller's thread) or in the background,
// and the waits between tones. One output serves the process; tests install
// a recording one.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "ui/sound/WavReader.h"

// What a wait of the beeper thread can be cut short by: a request that
// arrived (Wake, counted until Took) or the end of every sound (Stop).
class TSoundWaker {
 public:
  void Wake();
  void Took();
  void Stop();
  bool Woken() const;    // a request waits, or stopped
  bool Stopped() const;
  // Waits up to ms; true when cut short.
  bool WaitFor(int ms);
  // Waits up to ms for Stop; true when stopped.
  bool WaitForStop(int ms);

 private:
  mutable std::mutex fLock;
  std::condition_variable fChanged;
  int fPending = 0;
  bool fStopped = false;
};

class TSoundOutput {
 public:
  virtual ~TSoundOutput() = default;
  virtual void StartTone(int frequency) = 0;  // sounds until StopTone
  virtual void StopTone() = 0;
  // Waits ms milliseconds while a tone sounds; with a waker the wait ends
  // early when it is woken (true then).
  virtual bool Wait(int ms, TSoundWaker* waker) = 0;
  // Plays the samples to the end, or until the waker is stopped.
  virtual void PlayWave(const TWave& wave, TSoundWaker& waker) = 0;
  // Starts the samples and returns at once.
  virtual void PlayAsync(const TWave& wave) = 0;
  // Whether a wave plays now (a tone does not count).
  virtual bool Busy() const = 0;
  // Ends every sound of the process.
  virtual void StopAll() = 0;
};

// The process's output: Qt Multimedia, or QApplication::beep() where there
// is no audio output.
std::shared_ptr<TSoundOutput> SoundOutput();
// Ends every sound of the process (nothing when no output was made yet).
void StopAllSounds();
// Tests install their own; null restores the real one.
void SetSoundOutput(std::shared_ptr<TSoundOutput> output);
