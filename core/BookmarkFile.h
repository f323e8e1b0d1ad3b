// A browser bookmark file in the classic HTML bookmark layout (and files of
// the same shape) read into a flat list of entries: one entry per line that
// holds a list item, with its address, title, three dates and a few numbers.
// Line by line with plain substring tests, no HTML parsing, no folders.
//
// Dates are day numbers since 30 December 1899 in local time. With the
// classic layout's DOCTYPE a date attribute is a count of seconds since 1970
// (UTC); otherwise "YYYY-MM-DD hh:mm:ss" or a plain day number.
//
// An instance belongs to one thread; Cancel may be set from another one and
// stops the load before the next line.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStream;

struct TBookmark {
  int32_t BookmarkId = -1;  // BOOKMARK_ID; -1 when absent or not a number
  double AddDate = 0;       // ADD_DATE
  double LastVisit = 0;     // LAST_VISIT
  double LastModified = 0;  // LAST_MODIFIED
  int32_t ContentLength = 0;  // CONTENT_LENGTH; 0 when absent or not a number
  uint8_t Status = 0;         // STATUS 1..4, else 0
  std::string Url;            // HREF
  std::string Title;          // the link text
};

class TBookmarks {
 public:
  TBookmarks() = default;
  TBookmarks(const TBookmarks&) = delete;
  TBookmarks& operator=(const TBookmarks&) = delete;

  std::string FileName;         // set before Load
  double LastCheck = 0;         // META "Last Check"
  int32_t LastCheckIndex = -1;  // META "Last Check Index" (0 when not a number)
  std::atomic<bool> Cancel{false};
  // When set, each entry is handed to it as it is read and not kept, so a
  // file of any size is read in bounded memory.
  std::function<void(const TBookmark&)> OnItem;

  // Clears the list and reads FileName. The entries read before a failure
  // stay. False (with the reason in LastErr) when the file could not be
  // opened; a missing file gives an empty list.
  bool Load();
  // The same from bytes in memory or from a stream's position on.
  void LoadFromText(std::string_view text);
  void LoadFromStream(TStream& source);

  int Count() const { return static_cast<int>(fItems.size()); }
  // The entry at 0 <= index < Count; null otherwise, with LastErr set to
  // "TBookmarks.GetItems: index is out of range".
  const TBookmark* GetItems(int index) const;
  void Clear();

 private:
  void ReadLines(class TLineScanner& lines);
  void ReadLine(const std::string& line, bool& classic);

  std::vector<std::unique_ptr<TBookmark>> fItems;
};

// The text of GetItems' range error.
inline constexpr const char* kBookmarksRangeError = "TBookmarks.GetItems: index is out of range";

// A date attribute's value as a local day number: seconds since 1970 (UTC)
// in the classic layout, else "YYYY-MM-DD hh:mm:ss" or a plain day number;
// 0 when it cannot be read.
double BookmarkFileDate(std::string_view value, bool classic);
