/*
 * Checks the trace log's text line by line: header, thread column, indentation, formatting errors
 * and the change to a new file. The fixture installs its own clock, so the times in the file are
 * fixed and can be compared exactly. Opening the log writes four lines, so a test's own lines
 * start at index 4. Some tests read the file while the log is open, which works only if lines
 * reach the file as they are written.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/ThreadBlock.h"
#include "core/debug.h"
#include "platform/Paths.h"
#include "TestFiles.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // Only text ended by CR LF counts as a line: "a\r\nb" gives just "a".
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    out.push_back(text.substr(start, p - start));
  return out;
}

// The message part of a line: after "hh:mm:ss.mmm " and the 8-character thread column.
std::string Message(const std::string& line) { return line.size() > 22 ? line.substr(22) : ""; }

class TraceLog : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = JoinPath(DataDir(), "tracetestdebug.txt");
    // The clock reads day_ and hour_ at each call, so a test moves time by changing them. Months
    // in std::tm count from 0, so 2 is March.
    SetTraceClock([this](std::tm& t, int& ms) {
      t = {};
      t.tm_year = 2004 - 1900;
      t.tm_mon = 2;
      t.tm_mday = day_;
      t.tm_hour = hour_;
      t.tm_min = 3;
      t.tm_sec = 7;
      ms = 45;
    });
    OpenTraceLogAt(path_);
  }
  void TearDown() override {
    // Closing writes a last line, so it comes before the clock is removed. The clock must then go,
    // since it points into this fixture.
    CloseTraceLog();
    SetTraceClock(nullptr);
    // One test ends with an indent of 2, which would shift the lines of the next.
    ThreadBlock().TraceIndent = 0;
  }
  std::vector<std::string> Log() { return Lines(ReadFile(path_)); }

  std::string path_;
  int day_ = 5;
  int hour_ = 14;
};

}  // namespace

TEST_F(TraceLog, FirstLineHasDateHeaderAndSeparator) {
  auto lines = Log();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Date 05Mar2004");
  EXPECT_EQ(lines[1], "Time         Thread   Comment");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3].substr(0, 22), "14:03:07.045 Main     ");
  EXPECT_EQ(Message(lines[3]).rfind("Program ", 0), 0u);
}

TEST_F(TraceLog, IndentationAndFormattingErrors) {
  // DEA writes its line and then indents by 2, while DLA steps back before writing, so "Bar=ok"
  // stands level with the call.
  DEA("TFoo.Bar(id=%d)", 7);
  DS("inside");
  DLA("Bar=%s", "ok");
  DL("");  // at indentation 0 it stays 0
  EXPECT_EQ(ThreadBlock().TraceIndent, 0);
  DEA("Broken(%d %s)", 1);  // missing argument: the line is still written and still indents
  EXPECT_EQ(ThreadBlock().TraceIndent, 2);
  DSA("%d", std::string("not a number"));
  auto lines = Log();
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(Message(lines[4]), "TFoo.Bar(id=7)");
  EXPECT_EQ(Message(lines[5]), "  inside");
  EXPECT_EQ(Message(lines[6]), "Bar=ok");
  EXPECT_EQ(Message(lines[7]), "");
  EXPECT_EQ(Message(lines[8]).rfind("DEA formatting error s=\"Broken(%d %s)\" exception=", 0), 0u);
  EXPECT_EQ(Message(lines[9]).rfind("  DSA formatting error ", 0), 0u);
}

TEST_F(TraceLog, ThreadsSeparatorsNamesAndMidnight) {
  // Joining each thread before starting the next fixes the order of the lines.
  std::thread([] { DS("unnamed worker"); }).join();
  std::thread([] {
    SetTraceName("Beeper-long");
    DS("named worker");
  }).join();
  day_ = 6;
  hour_ = 0;
  DS("after midnight");
  auto lines = Log();
  // Four opening lines, then a blank and a line for each of the two threads, then three header
  // lines for the new day and the last message. An unnamed thread shows a hexadecimal id, and a
  // long name is cut to seven characters.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[4], "");
  EXPECT_TRUE(lines[5].substr(13, 8).find_first_not_of("0123456789abcdef") == std::string::npos)
      << lines[5];
  EXPECT_EQ(lines[6], "");
  EXPECT_EQ(lines[7].substr(13, 9), "Beeper-  ");
  EXPECT_EQ(lines[8], "Date 06Mar2004");
  EXPECT_EQ(lines[9], "Time         Thread   Comment");
  EXPECT_EQ(lines[10], "");
  EXPECT_EQ(Message(lines[11]), "after midnight");
}

TEST_F(TraceLog, ClosedLogWritesNothingAndRotationKeepsOneRun) {
  DS("first run");
  CloseTraceLog();
  std::thread([] { DS("too late"); }).join();
  std::string closed = ReadFile(path_);
  EXPECT_EQ(closed.find("too late"), std::string::npos);
  EXPECT_NE(closed.find("Program closed exitCode=0 errorAddr=$"), std::string::npos);

  OpenTraceLogAt(path_);
  // Opening the log again moves the previous run to the same name with a 2 before the extension.
  std::string older = JoinPath(DataDir(), "tracetestdebug2.txt");
  EXPECT_NE(ReadFile(older).find("first run"), std::string::npos);
  EXPECT_EQ(ReadFile(path_).find("first run"), std::string::npos);
}

TEST(TraceLogName, FollowsTheProgramFile) {
  // The name comes from the running program, so renaming the test binary breaks this check.
  EXPECT_EQ(ExtractFileName(TraceLogPath()), "core_testsdebug.txt");
  EXPECT_EQ(ExtractFileDir(TraceLogPath()), DataDir());
  EXPECT_EQ(SizeText("abc"), "3 bytes");
}
