// The folio and billing code lists: matter codes offered for a project's
// "Folio Reference" and "Billing Reference".
//
// The server keeps them in two text files of its database folder, "folio.txt"
// and "billing.txt", which an administrator may edit by hand: one entry a
// line, "code|client name|description"; a line that is empty or begins with
// "!" is a comment. The lines are kept as read so that comments and the free
// text survive a rewrite; new codes are appended as lines of their own.
//
// The client's copy is filled only from the stream form (record type 23):
// u32 count, billing codes; u32 count, folio codes (strings of core/VersionedRecord.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/RecordTags.h"

class TFolioBillRead {
 public:
  static constexpr const char* kFolioFile = "folio.txt";
  static constexpr const char* kBillingFile = "billing.txt";

  // Reads both files of the folder; a missing or empty file gets its comment
  // header and is written at the next SaveFiles. Read failures are logged
  // (5042) and leave that list as far as it was read.
  void LoadFiles(const std::string& folder);
  // Writes each changed file (billing first, then folio). A file that could
  // not be written stays marked changed, so the next call tries again.
  bool SaveFiles();

  // False for an empty code or one already listed (compared without case).
  bool AddFolioCode(const std::string& code);
  bool AddBillingCode(const std::string& code);

  // Payload of record type 23; loading replaces both code lists only.
  void WriteToStream(TStream& s) const;
  void ReadFromStream(TStream& s);
  bool SaveToStr(std::string& out) const;  // the whole versioned record
  bool LoadFromStr(const std::string& bytes);

  const std::vector<std::string>& FolioCodes() const { return fFolioCodes; }
  const std::vector<std::string>& BillingCodes() const { return fBillingCodes; }
  const std::vector<std::string>& FolioLines() const { return fFolioLines; }
  const std::vector<std::string>& BillingLines() const { return fBillingLines; }
  bool FolioChanged() const { return fFolioChanged; }
  bool BillingChanged() const { return fBillingChanged; }
  const std::string& Folder() const { return fFolder; }

  // The code of one line of a code file; empty for comments and blank codes.
  static std::string CodeOfLine(const std::string& line);

 private:
  std::vector<std::string> fBillingCodes, fBillingLines;
  std::vector<std::string> fFolioCodes, fFolioLines;
  std::string fFolder;
  bool fFolioChanged = false;
  bool fBillingChanged = false;
};
