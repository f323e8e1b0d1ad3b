// The live alarm settings on a manual timer clock and a local clock tied to
// it: when the reminders fire, what they play, what the prompt is told and
// what is handed back for storage.
#include "collab/AlarmSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Paths.h"
#include "platform/Registry.h"
#include "ui/FakeSoundOutput.h"
#include "ui/sound/SoundOutput.h"
#include "ui/sound/obeeper.h"

namespace {

constexpr double kMinute = 1.0 / (24 * 60);
constexpr int64_t kMinuteMs = 60000;
// 14 December 2026, local time.
constexpr double kDay = 46370;

class AlarmSettings : public testing::Test {
 protected:
  AlarmSettings() {
    Settings.PlaySound = [this](const char* event) {
      Sounds.push_back(std::string(event) + "@" + std::to_string(Clock.NowMs() / 1000));
      return true;
    };
    Settings.RepeatInterval = 120000;
    Settings.OnChanged = [this](TAlarmSettings&, const TAlarmSettingsDB& stored) { Stored.push_back(stored); };
  }
  // Now is the start time plus what the timer clock has run.
  double Now() const { return Start + Clock.NowMs() / double(kMsPerDay); }
  int Count(const char* event) const {
    int n = 0;
    for (const std::string& sound : Sounds) n += sound.rfind(event, 0) == 0;
    return n;
  }

  double Start = kDay + 12 * 60 * kMinute;  // 12:00
  TManualTimerClock Clock;
  TAlarmSettings Settings{&Clock, [this] { return Now(); }};
  std::vector<std::string> Sounds;
  std::vector<TAlarmSettingsDB> Stored;
};

TEST_F(AlarmSettings, AcknowledgedReminderPlaysWhileThePromptShowsAndIsStoredInactive) {
  Settings.SetMessage("Call the printer");
  Settings.SetAlarmTime(kDay + 12 * 60 * kMinute + 30 * kMinute);  // 12:30
  EXPECT_TRUE(Settings.AlarmArmed());
  EXPECT_EQ(Settings.AlarmIntervalMs(), 30 * kMinuteMs);
  Settings.SetAlarmTime(kDay + 12 * 60 * kMinute + 30 * kMinute);  // the same again: ignored
  EXPECT_EQ(Settings.AlarmIntervalMs(), 30 * kMinuteMs);

  std::vector<std::string> prompts;
  Settings.OnReminder = [&](const std::string& text) {
    prompts.push_back(text);
    Clock.Advance(5 * kMinuteMs);  // the prompt shows five minutes
    return false;
  };
  Clock.Advance(30 * kMinuteMs);
  EXPECT_EQ(prompts, std::vector<std::string>{"Message: Call the printer"});
  // Once when it fires, then every two minutes while the prompt shows.
  EXPECT_EQ(Sounds, (std::vector<std::string>{std::string(kTaskReminderSound) + "@1800",
                                              std::string(kTaskReminderSound) + "@1920",
                                              std::string(kTaskReminderSound) + "@2040"}));
  EXPECT_FALSE(Settings.AlarmArmed());
  ASSERT_EQ(Stored.size(), 1u);
  EXPECT_EQ(Stored[0].AlarmTime, 0);
  EXPECT_EQ(Stored[0].Message, "Call the printer");
  EXPECT_FALSE(Settings.HasMessage);
  Clock.Advance(24 * 60 * kMinuteMs);
  EXPECT_EQ(prompts.size(), 1u) << "a reminder shown does not come back";
}

TEST_F(AlarmSettings, RemindAgainRearmsAfterTheSnoozeAlsoAcrossMidnight) {
  struct Case {
    const char* Name;
    int StartMinute, AlarmMinute;
    int64_t SecondAfterMs;  // from the first prompt to the second
  };
  const Case cases[] = {{"midday", 12 * 60, 12 * 60 + 30, 10 * kMinuteMs},
                        {"23:55: rings at 00:05 the next day", 23 * 60 + 50, 23 * 60 + 55, 10 * kMinuteMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TManualTimerClock clock;
    const double start = kDay + c.StartMinute * kMinute;
    TAlarmSettings settings(&clock, [&] { return start + clock.NowMs() / double(kMsPerDay); });
    settings.PlaySound = [](const char*) { return true; };
    std::vector<int64_t> shown;
    settings.OnReminder = [&](const std::string&) {
      shown.push_back(clock.NowMs());
      return shown.size() == 1;  // "Remind in 10" once, then acknowledged
    };
    settings.SetMessage("Stretch");
    settings.SetAlarmTime(kDay + c.AlarmMinute * kMinute);
    clock.Advance(2 * 24 * 60 * kMinuteMs);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1] - shown[0], c.SecondAfterMs);
  }
}

// An alarm that will not come is dropped at logon: its time is not kept, so
// nothing shows it as set, stores it back or fires it at once; the message
// stays.
TEST_F(AlarmSettings, LoadingDropsAlarmsOfEarlierDaysAndNeverFiresAPastOneAtOnce) {
  struct Case {
    const char* Name;
    double AlarmDate, AlarmTime;
    const char* Message;
    int64_t DueMs;  // 0: dropped
  };
  const Case cases[] = {
      {"set yesterday, later time of day", kDay - 1, 13 * 60 * kMinute, "Lunch", 0},
      {"set yesterday, earlier time of day", kDay - 1, 11 * 60 * kMinute, "Lunch", 0},
      {"today, already past", kDay, 11 * 60 * kMinute, "Lunch", 0},
      {"today, nothing to remind of", kDay, 13 * 60 * kMinute, "", 0},
      {"today, still ahead", kDay, 13 * 60 * kMinute, "Lunch", 60 * kMinuteMs},
      {"tomorrow, asked again before midnight", kDay + 1, 5 * kMinute, "Lunch", (12 * 60 + 5) * kMinuteMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TAlarmSettingsDB stored;
    stored.Message = c.Message;
    stored.AlarmTime = c.AlarmTime;
    stored.AlarmDate = c.AlarmDate;
    stored.Periodic = 1;
    stored.Period = 30 * kMinuteMs;
    Settings.Clear();
    Settings.LoadFrom(stored);
    EXPECT_EQ(Settings.AlarmArmed(), c.DueMs > 0);
    EXPECT_EQ(Settings.AlarmIntervalMs(), c.DueMs);
    EXPECT_DOUBLE_EQ(Settings.AlarmTime, c.DueMs > 0 ? c.AlarmTime : 0);
    EXPECT_DOUBLE_EQ(Settings.AlarmDate, c.DueMs > 0 ? c.AlarmDate : 0);
    EXPECT_EQ(Settings.Message, c.Message);
    EXPECT_TRUE(Settings.PeriodicRunning());
    EXPECT_EQ(Settings.PeriodicIntervalMs(), 30 * kMinuteMs);
  }
  int prompts = 0;
  Settings.OnReminder = [&](const std::string&) { return ++prompts, false; };
  Settings.Clear();
  TAlarmSettingsDB past;
  past.Message = "Lunch";
  past.AlarmTime = 11 * 60 * kMinute;
  past.AlarmDate = kDay;
  Settings.LoadFrom(past);
  Clock.Advance(kMinuteMs);
  EXPECT_EQ(prompts, 0);
}

TEST_F(AlarmSettings, TimeReminderSoundsEveryPeriodAlsoWhileThePromptShows) {
  Settings.Period = 60 * kMinuteMs;
  Settings.SetPeriodic(true);
  Settings.SetMessage("Bill the hours");
  Settings.SetAlarmTime(Start + 90 * kMinute);
  Settings.OnReminder = [&](const std::string&) {
    Clock.Advance(60 * kMinuteMs);  // left open for an hour
    return false;
  };
  Clock.Advance(3 * 60 * kMinuteMs);
  // 60 and 120 (the prompt opened at 90 and closed at 150), 180.
  EXPECT_EQ(Count(kTimeReminderSound), 3);
  EXPECT_EQ(Count(kTaskReminderSound), 1 + 30);  // once, then every two minutes for an hour
  Settings.SetPeriodic(false);
  Clock.Advance(3 * 60 * kMinuteMs);
  EXPECT_EQ(Count(kTimeReminderSound), 3);
}

TEST_F(AlarmSettings, NothingToRemindOfArmsNothingAndClearKeepsTheEvents) {
  Settings.SetAlarmTime(Start + 10 * kMinute);
  EXPECT_FALSE(Settings.AlarmArmed()) << "neither a message nor a wave file";
  Settings.SetWaveFile("/no/such/file.wav");
  EXPECT_EQ(Settings.WaveFile, "");
  EXPECT_FALSE(Settings.HasWave);
  Settings.SetMessage("x");
  Settings.SetAlarmTime(0);
  EXPECT_FALSE(Settings.AlarmArmed());
  Settings.SetAlarmTime(Start + 10 * kMinute);
  Settings.Clear();
  EXPECT_FALSE(Settings.AlarmArmed());
  EXPECT_EQ(Settings.Period, 0);
  EXPECT_TRUE(Settings.OnChanged);
  EXPECT_TRUE(Settings.PlaySound);
}

// Without a sound of the user's scheme the reminders play the beeper's
// tone sequence.
TEST(AlarmSettingsSound, NoWaveOfTheSchemePlaysTheToneSequence) {
  const std::string folder = JoinPath(DataDir(), "reg-alarm-sound");
  std::filesystem::remove_all(folder);  // no sound assigned
  RegistrySetFolder(folder);
  auto output = std::make_shared<TFakeSoundOutput>();
  SetSoundOutput(output);
  {
    TBeeper beeper;
    TManualTimerClock clock;
    TAlarmSettings settings(&clock, [] { return kDay; });
    settings.Beeper = &beeper;
    settings.Period = kMinuteMs;
    settings.SetPeriodic(true);
    clock.Advance(kMinuteMs);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output->Log().empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(output->Log().empty());
    EXPECT_EQ(output->Log().front(), "tone 2016");
  }
  SetSoundOutput(nullptr);
  RegistrySetFolder("");
}

}  // namespace
