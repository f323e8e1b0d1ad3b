// The program's notification sounds, played on a thread of their own
// ("Beeper") so that the windows never wait for a sound: a wave file, or the
// tone sequence when there is none; and the sounds the user assigned to the
// program's sound events.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "ui/sound/SoundOutput.h"

// The program's sound events (application kSoundApplication).
inline constexpr const char* kSoundApplication = "Corvallumen Browser";
inline constexpr const char* kTaskReminderSound = "CorvallumenTaskReminder";
inline constexpr const char* kTimeReminderSound = "CorvallumenTimeReminder";
inline constexpr const char* kChatAlertSound = "CorvallumenChatAlert";
inline constexpr const char* kChatVisitorSound = "CorvallumenChatVisitor";

constexpr uint32_t kBeeperPlayMsg = 0x800;

class TBeeper {
 public:
  TBeeper();
  // Ends every sound of the process, then the thread (StopThread "beeper",
  // 20 seconds).
  ~TBeeper();
  TBeeper(const TBeeper&) = delete;
  TBeeper& operator=(const TBeeper&) = delete;

  // Starts the thread once; false when it cannot be started.
  bool StartThread();
  // Queues a wave file, or the tone sequence for an empty name; the number
  // of requests so far (1, 2, 3, ...).
  int Beep(const std::string& fileName);
  // Plays the wave file of the event in the user's sound scheme in the
  // background (not while another wave plays): true when the event has a
  // readable PCM wave file, false otherwise (the caller falls back).
  static bool PlayAppEvent(const std::string& application, const std::string& event);

  uint32_t ThreadId() const { return fThread ? fThread->ThreadId() : 0; }

 private:
  void Play(const std::string& fileName);  // on the beeper thread
  void PlayToneSequence(TSoundOutput& output);

  std::unique_ptr<TMsgThread> fThread;
  std::atomic<int> fRequests{0};
  TSoundWaker fWaker;
};

// Plays one of the program's sound events: the sound the user's scheme gives
// it, else the beeper's tone sequence, else (no beeper) the system's beep, so
// that a reminder is never silent.
void PlayProgramSound(const char* event, TBeeper* beeper);
