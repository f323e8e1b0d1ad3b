// TBrowserServer: the billing files of projects that carry a billing
// reference, kept in the folder "Billing/" of the database folder (made when
// missing): "<ref>.dat" lists the sessions still active, one line per user,
// and "<ref>.log" the finished ones, one line appended per closed visit.
//
// Both are text files of CR LF terminated lines; a line starting with "!" is
// a comment; the fields of a session line are separated by tabs: user name,
// full name, billing info, project, start time (server local time,
// "ddMMMyyyy hh:nn:ss"), duration (hours:minutes:seconds of the visit's
// measured time) and folio reference ("-" when none). A field never holds a
// tab or a line break: those become blanks.
//
// The active-sessions file is rewritten whole for every change: the new
// content goes to a new file beside it, which is synced and renamed over the
// old one, so a crash leaves either the old file or the new one. Runs on the
// server thread only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fmt/printf.h>
#include <mutex>
#include <vector>

#include "core/ErrorRec.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/records/StatsTotal.h"
#include "core/records/UserProjectBlob.h"
#include "platform/Paths.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerErrors.h"
#include "server/TasksStats.h"
#include "server/ToDoAlertText.h"

namespace {

constexpr int kActiveSessions = 1, kFinishedSessions = 2;
constexpr const char* kHeaderLine = "!User name\tFull name\tBilling Info.\tProject\tStart time\tDuration\tFolio Ref.";
const std::vector<std::string> kActiveHead = {
    "!Begin a line comment with a \"!\" character",
    "!Fields are tab separated",
    "",
    "!Note: All sessions listed are active and will eventually be transferred",
    "! to the history log for the corresponding billing reference. Therefore care",
    "! should be taken when billing clients for these sessions.",
    "",
    kHeaderLine,
    "",
};
const std::vector<std::string> kFinishedHead = {
    "!Begin a line comment with a \"!\" character",
    "!Fields are tab separated",
    "",
    kHeaderLine,
    "",
};

// The reference as a file name: trimmed, and every character that a file
// name on some system cannot hold (and every control character) a hyphen.
std::string FileNameOf(const std::string& reference) {
  std::string name = Trim(reference);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
      c = '-';
  return name;
}

std::string FieldText(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

bool Failed(const std::string& path, int error) {
  std::string why;
  SysErrorText(error, why);
  SetLastErr(srverr::kBillingFileFailed, 0, fmt::sprintf(srverr::kBillingFileFailedText, path, why));
  return false;
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// The file's lines, each trimmed; false when it cannot be read.
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, got);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  size_t from = 0;
  while (from < text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    lines.push_back(Trim(std::string_view(text).substr(from, end - from)));
    from = end + 1;
  }
  return ok;
}

bool WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The file becomes `text`: written to a new file beside it, synced, renamed over it.
bool ReplaceFile(const std::string& path, const std::string& text) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return Failed(path, errno);
  const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int why = written ? errno : error;
    ::unlink(temp.c_str());
    return Failed(path, why);
  }
  return true;
}

// Appends `text` on a line of its own: a log edited by hand may end without
// a line break, and the appended line must not run on from its last line.
bool AppendToFile(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) return Failed(path, errno);
  char last = '\n';
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size > 0 && ::pread(fd, &last, 1, size - 1) != 1) last = '\n';
  const std::string lead = last == '\n' ? std::string() : std::string("\r\n");
  const bool written = WriteAll(fd, lead + text) && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  return written || Failed(path, error);
}

// The first field of a session line (comments have none).
std::string LineUser(const std::string& line) {
  if (line.empty() || line[0] == '!') return {};
  return Trim(std::string_view(line).substr(0, line.find('\t')));
}

}  // namespace

double TTasksStats::BillingLocalTime(double utc) {
  if (Clock.LocalNow && Clock.UtcNow) return utc + (Clock.Local() - Clock.Utc());
  return UTCToLocal(utc);
}

std::string TTasksStats::BillingFilePath(int32_t projectId, int kind) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (kind != kActiveSessions && kind != kFinishedSessions) return {};
  TEnumProject* project = nullptr;
  std::string name;
  if (GetProject(projectId, project)) name = FileNameOf(project->BillingRef);
  if (project) ReleaseProject(project);
  if (name.empty()) return {};
  const std::string folder = JoinPath(DatabaseFolder(), "Billing");
  ForceDirectories(folder);
  return JoinPath(folder, name + (kind == kActiveSessions ? ".dat" : ".log"));
}

bool TTasksStats::FormatBillingLine(const TUserSession& visit, bool& ok, std::string& line) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  ok = false;
  line.clear();
  TEnumProject* project = nullptr;
  TEnumUser* user = nullptr;
  if (GetProject(visit.ProjectId, project) && !Trim(project->BillingRef).empty() && GetUser(visit.UserId, user)) {
    const std::string currency = Config && !Config->CurrencySymbol.empty() ? Config->CurrencySymbol : "$";
    const uint32_t minutes = Config && Config->BillingUnitMinutes > 0 ? Config->BillingUnitMinutes : 15;
    const std::string info =
        fmt::sprintf("%s per %d minute(s)", currency + fmt::sprintf("%.2f", user->BillingUnitCost), minutes);
    std::string stored;
    TUserProjectBlob state;
    if (!RecordRows().LoadUserProjectBlob(visit.UserId, visit.ProjectId, stored) || stored.empty() ||
        !LoadRecordText(stored, state))
      state = TUserProjectBlob{};
    int64_t seconds = DaysToTotalSeconds(state.Timer2);
    if (seconds < 0) seconds = 0;
    const std::string duration = fmt::sprintf("%d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
    const std::vector<std::string> fields = {user->UserName, user->FullName, info, project->Name,
                                             ToDoDateText(BillingLocalTime(visit.StartTime)), duration,
                                             project->FolioRef.empty() ? std::string("-") : project->FolioRef};
    for (size_t i = 0; i < fields.size(); ++i) line += (i ? "\t" : "") + FieldText(fields[i]);
    ok = true;
  }
  if (user) ReleaseUser(user);
  if (project) ReleaseProject(project);
  return ok;
}

bool TTasksStats::UpdateBillingSession(const TUserSession& visit, bool keep) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  const std::string path = BillingFilePath(visit.ProjectId, kActiveSessions);
  if (path.empty()) return true;
  bool ok = false;
  std::string line, userName;
  if (!FormatBillingLine(visit, ok, line) || !RecordRows().UserNameOf(visit.UserId, userName)) return true;
  std::vector<std::string> lines;
  if (!Exists(path))
    lines = kActiveHead;
  else if (!ReadLines(path, lines))
    return Failed(path, errno);
  std::vector<std::string> kept;
  bool found = false;
  for (const std::string& old : lines) {
    if (!SameText(LineUser(old), userName)) {
      kept.push_back(old);
      continue;
    }
    found = true;
    if (keep) kept.push_back(line);
  }
  if (keep && !found) kept.push_back(line);
  return ReplaceFile(path, LinesText(kept));
}

bool TTasksStats::AppendBillingLog(const TUserSession& visit) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  bool ok = false;
  std::string line;
  if (!FormatBillingLine(visit, ok, line)) return true;
  const std::string path = BillingFilePath(visit.ProjectId, kFinishedSessions);
  if (path.empty()) return true;
  if (!Exists(path)) return ReplaceFile(path, LinesText(kFinishedHead) + line + "\r\n");
  return AppendToFile(path, line + "\r\n");
}
