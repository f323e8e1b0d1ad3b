/*
 * Loads two code files that may be edited by hand, adds codes, saves the files and passes the
 * codes on in stream form. Each list is held twice: as raw lines, which are what goes to disk, and
 * as bare codes, which are what is compared and streamed. Adding a code extends both and marks the
 * list changed; saving clears the mark once the file is replaced. Saving uses the folder given to
 * the last load, so LoadFiles has to come before SaveFiles.
 */
#include "core/records/FolioBillRead.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "platform/Paths.h"

namespace {

const std::vector<std::string> kFolioHeader = {
    "!This text file contains list entries for the project 'Folio Reference' list box",
    "!Edit manually if required, to add client name/description fields",
    "!Matter code|Client Name|Description",
};

const std::vector<std::string> kBillingHeader = {
    "!This text file contains list entries for the project 'Billing Reference' list box",
    "!Edit manually if required, to add client name/description fields",
    "!See also, Billing folder for accumulated user charges/session",
    "!Matter code|Client Name|Description",
};

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

// Lines end in LF or CR LF.
void SplitLines(const std::string& bytes, std::vector<std::string>& lines) {
  // The text "a\r\n\nb\n" gives "a", "" and "b": the blank line is kept, and the final LF starts
  // no further one.
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
}

// Appends the file's lines and its codes; nothing when the file is missing.
void ReadCodeFile(const std::string& path, std::vector<std::string>& lines,
                  std::vector<std::string>& codes) {
  if (!FileExists(path)) return;
  TFileStream file(path, TFileStream::OpenRead);
  std::string bytes;
  int error = file.Errno();
  if (file.IsOpen()) {
    bytes.resize(static_cast<size_t>(file.Size()));
    // Zeroed so that a short read which sets no errno is reported as EIO and not with a stale
    // value.
    errno = 0;
    size_t got = file.Read(bytes.data(), bytes.size());
    if (got != bytes.size()) error = errno ? errno : EIO;
    bytes.resize(got);
  }
  if (error) {
    DoError(5042, erfLogOnly, fmt::sprintf("Error reading folio file \"%s\" (%s)", path, ErrnoText(error)));
    return;
  }
  size_t before = lines.size();
  SplitLines(bytes, lines);
  for (size_t i = before; i < lines.size(); ++i) {
    std::string code = TFolioBillRead::CodeOfLine(lines[i]);
    if (!code.empty()) codes.push_back(std::move(code));
  }
}

// Replaces the file through a temporary one, so a failed write never leaves a
// half-written list behind.
bool WriteCodeFile(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\n";
  std::string temp = path + ".tmp";
  int error = 0;
  {
    // The inner scope ends the stream's life before the rename, and Sync runs first so that the
    // data is flushed before the new file takes the old one's name.
    TFileStream file(temp, TFileStream::Create, 0644);
    if (!file.IsOpen()) {
      error = file.Errno();
    } else {
      errno = 0;
      if (file.Write(bytes.data(), bytes.size()) != bytes.size() || !file.Sync()) error = errno ? errno : EIO;
    }
  }
  // The temporary file lies in the same folder, so rename replaces the old file in one step and a
  // reader finds either the old list or the new one.
  if (!error && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    DoError(5043, erfLogOnly, fmt::sprintf("Error creating folio file \"%s\" (%s)", path, ErrnoText(error)));
    return false;
  }
  return true;
}

bool AddCode(const std::string& code, std::vector<std::string>& codes, std::vector<std::string>& lines,
             bool& changed) {
  if (code.empty()) return false;
  // With "AB1" listed, "ab1" is refused and the changed flag stays as it was, so no file is
  // rewritten for it.
  for (const auto& known : codes)
    if (SameText(known, code)) return false;
  codes.push_back(code);
  lines.push_back(code);
  changed = true;
  return true;
}

}  // namespace

std::string TFolioBillRead::CodeOfLine(const std::string& line) {
  if (line.empty() || line[0] == '!') return {};
  std::string trimmed = Trim(line);
  // "M1|Acme|Lease" gives "M1". Without a bar, find returns npos and the whole trimmed line is the
  // code; "|Acme" gives an empty code, which ReadCodeFile skips.
  return trimmed.substr(0, trimmed.find('|'));
}

void TFolioBillRead::LoadFiles(const std::string& folder) {
  fFolder = folder;
  ReadCodeFile(JoinPath(folder, kFolioFile), fFolioLines, fFolioCodes);
  if (fFolioLines.empty()) {
    fFolioLines = kFolioHeader;
    fFolioChanged = true;
  }
  ReadCodeFile(JoinPath(folder, kBillingFile), fBillingLines, fBillingCodes);
  if (fBillingLines.empty()) {
    fBillingLines = kBillingHeader;
    fBillingChanged = true;
  }
}

// Each file is tried on its own: a failed billing write does not keep the folio file from being
// written, and either failure makes the result false.
bool TFolioBillRead::SaveFiles() {
  bool ok = true;
  if (fBillingChanged) {
    if (WriteCodeFile(JoinPath(fFolder, kBillingFile), fBillingLines)) fBillingChanged = false;
    else ok = false;
  }
  if (fFolioChanged) {
    if (WriteCodeFile(JoinPath(fFolder, kFolioFile), fFolioLines)) fFolioChanged = false;
    else ok = false;
  }
  return ok;
}

bool TFolioBillRead::AddFolioCode(const std::string& code) {
  return AddCode(code, fFolioCodes, fFolioLines, fFolioChanged);
}

bool TFolioBillRead::AddBillingCode(const std::string& code) {
  return AddCode(code, fBillingCodes, fBillingLines, fBillingChanged);
}

void TFolioBillRead::WriteToStream(TStream& s) const {
  WriteStrings(s, fBillingCodes);
  WriteStrings(s, fFolioCodes);
}

void TFolioBillRead::ReadFromStream(TStream& s) {
  // Both lists are read into locals first, so a read that throws halfway leaves the two current
  // lists as they were.
  std::vector<std::string> billing, folio;
  ReadStrings(s, billing);
  ReadStrings(s, folio);
  fBillingCodes = std::move(billing);
  fFolioCodes = std::move(folio);
}

bool TFolioBillRead::SaveToStr(std::string& out) const {
  return SaveBlockToStr(kRecordVersion, rtFolioBill, [this](TStream& s, uint16_t) { WriteToStream(s); }, out);
}

bool TFolioBillRead::LoadFromStr(const std::string& bytes) {
  return LoadBlockFromStr(bytes, rtFolioBill, [this](TStream& s, uint16_t) { ReadFromStream(s); });
}
