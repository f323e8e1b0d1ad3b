// The texts of a to-do alert mail.
#include "server/ToDoAlertText.h"

#include <fmt/printf.h>

#include "core/TimeUtils.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "core/records/ToDoListItem.h"

namespace {

// The mails read the same on every server, whatever its locale.
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Local part of the sender when the assignor's account is gone.
constexpr const char* kStandInSender = "todo-monitor";

std::string PersonText(const TEnumUser& user) {
  return fmt::sprintf("%s (%s), %s", user.FullName, user.UserName, user.Email);
}

}  // namespace

std::string ToDoDateText(double dateTime) {
  TDateFields f = DecodeDateTime(dateTime);
  const char* month = f.Month >= 1 && f.Month <= 12 ? kMonths[f.Month - 1] : "???";
  return fmt::sprintf("%02d%s%04d %02d:%02d:%02d", f.Day, month, f.Year, f.Hour, f.Minute, f.Second);
}

std::string MailPartyText(const TEnumUser& user) { return user.Email + "|" + user.FullName; }

std::string AlertSenderText(const TEnumUser* assignor, const std::string& serverName) {
  // An account without an address would give the mail an empty sender.
  if (assignor && !assignor->Email.empty()) return MailPartyText(*assignor);
  return std::string(kStandInSender) + "@" + serverName;
}

std::string PendingMemberLine(const TEnumUser& member) {
  return fmt::sprintf("%s (%s)\r\n", member.FullName, member.UserName);
}

std::string PendingAssigneeText(const TEnumUser* assignee) {
  if (!assignee) return "<Unknown user>";
  return fmt::sprintf("%s (%s), %s, %s", assignee->FullName, assignee->UserName, assignee->Description,
                      assignee->Email);
}

std::string AlertSubject(const TToDoAlertFacts& facts) {
  if (!facts.Community) return fmt::sprintf("Corvallumen Browser Alert: %s, from %s", facts.Project->Name, facts.ServerName);
  if (facts.Assignor)
    return fmt::sprintf("Corvallumen Browser Alert from %s at %s", facts.Assignor->FullName, facts.ServerName);
  return fmt::sprintf("Corvallumen Browser Alert from unknown user at %s", facts.ServerName);
}

std::vector<std::string> AlertBody(const TToDoAlertFacts& facts) {
  const TToDoListItem& task = *facts.Task;
  std::vector<std::string> body;
  // A description or name may hold line breaks of its own; every break
  // starts a new body line, so no line carries one into the mail.
  auto line = [&body](const std::string& text) {
    size_t from = 0;
    for (;;) {
      size_t end = text.find_first_of("\r\n", from);
      body.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
      if (end == std::string::npos) break;
      from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
  };
  line(fmt::sprintf("To-Do Task not completed by finish date (%s(UCT)):", ToDoDateText(task.Due)));
  line("");
  if (!facts.Community) line("Project: " + facts.Project->Name);
  line("Task Description: " + task.Description);
  line("Priority: " + task.GetPriorityText());
  line("Category: " + (task.Category.empty() ? std::string("-") : task.Category));
  line("Assigned by: " + (facts.Assignor ? PersonText(*facts.Assignor) : std::string("Unknown")));
  line(fmt::sprintf("Assigned on: %s(UCT)", ToDoDateText(task.Created)));
  line("Server: " + facts.ServerName);
  if (!task.LinkedUrl.empty()) line("Linked To: " + task.LinkedUrl);
  line("");
  line("Yet to be completed by:");
  line(facts.Pending);
  return body;
}
