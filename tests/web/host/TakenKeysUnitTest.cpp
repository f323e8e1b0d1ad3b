// The keys the program takes from pages.
#include <gtest/gtest.h>

#include <Qt>

#include "web/host/TakenKeys.h"

namespace {

// Runs a table of key and modifier pairs through IsTakenKey and compares each answer with the
// expected one. The refused rows matter as much as the taken ones: they pin the modifiers as an
// exact match for N, U and F11, while F1 is taken in all three combinations listed.
TEST(TakenKeys, MenuShortcutsAreTakenEditingKeysAreNot) {
  const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
  struct TCase {
    int Key, Modifiers;
    bool Taken;
  };
  // Qt can report Tab with Shift as Key_Backtab, so Ctrl+Shift+Tab stands here under both key
  // codes.
  const TCase cases[] = {
      {Qt::Key_N, ctrl, true},          {Qt::Key_O, ctrl, true},        {Qt::Key_P, ctrl, true},
      {Qt::Key_S, ctrl, true},          {Qt::Key_T, ctrl, true},        {Qt::Key_0, ctrl, true},
      {Qt::Key_9, ctrl, true},          {Qt::Key_Tab, ctrl, true},      {Qt::Key_Escape, ctrl, true},
      {Qt::Key_F4, ctrl, true},         {Qt::Key_F5, ctrl, true},       {Qt::Key_Tab, ctrl | shift, true},
      {Qt::Key_Backtab, ctrl | shift, true},                            {Qt::Key_F11, 0, true},
      {Qt::Key_F1, 0, true},            {Qt::Key_F1, shift, true},      {Qt::Key_F1, ctrl | alt, true},
      {Qt::Key_U, alt, true},
      {Qt::Key_C, ctrl, false},         {Qt::Key_V, ctrl, false},       {Qt::Key_A, ctrl, false},
      {Qt::Key_F, ctrl, false},         {Qt::Key_N, ctrl | alt, false}, {Qt::Key_N, ctrl | shift, false},
      {Qt::Key_N, 0, false},            {Qt::Key_F11, shift, false},    {Qt::Key_U, alt | shift, false},
      {Qt::Key_U, 0, false},            {Qt::Key_F5, 0, false},         {Qt::Key_Tab, 0, false},
      {Qt::Key_Tab, shift, false},
  };
  // A failure prints key and modifiers in hex, as Qt's headers write them.
  for (const TCase& c : cases)
    EXPECT_EQ(IsTakenKey(c.Key, c.Modifiers), c.Taken) << std::hex << c.Key << " " << c.Modifiers;
  // Keypad and Meta bits do not count.
  EXPECT_TRUE(IsTakenKey(Qt::Key_5, ctrl | Qt::KeypadModifier));
}

}  // namespace
