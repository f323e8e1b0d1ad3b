#include "ui/sound/QtSoundOutput.h"

#include <gtest/gtest.h>

#include <chrono>

// Whatever this machine has (an audio device or none, when the desktop's
// beep stands in), every call returns promptly and a stopped wave is over.
TEST(QtSoundOutput, PlaysOrBeepsAndStopsWithoutHanging) {
  const auto start = std::chrono::steady_clock::now();
  {
    TQtSoundOutput output;
    output.StartTone(2016);
    EXPECT_FALSE(output.Wait(20, nullptr));
    output.StopTone();
    TWave wave;
    wave.SampleRate = 8000, wave.Channels = 1, wave.BitsPerSample = 16;
    wave.Samples.assign(8000 * 2 * 30, '\0');  // 30 s of silence, cut short below
    TSoundWaker waker;
    waker.Stop();
    output.PlayWave(wave, waker);
    EXPECT_FALSE(output.Busy());
    output.PlayAsync(wave);
    output.StopAll();
    EXPECT_FALSE(output.Busy());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
