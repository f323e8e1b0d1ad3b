// What the find window's Pathferret page shares with the rest of the
// window: the crawl settings in the user's record, and the open project's
// bookmark data as the crawler thread reads it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "analysis/OPathferret.h"

class TBrowserClient;
class TEnumBookmarks;

// The user's crawl flags: the target's server only, polite query speed.
constexpr uint16_t kFindCrawlSiteOnly = 0x2000;
constexpr uint16_t kFindCrawlPolite = 0x4000;
// The depth the crawl takes while the user's record stores none.
constexpr int kFindDefaultDepth = 6;

// The crawl depth the logged-on user chose (6 while none, or no client).
int FindCrawlDepth(const TBrowserClient* client);
// The user's crawl flags (0 without a client).
uint16_t FindCrawlFlags(const TBrowserClient* client);

// A copy of the open project's bookmark data by address. The GUI thread
// fills it from the client's list; the crawler thread reads it under the
// lock, so it never waits on the GUI thread.
struct TFindBookmarkSnapshot {
  void Take(const TEnumBookmarks* bookmarks);
  // One address again from the list (forgotten when the list has none).
  void Update(const TEnumBookmarks* bookmarks, const std::string& url);
  bool Find(const std::string& url, TGopherBookmark& data) const;

 private:
  mutable std::mutex fLock;
  std::unordered_map<std::string, TGopherBookmark> fByUrl;
};
