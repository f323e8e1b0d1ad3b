// A sound output that records what it is asked to play. Waits return at
// once (a wait the beeper's waker cuts short reports so), except the first
// BlockWaits waits, which last until the waker is woken; a wave lasts until
// the waker is stopped when BlockWaves is set.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "ui/sound/SoundOutput.h"

class TFakeSoundOutput : public TSoundOutput {
 public:
  void StartTone(int frequency) override { Record("tone " + std::to_string(frequency)); }
  void StopTone() override { Record("silence"); }
  bool Wait(int ms, TSoundWaker* waker) override {
    Record("wait " + std::to_string(ms));
    if (!waker) return false;
    if (BlockWaits > 0) {
      --BlockWaits;
      return waker->WaitFor(60000);
    }
    return waker->Woken();
  }
  void PlayWave(const TWave& wave, TSoundWaker& waker) override {
    Record(WaveText("wave", wave));
    if (BlockWaves) {
      Playing = true;
      waker.WaitForStop(60000);
      Playing = false;
      Record("wave stopped");
    }
  }
  void PlayAsync(const TWave& wave) override { Record(WaveText("async", wave)); }
  bool Busy() const override { return Playing; }
  void StopAll() override { Record("stop all"); }

  std::vector<std::string> Log() const {
    std::lock_guard<std::mutex> hold(fLock);
    return fLog;
  }
  bool Logged(const std::string& entry) const {
    const auto log = Log();
    return std::find(log.begin(), log.end(), entry) != log.end();
  }

  std::atomic<int> BlockWaits{0};
  std::atomic<bool> BlockWaves{false};
  std::atomic<bool> Playing{false};

 private:
  static std::string WaveText(const char* kind, const TWave& wave) {
    return std::string(kind) + " " + std::to_string(wave.SampleRate) + " " + std::to_string(wave.Channels) + " " +
           std::to_string(wave.BitsPerSample) + " " + std::to_string(wave.Samples.size());
  }
  void Record(const std::string& entry) {
    std::lock_guard<std::mutex> hold(fLock);
    fLog.push_back(entry);
  }
  mutable std::mutex fLock;
  std::vector<std::string> fLog;
};
