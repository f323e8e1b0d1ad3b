/*
 * Keeps a weighted rotation of banners in memory and mirrors it in one cache file, so pictures
 * survive a restart. Load or LoadList fills the entries and asks for the first missing picture
 * through OnDownload; the answer comes back to StorePicture, which appends the bytes to the file
 * and asks for the next one. Choose draws among the entries whose pictures are stored and reads
 * the picture back from the file. The entry list, the sum of remaining draws, the last shown index
 * and the open file are shared state under one lock, and methods ending in Locked expect the
 * caller to hold it.
 */
#include "analysis/BannerCache.h"

#include <QUrl>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"

namespace {

// Size of a record with three empty strings, 30 bytes, counting two bytes for each string. Load
// uses it to refuse an impossible count before reading records: 300 bytes left can hold at most
// 10.
constexpr int64_t kSmallestRecord = 4 + 4 + 2 + 2 + 2 + 4 + 8 + 4;


// A positive decimal number, else 0.
int32_t BannerNumber(const std::string& line) {
  // The whole trimmed text must be digits that fit an int32: "12x", "+5" and an overflowing number
  // give 0, which LoadList takes as a reason to drop the entry.
  const std::string text = Trim(line);
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) return 0;
  return value;
}

std::string CombineBannerUrl(const std::string& base, const std::string& line) {
  const QUrl resolved = QUrl(QString::fromStdString(base)).resolved(QUrl(QString::fromStdString(line)));
  // A line that cannot be resolved is kept as it was written, so the entry still has a name to ask
  // for and to match in StorePicture.
  if (!resolved.isValid() || resolved.isEmpty()) return line;
  return resolved.toString().toStdString();
}

// DataOffset and DataLength must stay the first two fields: StorePicture later overwrites just
// these eight bytes at RecordOffset. Remaining and RecordOffset exist in memory only.
void WriteRecord(TStream& s, const TLocalImage& e) {
  WriteValue<int32_t>(s, e.DataOffset);
  WriteValue<int32_t>(s, e.DataLength);
  WriteStr(s, e.ImageURL);
  WriteStr(s, e.LinkURL);
  WriteStr(s, e.AltText);
  WriteValue<int32_t>(s, e.Weight);
  WriteValue<double>(s, e.Expiry);
  WriteValue<int32_t>(s, e.Seconds);
}

TLocalImage ReadRecord(TStream& s) {
  TLocalImage e;
  // Taken before the first field is read, so it points at the start of the record, where
  // StorePicture patches the picture's place.
  e.RecordOffset = static_cast<int32_t>(s.Position());
  e.DataOffset = ReadValue<int32_t>(s);
  e.DataLength = ReadValue<int32_t>(s);
  e.ImageURL = ReadStr(s);
  e.LinkURL = ReadStr(s);
  e.AltText = ReadStr(s);
  // Clamped because the file may hold any number; a negative weight would corrupt the sum of the
  // draws.
  e.Weight = std::clamp(ReadValue<int32_t>(s), 0, kMaxBannerWeight);
  e.Expiry = ReadValue<double>(s);
  e.Seconds = ReadValue<int32_t>(s);
  return e;
}

bool SameUrl(const std::string& a, const std::string& b) {
  // The casts matter: tolower on a negative char, such as a byte above 127, is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

double ParseBannerDate(const std::string& text) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string t = Trim(text);
  // Nine characters are the least the fixed positions below need; anything after them is ignored.
  if (t.size() < 9) return 0;
  const auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      // A character that is not a digit makes the whole field 0, which the final check turns into
      // an invalid date.
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return 0;
      value = value * 10 + (t[i] - '0');
    }
    return value;
  };
  // For "05Mar2004" this takes "Mar", made "MAR" to match the table; day and year come from
  // positions 0 and 5. An unknown month leaves monthNo at 0.
  std::string month = t.substr(2, 3);
  for (char& c : month) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int monthNo = 0;
  for (int m = 0; m < 12; ++m)
    if (month == kMonths[m]) monthNo = m + 1;
  TDateFields fields;
  fields.Day = digits(0, 2);
  fields.Month = monthNo;
  fields.Year = digits(5, 4);
  double utc = 0;
  if (fields.Day == 0 || fields.Month == 0 || fields.Year == 0 || !TryEncodeDateTime(fields, utc)) return 0;
  return UTCToLocal(utc);
}

std::vector<std::string> SplitBannerLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Skips the LF of a CR LF pair so that it does not count as a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // A last line without a line end still counts, while a text ending in a line end gets no extra
  // empty line: "a\r\nb" and "a\nb\n" both give two lines.
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string BannerListBase(const std::string& listUrl) {
  // "ads/list.txt" gives "ads/"; a name without any separator gives an empty base.
  const size_t last = listUrl.find_last_of("\\/:");
  return last == std::string::npos ? std::string() : listUrl.substr(0, last + 1);
}

// Both functions are called while the lock is held, so they must not call back into this cache:
// the mutex is not recursive.
TLocalCache::TLocalCache(TRandom random, TClock clock) : fRandom(std::move(random)), fClock(std::move(clock)) {}
TLocalCache::~TLocalCache() = default;

// The clock's UTC time is converted because Expiry is local time. An entry is still valid at the
// exact moment of its expiry.
bool TLocalCache::Expired(const TLocalImage& entry) const { return UTCToLocal(fClock()) > entry.Expiry; }

// Empties the memory side only; the open file, fDataEnd and the file on disk stay as they are.
void TLocalCache::ClearLocked() {
  fEntries.clear();
  fTotalWeight = 0;
  fLastIndex = -1;
}

void TLocalCache::Clear() {
  std::lock_guard lock(fLock);
  ClearLocked();
}

std::vector<TLocalImage> TLocalCache::Entries() const {
  std::lock_guard lock(fLock);
  return fEntries;
}

// Call it only after releasing the lock: a handler that answers at once through StorePicture would
// otherwise deadlock.
void TLocalCache::Ask(const std::optional<std::string>& url) {
  if (url && OnDownload) OnDownload(*url);
}

void TLocalCache::RemoveAtLocked(size_t index) {
  // Keeps fTotalWeight equal to the sum of the Remaining values, which the draw in Choose relies
  // on. The record in the file is left in place, so the RecordOffset of the other entries stays
  // right.
  fTotalWeight -= fEntries[index].Remaining;
  // The last shown index must follow its entry: with 4 shown last, removing 2 makes it 3, and
  // removing 4 itself forgets it.
  if (fLastIndex == static_cast<int32_t>(index))
    fLastIndex = -1;
  else if (fLastIndex > static_cast<int32_t>(index))
    --fLastIndex;
  fEntries.erase(fEntries.begin() + static_cast<std::ptrdiff_t>(index));
}

// Writes a fresh file holding records and no pictures, so call it only while no entry is stored: a
// kept DataOffset would point into the old file. When it fails, fFile stays empty and StorePicture
// keeps nothing.
bool TLocalCache::SaveIndexLocked() {
  fFile.reset();
  std::remove(FileName.c_str());
  auto file = std::make_unique<TFileStream>(FileName, TFileStream::Create, 0644);
  if (!file->IsOpen()) return false;
  try {
    WriteValue<int32_t>(*file, kCacheVersion);
    WriteValue<int32_t>(*file, static_cast<int32_t>(fEntries.size()));
    for (TLocalImage& e : fEntries) {
      // Each entry learns its new place, since the length of a record depends on its strings.
      e.RecordOffset = static_cast<int32_t>(file->Position());
      WriteRecord(*file, e);
    }
  } catch (const EStreamError&) {
    file.reset();
    std::remove(FileName.c_str());
    return false;
  }
  // The first picture goes right after the records. As the file starts with a version and a count,
  // no picture can ever lie at offset 0, which leaves 0 free to mean "not stored".
  fDataEnd = file->Position();
  fFile = std::move(file);
  return true;
}

void TLocalCache::Load() {
  std::optional<std::string> next;
  {
    std::lock_guard lock(fLock);
    ClearLocked();
    fFile.reset();
    auto file = std::make_unique<TFileStream>(FileName, TFileStream::OpenReadWrite);
    if (!file->IsOpen()) return;
    bool damaged = false;
    try {
      const int32_t version = ReadValue<int32_t>(*file);
      if (version > kCacheVersion) return;  // a newer program's cache: left alone
      const int32_t count = ReadValue<int32_t>(*file);
      // The count is checked against the bytes left before any record is read, so a damaged count
      // cannot start a huge loop.
      if (version < 1 || count < 0 || count > file->Remaining() / kSmallestRecord)
        throw EStreamError("Damaged banner cache");
      std::vector<TLocalImage> stored, waiting;
      std::vector<TLocalImage> records;
      for (int32_t i = 0; i < count; ++i) records.push_back(ReadRecord(*file));
      const int64_t recordsEnd = file->Position(), size = file->Size();
      fDataEnd = recordsEnd;
      for (TLocalImage& e : records) {
        if (e.Stored()) {
          // A picture must lie behind the records and end within the file. The sum is made in 64
          // bits because two int32 values could overflow.
          if (e.DataOffset < recordsEnd || e.DataLength <= 0 || e.DataLength > kMaxBannerPicture ||
              static_cast<int64_t>(e.DataOffset) + e.DataLength > size)
            throw EStreamError("Damaged banner cache");
          // Pictures of expired entries count too, because this runs before they are skipped; new
          // pictures are therefore appended behind everything the records point to.
          fDataEnd = std::max<int64_t>(fDataEnd, static_cast<int64_t>(e.DataOffset) + e.DataLength);
        } else if (e.DataLength != 0) {
          throw EStreamError("Damaged banner cache");
        }
        if (Expired(e)) continue;
        if (e.Stored()) {
          e.Remaining = std::max(e.Weight, 0);
          fTotalWeight += e.Remaining;
          stored.push_back(std::move(e));
        } else {
          waiting.push_back(std::move(e));
        }
      }
      // Entries with a picture come first and waiting ones after them, each group in file order.
      // The file is adopted only now, once every record has passed.
      fEntries = std::move(stored);
      fEntries.insert(fEntries.end(), waiting.begin(), waiting.end());
      fFile = std::move(file);
    } catch (const EStreamError&) {
      damaged = true;
    }
    if (damaged) {
      // Drops the weights already added before the damage was found, so the rewritten file and the
      // memory are both empty.
      ClearLocked();
      SaveIndexLocked();
      return;
    }
    next = NextToDownloadLocked();
  }
  Ask(next);
}

void TLocalCache::LoadList(const std::string& text, const std::string& base) {
  std::optional<std::string> next;
  {
    std::lock_guard lock(fLock);
    ClearLocked();
    const std::vector<std::string> lines = SplitBannerLines(text);
    size_t i = 0;
    while (i < lines.size() && Trim(lines[i]) != "*") ++i;
    // Starts behind the "*" line and reads groups of six lines. With 14 lines and "*" at index 1,
    // groups start at 2 and 8; an incomplete last group is ignored. Without a "*" the loop does
    // not run and the list ends up empty.
    for (++i; i + 6 <= lines.size(); i += 6) {
      TLocalImage e;
      e.ImageURL = CombineBannerUrl(base, Trim(lines[i]));
      e.LinkURL = Trim(lines[i + 1]);
      e.AltText = lines[i + 2];
      e.Seconds = BannerNumber(lines[i + 3]);
      e.Expiry = ParseBannerDate(lines[i + 4]);
      e.Weight = std::min(BannerNumber(lines[i + 5]), kMaxBannerWeight);
      // BannerNumber and ParseBannerDate report bad input as 0, so one test drops unreadable and
      // expired entries alike.
      if (e.Seconds == 0 || e.Expiry == 0 || e.Weight == 0 || Expired(e)) continue;
      fEntries.push_back(std::move(e));
    }
    SaveIndexLocked();
    next = NextToDownloadLocked();
  }
  Ask(next);
}

// Only the first entry naming a picture fetches it: asking again for a
// picture listed twice would, after a failure, fetch it again and again.
bool TLocalCache::WantsPictureLocked(size_t index) const {
  if (fEntries[index].Stored()) return false;
  for (size_t i = 0; i < index; ++i)
    if (SameUrl(fEntries[i].ImageURL, fEntries[index].ImageURL)) return false;
  return true;
}

// Searches from the front and removes expired entries on the way. After a removal the index stays,
// because the next entry has moved into that place.
std::optional<std::string> TLocalCache::NextToDownloadLocked() {
  for (size_t i = 0; i < fEntries.size();) {
    if (Expired(fEntries[i])) {
      RemoveAtLocked(i);
      continue;
    }
    if (WantsPictureLocked(i)) return fEntries[i].ImageURL;
    ++i;
  }
  return std::nullopt;
}

void TLocalCache::StorePicture(const std::string& imageUrl, const std::optional<std::string>& picture) {
  std::optional<std::string> next;
  {
    std::lock_guard lock(fLock);
    // Finds the first entry of this name, the same one WantsPictureLocked lets ask. If the list
    // was replaced meanwhile and the name is gone, the answer is dropped and nothing more is
    // requested here.
    const auto found = std::find_if(fEntries.begin(), fEntries.end(),
                                    [&](const TLocalImage& e) { return SameUrl(e.ImageURL, imageUrl); });
    if (found == fEntries.end()) return;
    TLocalImage& e = *found;
    const int64_t length = picture ? static_cast<int64_t>(picture->size()) : 0;
    // The limit on fDataEnd + length keeps the offset within an int32, so the casts below lose
    // nothing.
    if (picture && !e.Stored() && fFile && length > 0 && length <= kMaxBannerPicture &&
        fDataEnd + length <= kMaxBannerCache) {
      try {
        if (!fFile->SetPosition(fDataEnd)) throw EStreamError("Seek failed");
        // The picture is written before its record. If this write fails, the record still says "no
        // picture", and fDataEnd has not moved, so the next picture overwrites the partial bytes.
        WriteBuffer(*fFile, picture->data(), picture->size());
        if (!fFile->SetPosition(e.RecordOffset)) throw EStreamError("Seek failed");
        WriteValue<int32_t>(*fFile, static_cast<int32_t>(fDataEnd));
        WriteValue<int32_t>(*fFile, static_cast<int32_t>(length));
        // Memory changes only after both writes succeeded. With fDataEnd at 500 and 2000 bytes,
        // the entry gets offset 500 and the next picture starts at 2500.
        e.DataOffset = static_cast<int32_t>(fDataEnd);
        e.DataLength = static_cast<int32_t>(length);
        fDataEnd += length;
        // The new picture joins the round already running with its full weight.
        e.Remaining = e.Weight;
        fTotalWeight += e.Weight;
      } catch (const EStreamError&) {
        // The picture stays unstored and is tried again after the next load.
      }
    }
    // Looks only behind this entry, so a failed download is not repeated in this pass.
    for (size_t i = static_cast<size_t>(found - fEntries.begin()) + 1; i < fEntries.size(); ++i)
      if (WantsPictureLocked(i)) {
        next = fEntries[i].ImageURL;
        break;
      }
  }
  Ask(next);
}

std::optional<TChosenBanner> TLocalCache::Choose() {
  std::lock_guard lock(fLock);
  if (fEntries.empty()) return std::nullopt;
  // A round is over when all draws are used; each stored entry then gets its weight back. Entries
  // without a picture have 0 remaining and add nothing.
  if (fTotalWeight <= 0) {
    fTotalWeight = 0;
    for (TLocalImage& e : fEntries) {
      if (e.Stored()) e.Remaining = e.Weight;
      fTotalWeight += e.Remaining;
    }
  }
  if (fTotalWeight <= 0) return std::nullopt;
  int32_t r = fRandom(fTotalWeight);
  const auto eligible = [&](size_t i) {
    const TLocalImage& e = fEntries[i];
    // The banner shown last is passed over while another entry still has draws, but may repeat
    // when it holds all that are left.
    return e.Stored() && e.Remaining > 0 && !(static_cast<int32_t>(i) == fLastIndex && fTotalWeight > e.Remaining);
  };
  // The draw hits the entry whose share holds r; when that one cannot be
  // shown (shown last while others have draws), the next one that can is
  // taken, wrapping round the list.
  size_t hit = fEntries.size();
  // With 3, 0 and 2 draws left, r runs from 0 to 4: 0 to 2 hit the first entry, 3 and 4 the third.
  // An entry without draws can never be hit.
  for (size_t i = 0; i < fEntries.size(); ++i) {
    r -= fEntries[i].Remaining;
    if (r < 0) {
      hit = i;
      break;
    }
  }
  if (hit == fEntries.size()) return std::nullopt;
  if (Expired(fEntries[hit])) {
    RemoveAtLocked(hit);
    return std::nullopt;
  }
  for (size_t step = 0; step < fEntries.size(); ++step) {
    const size_t i = (hit + step) % fEntries.size();
    if (!eligible(i) || Expired(fEntries[i])) continue;
    TLocalImage& e = fEntries[i];
    TChosenBanner chosen{e.ImageURL, e.LinkURL, e.AltText, e.Seconds, std::string()};
    if (fFile && fFile->SetPosition(e.DataOffset)) {
      chosen.Picture.resize(static_cast<size_t>(e.DataLength));
      // A short read returns before the counters change, so a banner that was not shown costs no
      // draw.
      if (fFile->Read(chosen.Picture.data(), chosen.Picture.size()) != chosen.Picture.size()) return std::nullopt;
    } else {
      return std::nullopt;
    }
    --e.Remaining;
    --fTotalWeight;
    fLastIndex = static_cast<int32_t>(i);
    if (e.Remaining == 0) {
      // A used-up entry moves to the end: A B C D with B used up becomes A C D B, and the last
      // shown index follows it to 3. The result was copied earlier, since e now refers to another
      // entry.
      std::rotate(fEntries.begin() + static_cast<std::ptrdiff_t>(i), fEntries.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  fEntries.end());
      fLastIndex = static_cast<int32_t>(fEntries.size()) - 1;
    }
    return chosen;
  }
  return std::nullopt;
}
