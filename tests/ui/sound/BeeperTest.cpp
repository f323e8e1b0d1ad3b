/*
 * Exercises the beeper and the plain sound functions against a fake output that records what it is
 * asked to do as lines of text. The fixture installs the fake before each test and removes it
 * afterwards. Sounds requested through Beep are played on the beeper's own thread, so those tests
 * first wait until enough lines are logged and then compare the log. PlayAppEvent, SoundBeep and
 * SoundStop are checked as soon as they return. Event sounds are looked up in the registry, which
 * is why the fixture builds on the registry one.
 */
#include "ui/sound/obeeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "FakeSoundOutput.h"
#include "TestWave.h"
#include "core/FreshRegistry.h"
#include "platform/Paths.h"
#include "ui/sound/SoundBeep.h"

namespace {

// The fixture keeps its own shared pointer to the fake, so the log stays readable whatever the
// installed output is.
class Beeper : public FreshRegistry {
 protected:
  void SetUp() override {
    FreshRegistry::SetUp();
    output_ = std::make_shared<TFakeSoundOutput>();
    SetSoundOutput(output_);
  }
  void TearDown() override {
    // Undoes SetUp in reverse order. The beepers belong to the test bodies, so they are already
    // destroyed when the fake is taken out.
    SetSoundOutput(nullptr);
    FreshRegistry::TearDown();
  }
  // Waits (without a fixed sleep) until the fake has recorded `count` entries.
  bool LoggedAtLeast(size_t count) {
    // The limit only bounds a failing run; a passing one goes on within about a millisecond of the
    // entry. False means the time ran out.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_->Log().size() < count) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  std::string WaveFile(const std::string& name, const std::string& bytes) {
    const std::string path = JoinPath(folder_, name);
    ForceDirectories(folder_);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is handed out.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Returns void because the ASSERT macros require it; a failure ends this helper, not the calling
  // test.
  void AssignEvent(const std::string& event, const std::string& file) {
    TRegistry reg(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey("\\AppEvents\\Schemes\\Apps\\" + std::string(kSoundApplication) + "\\" + event + "\\.Current", true));
    ASSERT_TRUE(reg.WriteString("", file));
  }

  std::shared_ptr<TFakeSoundOutput> output_;
};

// One pass of the sequence, as the output sees it.
const std::vector<std::string> kPass = {"tone 2016", "wait 100", "silence", "wait 500",
                                        "tone 1600", "wait 100", "silence", "wait 500"};

// Three passes of eight entries and a closing silence make 25. A pass has four steps, each with
// its wait, hence the twelve steps in the first test's name.
std::vector<std::string> FullSequence() {
  std::vector<std::string> all;
  for (int i = 0; i < 3; ++i) all.insert(all.end(), kPass.begin(), kPass.end());
  all.push_back("silence");
  return all;
}

}  // namespace

TEST_F(Beeper, ToneSequencePlaysTwelveStepsAndEndsSilent) {
  TBeeper beeper;
  EXPECT_EQ(beeper.Beep(""), 1);
  ASSERT_TRUE(LoggedAtLeast(FullSequence().size()));
  EXPECT_EQ(output_->Log(), FullSequence());
}

TEST_F(Beeper, ASecondRequestCutsTheFirstSequenceShort) {
  output_->BlockWaits = 1;  // the first wait lasts until a request comes
  TBeeper beeper;
  EXPECT_EQ(beeper.Beep(""), 1);
  // Beep returns a running request number. This request ends the blocked wait, so the first
  // sequence leaves only tone, wait and silence before a full one follows: 3 + 25 = 28 entries.
  EXPECT_EQ(beeper.Beep(""), 2);
  std::vector<std::string> expected = {"tone 2016", "wait 100", "silence"};
  const auto full = FullSequence();
  expected.insert(expected.end(), full.begin(), full.end());
  ASSERT_TRUE(LoggedAtLeast(expected.size()));
  EXPECT_EQ(output_->Log(), expected);
  EXPECT_EQ(beeper.Beep(""), 3);
}

TEST_F(Beeper, WaveFilesPlayOnTheBeeperThreadAndStopWithIt) {
  // 60 seconds at 8000 one-byte samples make the 480000 in the log; 0x80 is the midpoint of
  // unsigned 8-bit sound, so the tune is silent.
  const std::string wav = WaveFile("long.wav", TestWave(8000, 1, 8, std::string(8000 * 60, '\x80')));
  output_->BlockWaves = true;  // a minute-long tune
  auto beeper = std::make_unique<TBeeper>();
  beeper->Beep(wav);
  ASSERT_TRUE(LoggedAtLeast(1));
  EXPECT_EQ(output_->Log()[0], "wave 8000 1 8 480000");
  // The id has to be taken while the beeper exists. Checking that the thread can receive messages
  // now gives meaning to the opposite check after the reset.
  const uint32_t thread = beeper->ThreadId();
  ASSERT_TRUE(IsMsgTarget(thread));
  const auto start = std::chrono::steady_clock::now();
  beeper.reset();
  // Far below the tune's minute, so destroying the beeper must interrupt the wave, not wait for
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_FALSE(IsMsgTarget(thread));
  EXPECT_EQ(output_->Log(), (std::vector<std::string>{"wave 8000 1 8 480000", "stop all", "wave stopped"}));
}

TEST_F(Beeper, BadWaveFilesAreSkipped) {
  TBeeper beeper;
  beeper.Beep(WaveFile("float.wav", TestWave(8000, 1, 16, "ab", 3)));
  beeper.Beep(JoinPath(folder_, "missing.wav"));
  // The playable file is requested last, and comparing the whole log then shows that the other two
  // left no entry. The final 4 counts bytes, not frames.
  beeper.Beep(WaveFile("ok.wav", TestWave(8000, 2, 16, "abcd")));
  ASSERT_TRUE(LoggedAtLeast(1));
  EXPECT_EQ(output_->Log(), std::vector<std::string>{"wave 8000 2 16 4"});
}

TEST_F(Beeper, PlayAppEventPlaysTheSchemeSoundInTheBackground) {
  AssignEvent(kTaskReminderSound, WaveFile("task.wav", TestWave(11025, 1, 16, "abcd")));
  AssignEvent(kTimeReminderSound, WaveFile("time.mid", "MThd"));
  AssignEvent(kChatAlertSound, JoinPath(folder_, "gone.wav"));
  AssignEvent(kChatVisitorSound, WaveFile("visitor.wav", "RIFF but not a wave"));
  EXPECT_TRUE(TBeeper::PlayAppEvent(kSoundApplication, kTaskReminderSound));
  EXPECT_EQ(output_->Log(), std::vector<std::string>{"async 11025 1 16 4"});
  // In order: a file that is not a wave, a missing file, a broken wave, and an event with no sound
  // assigned.
  for (const char* event : {kTimeReminderSound, kChatAlertSound, kChatVisitorSound, "CorvallumenUnknown"})
    EXPECT_FALSE(TBeeper::PlayAppEvent(kSoundApplication, event)) << event;
  // Nothing is played while a sound plays, and the event still counts as played.
  output_->Playing = true;
  EXPECT_TRUE(TBeeper::PlayAppEvent(kSoundApplication, kTaskReminderSound));
  EXPECT_EQ(output_->Log().size(), 1u);
}

TEST_F(Beeper, SoundBeepAndSoundStop) {
  SoundBeep(440, 30);
  SoundBeep(880, 0);  // lasts until stopped
  SoundStop();
  // A length of 0 adds no wait, so the second tone is ended only by SoundStop.
  EXPECT_EQ(output_->Log(), (std::vector<std::string>{"tone 440", "wait 30", "silence", "tone 880", "silence"}));
}
