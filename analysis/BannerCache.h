// The banners the control bar rotates: the entries of the downloaded banner
// list and the cache file keeping them and their pictures between runs.
//
// Cache file (little-endian): int32 version 1, int32 count, the records,
// then the pictures appended after the records in download order. Record:
// int32 DataOffset (0 = no picture yet), int32 DataLength, ImageURL,
// LinkURL, AltText (length-prefixed strings), int32 Weight, f64 Expiry
// (local date-time), int32 Seconds.
//
// Every operation takes the cache's lock: downloads complete on the worker
// thread while the rotation reads on the GUI thread. OnDownload is called
// outside the lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/TimeUtils.h"

class TFileStream;

struct TLocalImage {
  int32_t RecordOffset = 0;
  std::string ImageURL, LinkURL, AltText;
  int32_t Weight = 0;
  int32_t Remaining = 0;  // draws left in the current round
  double Expiry = 0;      // local date-time
  int32_t Seconds = 0;    // display time
  int32_t DataOffset = 0;  // 0 = picture not stored
  int32_t DataLength = 0;
  bool Stored() const { return DataOffset != 0; }
};

// A banner picked for showing, with its picture copied out of the cache.
struct TChosenBanner {
  std::string ImageURL, LinkURL, AltText;
  int32_t Seconds = 0;
  std::string Picture;
};

// "05Mar2004" (month in any case) as midnight UTC in local time; 0 when the
// day, month or year is not valid.
double ParseBannerDate(const std::string& text);
// Lines ended by CR LF, LF or CR; an empty line is a line.
std::vector<std::string> SplitBannerLines(const std::string& text);
// The address a banner list's relative picture URLs resolve against: the
// list's URL up to and including its last "\", "/" or ":".
std::string BannerListBase(const std::string& listUrl);

constexpr int32_t kCacheVersion = 1;
constexpr int64_t kMaxBannerPicture = 1 << 20;         // larger pictures are refused
constexpr int64_t kMaxBannerCache = 0x7FFFFFFF;        // int32 offsets
// Weights above this count as this, so the sum of the draws stays in range.
constexpr int32_t kMaxBannerWeight = 1000000;

class TLocalCache {
 public:
  // Random integer 0 <= r < bound.
  using TRandom = std::function<int32_t(int32_t bound)>;

  TLocalCache(TRandom random, TClock clock);
  ~TLocalCache();

  std::string FileName;
  std::function<void(const std::string& imageUrl)> OnDownload;

  // Reads the cache file; a newer version is ignored (empty list, file kept),
  // a damaged one is emptied and rewritten. Then asks for the next picture.
  void Load();
  // Replaces the entries by the list's, rewrites the cache file without
  // pictures and asks for the first picture.
  void LoadList(const std::string& text, const std::string& base);
  // Picks the next banner; nothing when none is ready or the draw landed on
  // an expired banner (which is then removed).
  std::optional<TChosenBanner> Choose();
  // Stores the downloaded picture of the URL (nullopt: the download failed)
  // and asks for the next entry's picture.
  void StorePicture(const std::string& imageUrl, const std::optional<std::string>& picture);
  void Clear();

  std::vector<TLocalImage> Entries() const;

 private:
  void ClearLocked();
  bool SaveIndexLocked();
  std::optional<std::string> NextToDownloadLocked();
  bool WantsPictureLocked(size_t index) const;
  bool Expired(const TLocalImage& entry) const;
  void RemoveAtLocked(size_t index);
  void Ask(const std::optional<std::string>& url);

  TRandom fRandom;
  TClock fClock;
  mutable std::mutex fLock;
  std::vector<TLocalImage> fEntries;
  int32_t fTotalWeight = 0;
  int32_t fLastIndex = -1;
  int64_t fDataEnd = 0;
  std::unique_ptr<TFileStream> fFile;
};
