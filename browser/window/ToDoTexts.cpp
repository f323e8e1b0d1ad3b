/*
 * Stateless helpers that turn to-do data into display strings and scan a packed block of task
 * pairs. TaskReminderText passes each title through ShortTitle and joins its lines with the "\n\r"
 * pairs that ShownLineBreaks folds. AssignedToUser works on raw bytes and takes the group
 * memberships from its caller.
 */
#include "browser/window/ToDoTexts.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <cstring>

#include "core/TextUtils.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/ToDoListItem.h"
#include "rpc/CollectionDisplay.h"

namespace {
constexpr size_t kTitleLetters = 50;

// Cut by letters, so a title never ends inside a UTF-8 sequence.
std::string ShortTitle(const std::string& title) {
  std::string cut = Utf8Left(title, kTitleLetters);
  // The byte sizes differ only when letters were cut off, so a title of 50 letters stays as it is,
  // while one of 51 becomes 50 letters and "...".
  return cut.size() < title.size() ? cut + "..." : cut;
}
}  // namespace

std::string ToDoCaption(int dueTasks) { return dueTasks < 100 ? fmt::format("To-Do: {}", dueTasks) : ">99"; }

std::string TaskReminderText(double nowUtc, const std::vector<const TToDoListItem*>& tasks, const TEnumUsers* users) {
  std::string text = fmt::sprintf("The following To-Do task expired %s,\n\r\n\r", FormatLocalDateTime("ddmmmyyyy hh:nn:ss", nowUtc));
  for (size_t i = 0; i < tasks.size(); ++i) {
    if (i > 0) text += ",\n\r";
    std::string creator = users ? users->FullNameOf(tasks[i]->Assignor) : "??";
    text += fmt::sprintf("\"%s\" from %s", ShortTitle(tasks[i]->Description), creator);
  }
  return text + "\n\r\n\rWould you like to view the overdue item?";
}

std::string AlarmReminderText(const std::string& fullName, const std::string& message) {
  return fmt::sprintf("Task Reminder for %s\r\n\r\n%s", fullName, message);
}

std::string ShownLineBreaks(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // "\n\r\n\r" gives two breaks: the second half of a pair is skipped below, so it cannot start
    // another pair. A lone "\n" or "\r" is copied unchanged.
    bool pair = i + 1 < text.size() && ((c == '\n' && text[i + 1] == '\r') || (c == '\r' && text[i + 1] == '\n'));
    if (pair) {
      shown += '\n';
      ++i;
    } else {
      shown += c;
    }
  }
  return shown;
}

int AssignedToUser(std::string_view pairs, int32_t userId, const TPermUserGroups* groups) {
  constexpr size_t kPair = 2 * sizeof(int32_t);
  if (userId <= 0 || pairs.size() % kPair != 0) return 0;
  int count = 0;
  for (size_t at = 0; at < pairs.size(); at += kPair) {
    int32_t principal;
    // The principal sits at byte 4 of each 8-byte pair; memcpy reads it without needing the text
    // to be aligned.
    std::memcpy(&principal, pairs.data() + at + sizeof(int32_t), sizeof principal);
    if (principal == userId || (groups && groups->IsMember(userId, principal))) ++count;
  }
  return count;
}
