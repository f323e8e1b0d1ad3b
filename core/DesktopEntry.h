// The key files of the desktop: application entries ("*.desktop") and the
// default-application lists ("mimeapps.list"). Both are groups ("[Name]")
// of "key=value" lines, with "#" comments and blank lines between.
//
// A file is read as lines and written back as the same lines: a change
// replaces or adds only the line it is about, so comments, other groups and
// the other programs' entries stay byte for byte as they were. Only the
// value of a changed key is written in our own form ("key=value", no spaces).
//
// A file is damaged when it is not UTF-8, holds a NUL or a control byte
// other than a tab, has a line that is neither blank, a comment, a group
// header nor "key=value", a key line before the first group, or the same
// group twice. A damaged file is refused whole: nothing of it is used and
// nothing is written over it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class TDesktopFile {
 public:
  // False (and `error` says which line and why) when the text is damaged;
  // the object is then empty.
  bool Parse(std::string_view text, std::string& error);
  // The lines again, each ended by "\n".
  std::string Text() const;

  bool HasGroup(const std::string& group) const;
  std::vector<std::string> Groups() const;
  // The raw value (escapes kept) of the first line with this key in the
  // group; keys are compared exactly, as the format says.
  bool RawValue(const std::string& group, const std::string& key, std::string& value) const;
  // Replaces the key's line in the group, or adds it at the group's end
  // (the group at the file's end when it is missing). The value is raw.
  void SetRawValue(const std::string& group, const std::string& key, const std::string& value);
  // Removes every line of the key in the group; true when there was one.
  bool RemoveKey(const std::string& group, const std::string& key);

 private:
  struct TLine {
    std::string Text;   // as read, without the line end
    std::string Group;  // the group it lies in; empty before the first
    std::string Key;    // empty for headers, comments and blank lines
    std::string Value;
    bool Header = false;  // the line "[Group]" itself
  };
  int FindKey(const std::string& group, const std::string& key) const;
  std::vector<TLine> fLines;
};

// The value's escapes resolved: "\s" space, "\n" line feed, "\t" tab, "\r"
// carriage return, "\\" backslash; any other escape is kept as it stands.
std::string UnescapeDesktopValue(std::string_view raw);
// A list value ("a;b;c;") split at ";" that is not escaped as "\;", each
// item unescaped; empty items are dropped.
std::vector<std::string> SplitDesktopList(std::string_view raw);
// The value written so that UnescapeDesktopValue gives it back.
std::string EscapeDesktopValue(std::string_view value);

// An "Exec" value (already unescaped) as the program and its arguments:
// arguments are split at spaces, double quotes group, and inside quotes a
// backslash takes the next character literally. Field codes ("%u", "%F",
// ...) standing alone are dropped, "%%" becomes "%". False when a quote is
// left open or there is no program.
bool SplitDesktopExec(std::string_view exec, std::vector<std::string>& argv);
// One argument for an "Exec" value (before escaping the value): quoted
// only when it holds a character the format reserves.
std::string QuoteDesktopExecArgument(std::string_view argument);
