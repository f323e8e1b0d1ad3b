/*
 * Plays beeps on a thread of its own: Beep posts a file name, and the thread plays that wave, or a
 * fixed tone sequence when the name is empty. A waker shared by both sides lets a new request cut
 * a running tone sequence short. Application event sounds bypass this thread and start in the
 * background.
 */
#include "ui/sound/obeeper.h"

#include "core/ShellFiles.h"
#include "core/Threads.h"
#include "core/debug.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/sound/SoundBeep.h"

namespace {

// One pass of the tone sequence: a tone or silence, then the wait.
struct TToneStep {
  int Frequency;  // 0: silence
  int WaitMs;
};
// A pass takes 100 + 500 + 100 + 500 = 1200 ms, so three uninterrupted passes last 3.6 seconds.
constexpr TToneStep kToneSequence[] = {{2016, 100}, {0, 500}, {1600, 100}, {0, 500}};
constexpr int kToneRepeats = 3;

}  // namespace

TBeeper::TBeeper() = default;

TBeeper::~TBeeper() {
  StopAllSounds();
  // Has to precede StopThread: it ends a current wait and makes requests still queued return from
  // Play at once.
  fWaker.Stop();
  StopThread("beeper", fThread, 20);
}

bool TBeeper::StartThread() {
  if (fThread) return true;
  TMsgThread::TOptions options;
  options.Name = "Beeper";
  options.OnMessage = [this](uint32_t msg, uintptr_t wParam, intptr_t) {
    if (msg != kBeeperPlayMsg) return;
    std::unique_ptr<std::string> fileName(reinterpret_cast<std::string*>(wParam));
    // The request in hand must no longer count as pending, or it would cut short its own first
    // wait.
    fWaker.Took();
    Play(*fileName);
  };
  auto thread = std::make_unique<TMsgThread>(std::move(options));
  if (!thread->Start()) return false;
  fThread = std::move(thread);
  return true;
}

int TBeeper::Beep(const std::string& fileName) {
  if (StartThread()) {
    auto* name = new std::string(fileName);
    // Counted before it is posted, so a tone sequence already playing stops
    // at its current wait.
    fWaker.Wake();
    if (!fThread->Post(kBeeperPlayMsg, reinterpret_cast<uintptr_t>(name), 0, [name] { delete name; })) {
      delete name;
      fWaker.Took();
    }
  }
  return ++fRequests;
}

void TBeeper::Play(const std::string& fileName) {
  if (fWaker.Stopped()) return;
  const auto output = SoundOutput();
  if (fileName.empty()) {
    PlayToneSequence(*output);
    return;
  }
  TWave wave;
  if (!ReadWaveFile(fileName, wave)) {
    if (TraceOn) DSA("Beeper: %s", LastErr().Text);
    return;
  }
  // A wave already playing is left to finish, and this one is dropped.
  if (!output->Busy()) output->PlayWave(wave, fWaker);
}

void TBeeper::PlayToneSequence(TSoundOutput& output) {
  for (int pass = 0; pass < kToneRepeats; ++pass) {
    for (const TToneStep& step : kToneSequence) {
      if (step.Frequency)
        SoundBeep(step.Frequency, 0);
      else
        SoundStop();
      if (output.Wait(step.WaitMs, &fWaker)) {
        // The tone would otherwise sound on, as it was started without a duration.
        SoundStop();
        return;
      }
    }
  }
  SoundStop();
}

bool TBeeper::PlayAppEvent(const std::string& application, const std::string& event) {
  const std::string file = AppEventSoundFile(application, event);
  TWave wave;
  if (file.empty() || !ReadWaveFile(file, wave)) return false;
  const auto output = SoundOutput();
  if (!output->Busy()) output->PlayAsync(wave);
  // Also true when a playing wave kept this one from starting, so PlayProgramSound adds no
  // fallback beep.
  return true;
}

void PlayProgramSound(const char* event, TBeeper* beeper) {
  if (TBeeper::PlayAppEvent(kSoundApplication, event)) return;
  if (beeper)
    beeper->Beep({});
  else
    SystemBeep();
}
