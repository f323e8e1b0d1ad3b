/*
 * Decodes configuration blobs into local objects, which reach the caller's only after a successful
 * read, and encodes the first-start date.
 */
#include "server/ConfigRows.h"

#include <cmath>
#include <cstring>

#include "server/RecordBlobs.h"

bool DecodeServerConfig(const std::string& blob, TServerConfig& config) {
  TServerConfig read;
  if (!LoadRecordText(blob, read)) return false;
  config.Assign(read);  // the running object's own HTTPS key stays
  return true;
}

bool DecodeBackupSchedule(const std::string& blob, TServerBackupConfig& schedule) {
  TServerBackupConfig read;
  if (!LoadRecordText(blob, read)) return false;
  schedule = read;
  return true;
}

bool DecodeNoticeBoard(const std::string& blob, TServerNoticeBoard& board) {
  TServerNoticeBoard read;
  if (!LoadRecordText(blob, read)) return false;
  board = read;
  return true;
}

bool DecodeFirstStart(const std::string& blob, double& date) {
  double read = 0;
  // The exact size keeps the copy below inside the blob.
  if (blob.size() != sizeof read) return false;
  std::memcpy(&read, blob.data(), sizeof read);
  // Eight bytes can also spell NaN or infinity, which is no date.
  if (!std::isfinite(read)) return false;
  date = read;
  return true;
}

// Raw bytes in the machine's own order; DecodeFirstStart must stay its mirror.
std::string EncodeFirstStart(double date) { return std::string(reinterpret_cast<const char*>(&date), sizeof date); }
