// What cvclient prints for the text of a server message.
//
// A message's text is often a record: an error record (u16 code, u16 flags,
// string text), or a versioned record, or a list of them, of the kinds a
// user meets first (users, projects, folders, bookmarks, categories,
// resources, tasks). Those are read through the program's own record
// readers (core/records/) and printed as fields, one line each:
//   ERROR <code>: <text>
//   RECORD <kind> <Field>=<value> ...      strings in double quotes, with
//                                          \" \\ \n \r \t \xHH escapes
// The MSG line itself says what follows, or shows the text when it is
// plain: "-" (empty), "error", "<n> record(s)", "<text in double quotes>",
// "(<n> bytes)"; or, in hex mode, the text in hex as it came.
#pragma once

#include <string>
#include <vector>

struct TMessageLines {
  std::string Summary;             // the MSG line's last part
  std::vector<std::string> Lines;  // ERROR and RECORD lines that follow it
};

TMessageLines DescribeMessageText(const std::string& text, bool hex);

// A string as the output shows it: in double quotes, escaped.
std::string QuotedText(const std::string& text);
