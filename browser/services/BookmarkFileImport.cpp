/*
 * Reads bookmarks out of dropped files and sends them to the server in blocks that fit a request.
 * ImportBookmarkFiles gathers shortcuts and list files into one vector, reporting what it leaves
 * out through the ports. A single bookmark then goes to the edit dialog, while several go through
 * SendBookmarkBlocks, after a category has been chosen if none was given. BookmarkBlocks does the
 * splitting, measuring each record by writing it out.
 */
#include "browser/services/BookmarkFileImport.h"

#include <fmt/printf.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "browser/services/DropContent.h"
#include "browser/services/DroppedFileUploads.h"
#include "core/BookmarkFile.h"
#include "core/InternetShortcut.h"
#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/records/RecordIO.h"
#include "platform/Paths.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ORPCData.h"

namespace {

// Only plain files are read: a pipe or device named like a bookmark file
// would never end.
bool IsPlainFile(const std::string& file, int64_t* size = nullptr) {
  // The error_code overloads report failure without throwing, so a missing or unreadable path
  // simply counts as not plain.
  std::error_code error;
  const std::filesystem::path path(file);
  if (!std::filesystem::is_regular_file(path, error)) return false;
  if (size) {
    const auto bytes = std::filesystem::file_size(path, error);
    if (error) return false;
    *size = static_cast<int64_t>(bytes);
  }
  return true;
}

TEnumBookmark NewImportedBookmark(const std::string& url, const std::string& title, int32_t categoryId) {
  TEnumBookmark bookmark;
  bookmark.Url = url;
  // A bookmark without a title shows its address as the description.
  bookmark.Description = title.empty() ? url : title;
  bookmark.RatingUnknown = 1;
  bookmark.CategoryId = categoryId;
  return bookmark;
}

// The bytes one bookmark takes in a list.
size_t BookmarkBytes(const TEnumBookmark& bookmark) {
  TMemoryStream s;
  recio::PutRecord(s, kRecordVersion, rtBookmark, bookmark);
  return static_cast<size_t>(s.Size());
}

// Writes the entries from `from` up to but not including `to` as one list; equal bounds give an
// empty list.
std::string BlockOf(const std::vector<TEnumBookmark>& list, size_t from, size_t to) {
  TEnumBookmarks block;
  for (size_t i = from; i < to; ++i) block.AddNew()->Assign(list[i]);
  TMemoryStream s;
  block.SaveToStream(s);
  return s.TakeData();
}

}  // namespace

// Gives nothing when the file cannot be read or its address is blank after trimming. The category
// is left at 0 for the caller to set.
std::optional<TEnumBookmark> BookmarkFromShortcut(const std::string& file) {
  if (!IsPlainFile(file)) return std::nullopt;
  TInternetShortcut shortcut;
  if (!shortcut.LoadFromFile(file)) return std::nullopt;
  const std::string url = Trim(shortcut.GetUrl());
  if (url.empty()) return std::nullopt;
  return NewImportedBookmark(url, Trim(shortcut.Title), 0);
}

int AddBookmarksFromFile(const std::string& file, int limit, std::vector<TEnumBookmark>& list, int32_t categoryId) {
  if (!IsPlainFile(file)) return 0;
  TBookmarks bookmarks;
  bookmarks.FileName = file;
  int added = 0;
  // Entries are taken as they are read, so the file is never held whole.
  bookmarks.OnItem = [&](const TBookmark& entry) {
    // The limit counts the whole list, including entries from earlier files: with a limit of 100
    // and 98 already held, this file adds at most 2. A limit of -1 means none.
    if (limit != -1 && static_cast<int>(list.size()) >= limit) {
      bookmarks.Cancel = true;
      return;
    }
    const std::string url = Trim(entry.Url);
    if (url.empty()) return;
    list.push_back(NewImportedBookmark(url, Trim(entry.Title), categoryId));
    ++added;
  };
  bookmarks.Load();
  return added;
}

std::vector<std::string> BookmarkBlocks(const std::vector<TEnumBookmark>& list, const std::string& categoryName) {
  const size_t room = kRPCMaxPacket - kBookmarkBlockRoom - categoryName.size();
  // The size of an empty list is the fixed cost that each block carries besides its records.
  const size_t listBytes = BlockOf({}, 0, 0).size();
  std::vector<std::string> blocks;
  std::vector<TEnumBookmark> fitting;
  fitting.reserve(list.size());
  std::vector<size_t> sizes;
  sizes.reserve(list.size());
  for (const TEnumBookmark& bookmark : list) {
    const size_t bytes = BookmarkBytes(bookmark);
    // An oversized bookmark is left out silently, so the blocks may hold fewer entries than the
    // list. It also ensures that every entry kept fits a block by itself.
    if (listBytes + bytes > room) continue;  // no request could carry it
    fitting.push_back(bookmark);
    sizes.push_back(bytes);
  }
  size_t from = 0, used = listBytes;
  for (size_t i = 0; i < fitting.size(); ++i) {
    // Entries are packed in order until the next one would not fit. With room 100, list cost 10
    // and sizes 40, 40 and 30, used goes 10, 50, 90; 90 + 30 is over 100, so the first two form a
    // block and the third starts the next at 10 + 30 = 40.
    if (used + sizes[i] > room) {
      blocks.push_back(BlockOf(fitting, from, i));
      from = i;
      used = listBytes;
    }
    used += sizes[i];
  }
  // The loop closes a block only when a further entry overflows it, so the last one is written
  // here. With no fitting entries there is no block at all.
  if (from < fitting.size()) blocks.push_back(BlockOf(fitting, from, fitting.size()));
  return blocks;
}

size_t SendBookmarkBlocks(IBrowserClient& client, int32_t projectId, const std::vector<TEnumBookmark>& list,
                          const std::string& categoryName) {
  const std::vector<std::string> blocks = BookmarkBlocks(list, categoryName);
  for (const std::string& block : blocks) client.BookmarkAddBlock(projectId, block, categoryName, 1);
  // The count is of blocks sent, not of bookmarks.
  return blocks.size();
}

void ImportBookmarkFiles(const TBookmarkImportPorts& ports, int32_t categoryId, const std::vector<std::string>& files,
                         int32_t projectId) {
  std::vector<TEnumBookmark> list;
  // Each file may need a message of its own: a drop reads as many as the
  // Resources pane takes, and says so.
  const size_t taken = std::min(files.size(), static_cast<size_t>(kMaxDroppedUploads));
  bool full = false;
  for (size_t i = 0; i < taken; ++i) {
    const std::string& file = files[i];
    if (IsShortcutFile(file)) {
      // A shortcut that yields no bookmark is skipped without a message, unlike a list file.
      if (std::optional<TEnumBookmark> bookmark = BookmarkFromShortcut(file)) {
        bookmark->CategoryId = categoryId;
        list.push_back(std::move(*bookmark));
      }
    } else if (IsBookmarkListFile(file)) {
      int64_t size = 0;
      // A file that is not plain passes by the size test; unless the list is already full, it adds
      // 0 entries below and gets the no-bookmarks message.
      if (IsPlainFile(file, &size) && size > kMaxBookmarkFileBytes) {
        if (ports.Inform) ports.Inform(fmt::sprintf(kBookmarkFileTooLargeText, file));
      } else if (list.size() >= static_cast<size_t>(kMaxImportedBookmarks)) {
        full = true;
      } else if (AddBookmarksFromFile(file, kMaxImportedBookmarks, list, categoryId) == 0 && ports.Inform) {
        ports.Inform(fmt::sprintf(kNoBookmarksInFileText, file));
      }
    }
  }
  if (files.size() > taken && ports.Inform) ports.Inform(fmt::sprintf(kTooManyDroppedFilesText, kMaxDroppedUploads));
  // Reaching the limit exactly counts as full too, even if no entry had to be left out.
  full = full || list.size() >= static_cast<size_t>(kMaxImportedBookmarks);
  if (full && ports.Inform) ports.Inform(fmt::sprintf(kTooManyBookmarksText, kMaxImportedBookmarks));
  // One bookmark is edited instead of sent, and this comes before the category question, so it may
  // still carry category -1.
  if (list.size() == 1) {
    if (ports.EditBookmark) ports.EditBookmark(projectId, list.front());
    return;
  }
  if (list.empty()) return;
  std::string newCategory;
  // Category -1 means that one must be chosen, once for the whole list. If the choice is refused
  // or cannot be offered, nothing is sent.
  if (categoryId == -1) {
    if (!ports.ChooseCategory || !ports.ChooseCategory(projectId, categoryId, newCategory)) return;
    // The entries were built with -1, so each has to be given the chosen category before the
    // blocks are written.
    for (TEnumBookmark& bookmark : list) bookmark.CategoryId = categoryId;
  }
  SendBookmarkBlocks(ports.Client, projectId, list, newCategory);
}
