/*
 * Turns the text of a server message into a short summary and, when the text holds records, one
 * printable line for each. DescribeMessageText tries the readers of Readers() in turn, then the
 * error record, and last takes the text as plain or binary. Each reader is a ReadRecords instance,
 * which loads one record or a list and lets the overloads of Line choose the fields by record
 * type. Strings pass through QuotedText, so a line break inside a value can't split an output
 * line.
 */
#include "tools/cvclient/MessageLines.h"

#include <fmt/format.h>

#include <functional>

#include "core/ErrorRec.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "core/records/ToDoItemList.h"
#include "core/records/ToDoListItem.h"
#include "tools/cvclient/ScriptFields.h"

namespace {

// One "Name=value" after another.
class TFieldLine {
 public:
  explicit TFieldLine(const char* kind) : fLine(std::string("RECORD ") + kind) {}
  TFieldLine& Num(const char* name, int64_t value) {
    fLine += fmt::format(" {}={}", name, value);
    return *this;
  }
  TFieldLine& Hex(const char* name, uint32_t value) {
    fLine += fmt::format(" {}=0x{:x}", name, value);
    return *this;
  }
  TFieldLine& Str(const char* name, const std::string& value) {
    fLine += fmt::format(" {}={}", name, QuotedText(value));
    return *this;
  }
  // Moves the text out, so the builder is spent afterwards; the Line functions call it last, on a
  // temporary.
  std::string Take() { return std::move(fLine); }

 private:
  std::string fLine;
};

std::string Line(const TEnumUser& u) {
  return TFieldLine("user").Num("Id", u.Id).Str("UserName", u.UserName).Str("FullName", u.FullName)
      .Str("Email", u.Email).Str("Description", u.Description).Hex("Flags", u.Flags).Take();
}
std::string Line(const TEnumProject& p) {
  return TFieldLine("project").Num("Id", p.Id).Str("Name", p.Name).Num("ParentId", p.ParentId)
      .Num("OwnerId", p.OwnerId).Str("Description", p.Description).Str("Keywords", p.Keywords).Take();
}
std::string Line(const TEnumFolder& f) {
  return TFieldLine("folder").Num("Id", f.Id).Str("Name", f.Name).Num("Kind", f.Kind).Num("ParentId", f.ParentId)
      .Num("OwnerId", f.OwnerId).Hex("Flags", f.Flags).Take();
}
std::string Line(const TEnumBookmark& b) {
  // The bookmark's Description is printed under the name Title, and its comments are joined into
  // one Comment field.
  return TFieldLine("bookmark").Num("Id", b.Id).Str("Url", b.Url).Str("Title", b.Description)
      .Str("Comment", b.GetCommentsText()).Num("CategoryId", b.CategoryId).Str("Keywords", b.Keywords)
      .Num("CreatorId", b.CreatorId).Hex("Status", b.Status).Take();
}
std::string Line(const TProjectCategoryRec& c) {
  return TFieldLine("category").Num("Id", c.Id).Str("Name", c.Name).Num("Bookmarks", c.BookmarkCount)
      .Num("Resources", c.ResourceCount).Num("Snippets", c.SnippetCount).Take();
}
std::string Line(const TEnumResource& r) {
  return TFieldLine("resource").Num("Id", r.Id).Str("Description", r.Description).Str("FileName", r.FileName)
      .Num("Size", r.Size).Num("Revision", r.Revision).Num("CategoryId", r.CategoryId).Num("LockedBy", r.LockedBy)
      .Hex("Flags", r.Flags).Take();
}
std::string Line(const TToDoListItem& t) {
  return TFieldLine("task").Num("Id", t.Id).Num("ProjectId", t.ProjectId).Str("Description", t.Description)
      .Num("Assignor", t.Assignor).Num("Assignee", t.Assignee).Str("Category", t.Category)
      .Num("Priority", t.Priority).Num("Status", t.Status).Str("LinkedUrl", t.LinkedUrl).Take();
}

// Reads the text as one record of type R, or as a list of them through the
// collection L, into the lines of the records; false when it is neither.
template <class R, class L>
bool ReadRecords(const std::string& text, std::vector<std::string>& lines) {
  R one;
  // The single record is tried first; when that fails, the list starts again from the beginning of
  // the text through a stream of its own.
  if (LoadBlockFromStr(text, R::Tag, [&one](TStream& s, uint16_t v) { one.ReadFromStream(s, v); })) {
    lines.push_back(Line(one));
    return true;
  }
  L list;
  TMemoryStream stream(text);
  // Lines are added only after the whole list has loaded, so a refused text adds none. An empty
  // list still counts as read and gives no lines.
  if (!list.LoadFromStream(stream)) return false;
  for (const auto& rec : list.Items()) lines.push_back(Line(*rec));
  return true;
}

using TReader = std::function<bool(const std::string&, std::vector<std::string>&)>;

const std::vector<TReader>& Readers() {
  // The order matters: the first reader that accepts the text decides its kind. The table is built
  // once, on the first call.
  static const std::vector<TReader> readers = {
      ReadRecords<TEnumUser, TEnumUsers>,           ReadRecords<TEnumProject, TEnumProjects>,
      ReadRecords<TEnumFolder, TEnumFolders>,       ReadRecords<TEnumBookmark, TEnumBookmarks>,
      ReadRecords<TProjectCategoryRec, TProjectCategories>, ReadRecords<TEnumResource, TEnumResources>,
      ReadRecords<TToDoListItem, TToDoItemList>,
  };
  return readers;
}

// Text a person can read as it is (UTF-8 bytes pass; control bytes do not,
// apart from line ends and tabs).
bool Readable(const std::string& text) {
  // The bytes are taken as unsigned because a signed char would make UTF-8 bytes from 0x80 up
  // negative, and they would fail the test as control bytes.
  for (unsigned char ch : text)
    if (ch < 0x20 && ch != '\r' && ch != '\n' && ch != '\t') return false;
  return true;
}

// An error record takes the whole text and carries readable words; records
// and plain texts practically never read that way, since the third u16
// would have to be exactly the length of what follows.
bool ReadErrorRecord(const std::string& text, TDoErrorRec& error) {
  // The fixed part is 6 bytes: code, flags and the length of the text, 2 each. With at least one
  // byte of text the minimum is 7; the text "no" needs exactly 6 + 2 = 8.
  if (text.size() < 7 || !StrToErrorRec(text, error)) return false;
  return error.Code != 0 && text.size() == 6 + error.Text.size() && !error.Text.empty() && Readable(error.Text);
}

// Line ends, and the blanks around them, become one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') {
      line += text[i];
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    while (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n' || text[i + 1] == ' ')) ++i;
    // A blank is added only between two pieces of text, so breaks at the start or end leave
    // nothing. "Failed. \r\n Retry" becomes "Failed. Retry".
    if (!line.empty() && i + 1 < text.size()) line += ' ';
  }
  return line;
}

}  // namespace

std::string QuotedText(const std::string& text) {
  std::string out = "\"";
  for (unsigned char ch : text) {
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Two digits are written even for small values, so byte 0x01 gives \x01, the form
        // SplitScriptLine reads back. Bytes from 0x80 up go out unchanged, which keeps UTF-8
        // whole.
        if (ch < 0x20 || ch == 0x7F) out += fmt::format("\\x{:02x}", ch);
        else out += static_cast<char>(ch);
    }
  }
  return out + "\"";
}

TMessageLines DescribeMessageText(const std::string& text, bool hex) {
  TMessageLines out;
  if (text.empty()) {
    out.Summary = "-";
    return out;
  }
  // In hex mode the summary is settled here; the branches below still fill Lines but leave Summary
  // alone.
  if (hex) out.Summary = BytesToHex(text);
  if (text.size() >= 10) {
    for (const TReader& read : Readers()) {
      out.Lines.clear();
      if (!read(text, out.Lines)) continue;
      // One line gives "1 record"; any other count, zero included, takes the plural.
      if (!hex) out.Summary = std::to_string(out.Lines.size()) + (out.Lines.size() == 1 ? " record" : " records");
      return out;
    }
  }
  TDoErrorRec error;
  if (ReadErrorRecord(text, error)) {
    out.Lines.push_back(fmt::format("ERROR {}: {}", error.Code, OneLine(error.Text)));
    if (!hex) out.Summary = "error";
    return out;
  }
  if (!hex) out.Summary = Readable(text) ? QuotedText(text) : fmt::format("({} bytes)", text.size());
  return out;
}
