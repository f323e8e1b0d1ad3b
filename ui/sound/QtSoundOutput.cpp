/*
 * Plays tones and waves through Qt Multimedia sinks that are created, used and destroyed on one
 * dedicated thread; OnAudioThread hands work to it and blocks until it has run. A tone pulls its
 * samples from a generator, a wave from a buffer holding a copy of its samples. The atomic
 * fWavePlaying carries the end of a wave back to the thread waiting in PlayWave. The check for an
 * output device is made once, at construction.
 */
#include "ui/sound/QtSoundOutput.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <chrono>
#include <thread>

namespace {

constexpr int kToneRate = 22050;

// An endless square wave of one frequency, 16-bit mono.
class TToneSource : public QIODevice {
 public:
  // Half a period in whole samples, so the pitch is rounded: 440 Hz gives 22050 / 880 = 25
  // samples, which sounds as 441 Hz. The inner max avoids a division by zero for frequency 0, the
  // outer one keeps the divisor in readData at 1 or more.
  explicit TToneSource(int frequency) : fHalfPeriod(std::max(1, kToneRate / std::max(1, 2 * frequency))) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override { return 1 << 16; }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    const qint64 samples = maxSize / 2;
    auto* out = reinterpret_cast<int16_t*>(data);
    // fPhase runs on across calls, so the wave has no jump where one read ends and the next
    // begins.
    for (qint64 i = 0; i < samples; ++i, ++fPhase) out[i] = (fPhase / fHalfPeriod) % 2 ? 8000 : -8000;
    return samples * 2;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  int fHalfPeriod;
  qint64 fPhase = 0;
};

void DesktopBeep() {
  // Queued to the application object's thread, as callers may be on another one; without an
  // application there is no beep.
  if (QCoreApplication::instance())
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QApplication::beep(); }, Qt::QueuedConnection);
}

}  // namespace

TQtSoundOutput::TQtSoundOutput() {
  fThread.setObjectName("Sound");
  fThread.start();
  fContext = new QObject;
  fContext->moveToThread(&fThread);
  OnAudioThread([this] { fHasDevice = !QMediaDevices::audioOutputs().isEmpty(); });
}

TQtSoundOutput::~TQtSoundOutput() {
  OnAudioThread([this] {
    // The sinks have to go on their own thread, while its event loop still runs; after quit a
    // blocking call would find no loop to serve it.
    fToneSink.reset();
    fToneSource.reset();
    StopWave();
    delete fContext;
  });
  fThread.quit();
  fThread.wait();
}

void TQtSoundOutput::OnAudioThread(const std::function<void()>& call) {
  // A blocking queued call from the audio thread to itself would deadlock.
  if (QThread::currentThread() == &fThread) return call();
  QMetaObject::invokeMethod(fContext, call, Qt::BlockingQueuedConnection);
}

void TQtSoundOutput::StartTone(int frequency) {
  if (!fHasDevice) return DesktopBeep();
  OnAudioThread([this, frequency] {
    // The old sink goes first, since it reads from the source that is replaced below.
    fToneSink.reset();
    QAudioFormat format;
    format.setSampleRate(kToneRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    fToneSource = std::make_unique<TToneSource>(frequency);
    fToneSink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
    fToneSink->start(fToneSource.get());
  });
}

void TQtSoundOutput::StopTone() {
  if (!fHasDevice) return;
  OnAudioThread([this] {
    if (fToneSink) fToneSink->stop();
    fToneSink.reset();
    fToneSource.reset();
  });
}

bool TQtSoundOutput::Wait(int ms, TSoundWaker* waker) {
  if (waker) return waker->WaitFor(ms);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return false;
}

bool TQtSoundOutput::StartWave(const TWave& wave) {
  StopWave();
  if (wave.Samples.empty()) return false;
  QAudioFormat format;
  format.setSampleRate(wave.SampleRate);
  format.setChannelCount(wave.Channels);
  format.setSampleFormat(wave.BitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
  fWaveSource = std::make_unique<QBuffer>();
  fWaveSource->setData(QByteArray(wave.Samples.data(), static_cast<qsizetype>(wave.Samples.size())));
  fWaveSource->open(QIODevice::ReadOnly);
  fWaveSink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
  QObject::connect(fWaveSink.get(), &QAudioSink::stateChanged, fContext, [this](QAudio::State state) {
    if (state == QAudio::IdleState || state == QAudio::StoppedState) fWavePlaying = false;
  });
  // Set before start, so that an end reported from within start is not overwritten.
  fWavePlaying = true;
  fWaveSink->start(fWaveSource.get());
  return true;
}

void TQtSoundOutput::StopWave() {
  if (fWaveSink) {
    // Disconnected first, so stopping does not call the state handler.
    fWaveSink->disconnect();
    fWaveSink->stop();
  }
  fWaveSink.reset();
  fWaveSource.reset();
  fWavePlaying = false;
}

void TQtSoundOutput::PlayWave(const TWave& wave, TSoundWaker& waker) {
  if (!fHasDevice) return DesktopBeep();
  bool started = false;
  OnAudioThread([&] { started = StartWave(wave); });
  if (!started) return;
  // Looks at the flag about every 20 ms. WaitForStop ignores Wake, so a new request does not cut a
  // wave short.
  while (fWavePlaying && !waker.WaitForStop(20)) {
  }
  OnAudioThread([this] { StopWave(); });
}

void TQtSoundOutput::PlayAsync(const TWave& wave) {
  if (!fHasDevice) return DesktopBeep();
  OnAudioThread([&] { StartWave(wave); });
}

void TQtSoundOutput::StopAll() {
  if (!fHasDevice) return;
  OnAudioThread([this] {
    StopWave();
    if (fToneSink) fToneSink->stop();
    fToneSink.reset();
    fToneSource.reset();
  });
}
