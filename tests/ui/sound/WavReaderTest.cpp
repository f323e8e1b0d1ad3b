/*
 * Feeds wave files built in memory to the reader and checks the decoded format and sample bytes,
 * or that a refusal leaves an error code behind. Each table row is one file; rows that must fail
 * skip the format checks.
 */
#include "ui/sound/WavReader.h"

#include <gtest/gtest.h>

#include "TestWave.h"
#include "core/ErrorRec.h"

TEST(WavReader, PcmFilesAndWhatIsRefused) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool Ok;
    int Rate, Channels, Bits;
    size_t Samples;
  };
  // The extra chunk goes in at offset 36, after the 12-byte RIFF header and the 24-byte format
  // chunk, directly before the data.
  std::string padded = TestWave(8000, 1, 8, "abcd");
  // A chunk of odd length before the data, with its pad byte.
  padded.insert(36, std::string("LIST\x03\0\0\0xyz\0", 12));
  std::string longClaim = TestWave(8000, 2, 16, std::string(10, 'x'));
  // Offset 40 is the low byte of the data length. Ten bytes are present and a frame takes four, so
  // 8 are kept.
  longClaim[40] = 100;  // the data chunk claims more than is there: whole frames of what is
  const Case cases[] = {
      {"8-bit mono", TestWave(8000, 1, 8, "abc"), true, 8000, 1, 8, 3},
      {"16-bit stereo", TestWave(44100, 2, 16, std::string(8, 'x')), true, 44100, 2, 16, 8},
      {"odd chunk skipped", padded, true, 8000, 1, 8, 4},
      {"data cut to the bytes there", longClaim, true, 8000, 2, 16, 8},
      {"float samples", TestWave(8000, 1, 16, "ab", 3), false, 0, 0, 0, 0},
      {"24 bits", TestWave(8000, 1, 24, "abc"), false, 0, 0, 0, 0},
      {"three channels", TestWave(8000, 3, 8, "abc"), false, 0, 0, 0, 0},
      {"no RIFF", "RIFX" + TestWave(8000, 1, 8, "a").substr(4), false, 0, 0, 0, 0},
      {"no data", TestWave(8000, 1, 8, "").substr(0, 36), false, 0, 0, 0, 0},
      {"format chunk too short", TestWave(8000, 1, 8, "a").substr(0, 30), false, 0, 0, 0, 0},
      {"empty", "", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TWave wave;
    EXPECT_EQ(ReadWave(c.Bytes, wave), c.Ok) << c.Name;
    if (!c.Ok) {
      EXPECT_NE(LastErr().Code, 0) << c.Name;
      continue;
    }
    EXPECT_EQ(wave.SampleRate, c.Rate) << c.Name;
    EXPECT_EQ(wave.Channels, c.Channels) << c.Name;
    EXPECT_EQ(wave.BitsPerSample, c.Bits) << c.Name;
    EXPECT_EQ(wave.Samples.size(), c.Samples) << c.Name;
  }
  TWave wave;
  EXPECT_FALSE(ReadWaveFile("/nonexistent/tune.wav", wave));
}
