/*
 * Keeps the process's one sound output, made on first use under a lock, and implements the waker
 * through which one thread cuts short another's wait. Requests are counted, so several can be
 * pending; a stop stays set.
 */
#include "ui/sound/SoundOutput.h"

#include <chrono>

#include "ui/sound/QtSoundOutput.h"

void TSoundWaker::Wake() {
  std::lock_guard<std::mutex> hold(fLock);
  ++fPending;
  fChanged.notify_all();
}

void TSoundWaker::Took() {
  std::lock_guard<std::mutex> hold(fLock);
  if (fPending > 0) --fPending;
}

void TSoundWaker::Stop() {
  std::lock_guard<std::mutex> hold(fLock);
  fStopped = true;
  fChanged.notify_all();
}

bool TSoundWaker::Woken() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fPending > 0 || fStopped;
}

bool TSoundWaker::Stopped() const {
  std::lock_guard<std::mutex> hold(fLock);
  return fStopped;
}

bool TSoundWaker::WaitFor(int ms) {
  std::unique_lock<std::mutex> hold(fLock);
  return fChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return fPending > 0 || fStopped; });
}

bool TSoundWaker::WaitForStop(int ms) {
  std::unique_lock<std::mutex> hold(fLock);
  // Wake notifies here too, but the predicate stays false and the wait goes on.
  return fChanged.wait_for(hold, std::chrono::milliseconds(ms), [this] { return fStopped; });
}

namespace {

std::mutex gOutputLock;
std::shared_ptr<TSoundOutput> gOutput;

}  // namespace

std::shared_ptr<TSoundOutput> SoundOutput() {
  std::lock_guard<std::mutex> hold(gOutputLock);
  if (!gOutput) gOutput = std::make_shared<TQtSoundOutput>();
  return gOutput;
}

void StopAllSounds() {
  std::shared_ptr<TSoundOutput> output;
  {
    std::lock_guard<std::mutex> hold(gOutputLock);
    // The copy keeps the output alive if it is replaced meanwhile, and StopAll, which can block,
    // runs without holding up SoundOutput().
    output = gOutput;
  }
  if (output) output->StopAll();
}

void SetSoundOutput(std::shared_ptr<TSoundOutput> output) {
  std::lock_guard<std::mutex> hold(gOutputLock);
  gOutput = std::move(output);
}
