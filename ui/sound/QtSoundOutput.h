// The sound output on Qt Multimedia: every audio sink lives on a thread of
// its own ("Sound"), so tones and waves keep playing while the thread that
// asked for them waits. Tones are square waves synthesised into a sink;
// waves are their PCM samples. Without an audio output device a tone or a
// wave is the desktop's beep (QApplication::beep()).
#pragma once

#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "ui/sound/SoundOutput.h"

class QAudioSink;
class QBuffer;
class QIODevice;

class TQtSoundOutput : public TSoundOutput {
 public:
  TQtSoundOutput();
  ~TQtSoundOutput() override;

  void StartTone(int frequency) override;
  void StopTone() override;
  bool Wait(int ms, TSoundWaker* waker) override;
  void PlayWave(const TWave& wave, TSoundWaker& waker) override;
  void PlayAsync(const TWave& wave) override;
  bool Busy() const override { return fWavePlaying.load(); }
  void StopAll() override;

 private:
  void OnAudioThread(const std::function<void()>& call);
  bool StartWave(const TWave& wave);  // on the audio thread
  void StopWave();                     // on the audio thread

  QThread fThread;
  QObject* fContext = nullptr;  // lives on fThread
  bool fHasDevice = false;
  // On the audio thread:
  std::unique_ptr<QIODevice> fToneSource;
  std::unique_ptr<QAudioSink> fToneSink;
  std::unique_ptr<QBuffer> fWaveSource;
  std::unique_ptr<QAudioSink> fWaveSink;
  std::atomic<bool> fWavePlaying{false};
};
