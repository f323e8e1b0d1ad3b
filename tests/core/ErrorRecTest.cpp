/*
 * Pins down the error record: its byte form, the last error kept per thread, the choice of handler
 * and the text built from a list. Installed handlers outlive a test, so the test that sets them
 * also clears them.
 */
#include "core/ErrorRec.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ErrorRec, SerialisedFormGolden) {
  TDoErrorRec rec;
  MakeErrorRec(rec, 6505, 0, "Error reading data");
  std::string bytes = ErrorRecToStr(rec);
  ASSERT_EQ(bytes.size(), 24u);
  // 0x69 0x19 is 6505 with the low byte first, and 0x12 is 18, the text length; 6 header bytes and
  // 18 text bytes make 24. The explicit 6 keeps the expected string from ending at its first zero
  // byte.
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x69\x19\x00\x00\x12\x00", 6));
  EXPECT_EQ(bytes.substr(6), "Error reading data");

  TDoErrorRec back;
  ASSERT_TRUE(StrToErrorRec(bytes, back));
  EXPECT_EQ(back.Code, 6505);
  EXPECT_EQ(back.Flags, 0);
  EXPECT_EQ(back.Text, "Error reading data");
  // Ten bytes hold the header and only 4 of the 18 promised text bytes, so parsing must fail.
  EXPECT_FALSE(StrToErrorRec(bytes.substr(0, 10), back));
}

TEST(ErrorRec, ClearKeepsFlags) {
  SetLastErr(5, 7, "x");
  ClearLastErr();
  EXPECT_EQ(LastErr().Code, 0);
  EXPECT_EQ(LastErr().Text, "");
  EXPECT_EQ(LastErr().Flags, 7);
}

TEST(ErrorRec, LastErrorIsPerThread) {
  SetLastErr(11, 0, "main");
  std::thread([] {
    EXPECT_EQ(LastErr().Code, 0);
    SetLastErr(12, 0, "worker");
  }).join();
  EXPECT_EQ(LastErr().Code, 11);
}

TEST(ErrorRec, ReportingPrefersThreadHandler) {
  std::vector<int> global, local;
  SetGlobalErrorHandler([&](const TDoErrorRec& r) { global.push_back(r.Code); });
  DoError(1, 0, "to global");
  DoError(2, erfLogOnly, "log only");
  SetThreadErrorHandler([&](const TDoErrorRec& r) { local.push_back(r.Code); });
  DoError(3, 0, "to thread");
  TDoErrorRec rec;
  MakeErrorRec(rec, 4, erfLogOnly, "reported records always reach a handler");
  // erfLogOnly kept code 2 from the global handler in DoError, but ReportError passes the record
  // on, so local ends as 3, 4.
  ReportError(rec);
  SetThreadErrorHandler(nullptr);
  SetGlobalErrorHandler(nullptr);
  DoError(5, 0, "nobody listens");
  EXPECT_EQ(global, std::vector<int>{1});
  EXPECT_EQ(local, (std::vector<int>{3, 4}));
}

TEST(ErrorRec, FormatErrorList) {
  TDoErrorRec a, b;
  MakeErrorRec(a, 10, 0, "one");
  MakeErrorRec(b, 20, 0, "three");
  std::string text;
  FormatErrorList({}, text);
  EXPECT_EQ(text, "");
  FormatErrorList({{ErrorRecToStr(a), 1}, {ErrorRecToStr(b), 3}}, text);
  EXPECT_EQ(text, "Error 10: one\r\nError 20 (3 instances): three\r\n");
}

TEST(ErrorRec, SysErrorTextIsTidy) {
  std::string text;
  SysErrorText(2, text);
  EXPECT_EQ(text, "No such file or directory");
  SysErrorText(999999, text);
  EXPECT_EQ(text, "");
}
