// Bookmarks made from files dropped on a bookmark pane: Internet shortcuts
// (".url") and bookmark files ("bookmark*.htm"), and the requests that add
// them to the pane's project. One bookmark goes to the bookmark dialog;
// several are added in one go, into the category dropped on or the one the
// category dialog gives.
//
// The files come from anywhere: at most as many as the Resources pane takes
// are read from one drop, and at most kMaxImportedBookmarks bookmarks taken
// from them (the user is told); one that cannot be read adds nothing; a
// bookmark file larger than kMaxBookmarkFileBytes is not read (the user is
// told); and a list larger than one request may carry goes in several
// requests, each below the protocol's packet limit and each naming the new
// category, so that the server makes that category once. Every request is
// built before the first is sent: a drop is either sent whole or not at all.
// GUI thread (the dialogs); the routines below the ports need no window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"

class IBrowserClient;

inline constexpr const char* kNoBookmarksInFileText = "File \"%s\" contains no bookmarks to add";
inline constexpr const char* kBookmarkFileTooLargeText = "File \"%s\" is too large to read bookmarks from";
inline constexpr const char* kTooManyBookmarksText = "Only the first %d bookmarks of the files dropped are added";
// A bookmark file is a few megabytes even with thousands of entries, and a
// drop adds at most this many bookmarks.
inline constexpr int kMaxImportedBookmarks = 200000;
inline constexpr int64_t kMaxBookmarkFileBytes = 64ll << 20;
// What one request's list may take: the packet limit less room for the
// request's other fields and the category's name.
inline constexpr size_t kBookmarkBlockRoom = 64 * 1024;

struct TBookmarkImportPorts {
  IBrowserClient& Client;
  // The bookmark dialog for a single bookmark, in the pane's project.
  std::function<void(int32_t projectId, const TEnumBookmark& bookmark)> EditBookmark;
  // The category dialog over the pane's categories: false on Cancel, else
  // an id, or -1 with the name of a new category.
  std::function<bool(int32_t projectId, int32_t& categoryId, std::string& newCategory)> ChooseCategory;
  // An information box.
  std::function<void(const std::string& text)> Inform;
};

// The bookmark of an Internet shortcut: its URL (or base URL) trimmed, its
// title (the file name) trimmed or the URL; nothing without a URL.
std::optional<TEnumBookmark> BookmarkFromShortcut(const std::string& file);
// Appends the entries of a bookmark file that have a URL (each with the
// category), up to `limit` bookmarks in the list (-1: no limit); returns how
// many were appended. A file that cannot be read appends nothing.
int AddBookmarksFromFile(const std::string& file, int limit, std::vector<TEnumBookmark>& list, int32_t categoryId);

// The files dropped on a bookmark pane of the project, on a category (-1:
// none).
void ImportBookmarkFiles(const TBookmarkImportPorts& ports, int32_t categoryId, const std::vector<std::string>& files,
                         int32_t projectId);

// The list as add-block requests (record lists), each below the packet
// limit with the category's name beside it. A bookmark too large for any
// request is left out.
std::vector<std::string> BookmarkBlocks(const std::vector<TEnumBookmark>& list, const std::string& categoryName);
// Sends them (flags 1: a bookmark the project has already is kept as it is);
// returns how many requests went.
size_t SendBookmarkBlocks(IBrowserClient& client, int32_t projectId, const std::vector<TEnumBookmark>& list,
                          const std::string& categoryName);
