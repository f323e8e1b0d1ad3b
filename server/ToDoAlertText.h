// The texts of a to-do alert mail: sender, recipient, subject, body and the
// list of who has yet to complete the task.
//
// A body is a list of lines without line breaks: a text that holds breaks
// (the pending text, whose member lines each end with CR LF, or a
// description of several lines) becomes several lines, so a group task's
// body ends with an empty line.
// Dates are UTC, written "ddMMMyyyy hh:nn:ss" with English month names
// ("31Jan2023 14:05:09"). A missing user is passed as nullptr.
#pragma once

#include <string>
#include <vector>

class TEnumUser;
class TEnumProject;
class TToDoListItem;

// The facts one alert is written from.
struct TToDoAlertFacts {
  const TToDoListItem* Task = nullptr;      // after the overdue mark and the repeat step
  const TEnumProject* Project = nullptr;
  bool Community = false;                   // the project is the server's community project
  const TEnumUser* Assignor = nullptr;
  std::string ServerName;
  std::string Pending;                      // PendingMemberLine... or PendingAssigneeText
};

std::string ToDoDateText(double dateTime);

// "address|Full Name", as the mail queue takes a sender or recipient.
std::string MailPartyText(const TEnumUser& user);
// The assignor, or a stand-in address at the server's name when the
// assignor is unknown or has no address.
std::string AlertSenderText(const TEnumUser* assignor, const std::string& serverName);

// One member of a group task who has not completed it: "Full (user)\r\n".
std::string PendingMemberLine(const TEnumUser& member);
// The assignee of a single task: "Full (user), description, address", or
// "<Unknown user>".
std::string PendingAssigneeText(const TEnumUser* assignee);

std::string AlertSubject(const TToDoAlertFacts& facts);
std::vector<std::string> AlertBody(const TToDoAlertFacts& facts);
