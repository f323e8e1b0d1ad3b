/*
 * Plays a download as a small state machine driven by single-shot timers. Accept moves a run from
 * Requested to Running, Step writes one slice per timer turn and queues the next, and End sets the
 * final state and closes the file. Tell passes progress on to the registered listener. The timers
 * are tied to fContext, so destroying the run also drops those still pending.
 */
#include "FakeDownloads.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

constexpr int64_t kChunk = 64 * 1024;
constexpr int64_t kEndlessChunk = 1024;
constexpr int kEndlessStepMs = 20;

// What a page saved in the format holds: the HTML, inside a MIME message
// for a web archive; a complete page gets its files' folder beside it.
std::string SavedPageBytes(const std::string& html, TPageSaveFormat format) {
  if (format != TPageSaveFormat::WebArchive) return html;
  return "From: <Saved by the fake engine>\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/related; type=\"text/html\"; boundary=\"fake\"\r\n\r\n--fake\r\n"
         "Content-Type: text/html\r\n\r\n" +
         html + "\r\n--fake--\r\n";
}

}  // namespace

std::string FakeSuggestedName(const std::string& url, const std::string& disposition) {
  static const QRegularExpression kFileName(QStringLiteral("filename\\s*=\\s*\"?([^\";]*)\"?"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = kFileName.match(QString::fromStdString(disposition));
  // A quoted or bare value is taken up to the next quote or semicolon. An empty or blank file name
  // counts as none, so the address decides.
  if (match.hasMatch() && !match.captured(1).trimmed().isEmpty()) return match.captured(1).trimmed().toStdString();
  const QString path = QUrl(QString::fromStdString(url)).path();
  // QUrl's path leaves the query out: "/files/1/file.bin" gives "file.bin", while a path ending in
  // "/" gives an empty part and so "download".
  const QString last = path.section('/', -1);
  return last.isEmpty() ? std::string("download") : last.toStdString();
}

TFakeDownloadRun::TFakeDownloadRun(std::string url, TFakeDownload what, bool pageSave)
    : fUrl(std::move(url)), fWhat(std::move(what)), fPageSave(pageSave), fContext(std::make_unique<QObject>()) {}

TFakeDownloadRun::~TFakeDownloadRun() = default;

std::string TFakeDownloadRun::SuggestedName() const {
  if (fPageSave) return (PageTitle.empty() ? std::string("page") : PageTitle) + ".mhtml";
  return FakeSuggestedName(fUrl, fWhat.Disposition);
}

int64_t TFakeDownloadRun::TotalBytes() const {
  // -1 stands for an unknown size. A download cut half way still announces its full size.
  return fWhat.Endless || fPageSave ? -1 : static_cast<int64_t>(fWhat.Bytes.size());
}

void TFakeDownloadRun::Accept(const std::string& path, TPageSaveFormat format) {
  if (fState != TDownloadState::Requested) return;
  fState = TDownloadState::Running;
  if (fPageSave) {
    fWhat.Bytes = SavedPageBytes(fWhat.Bytes, format);
    if (format == TPageSaveFormat::Complete) {
      const QFileInfo file(QString::fromStdString(path));
      const QString folder = file.dir().filePath(file.completeBaseName() + "_files");
      QDir().mkpath(folder);
      QFile part(QDir(folder).filePath(QStringLiteral("style.css")));
      if (part.open(QIODevice::WriteOnly)) part.write("body{}");
    }
  }
  fFile.setFileName(QString::fromStdString(path));
  // The engine answers from the event loop.
  QTimer::singleShot(0, fContext.get(), [this] {
    // Cancel may have come between Accept and this turn; the target file is then neither created
    // nor truncated.
    if (fState != TDownloadState::Running) return;
    if (!fFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      End(TDownloadState::Failed, "the file cannot be written");
      return;
    }
    Tell();
    Step();
  });
}

void TFakeDownloadRun::Step() {
  if (fState != TDownloadState::Running) return;
  if (fWhat.Endless) {
    fFile.write(std::string(kEndlessChunk, 's').data(), kEndlessChunk);
    fWritten += kEndlessChunk;
    Tell();
    QTimer::singleShot(kEndlessStepMs, fContext.get(), [this] { Step(); });
    return;
  }
  const int64_t size = static_cast<int64_t>(fWhat.Bytes.size());
  const int64_t end = fWhat.CutHalfWay ? size / 2 : size;
  // 150000 bytes go out as 65536, 65536 and 18928. With no bytes to send, count is 0, nothing is
  // written and the run ends at once.
  const int64_t count = std::min(kChunk, end - fWritten);
  if (count > 0 && fFile.write(fWhat.Bytes.data() + fWritten, count) != count) {
    End(TDownloadState::Failed, "the file cannot be written");
    return;
  }
  fWritten += std::max<int64_t>(count, 0);
  if (fWritten < end) {
    Tell();
    QTimer::singleShot(0, fContext.get(), [this] { Step(); });
    return;
  }
  if (fWhat.CutHalfWay) End(TDownloadState::Failed, "Network disconnected");
  else End(TDownloadState::Completed, {});
}

void TFakeDownloadRun::Cancel() {
  if (fState == TDownloadState::Requested || fState == TDownloadState::Running) End(TDownloadState::Cancelled, {});
}

void TFakeDownloadRun::End(TDownloadState state, const std::string& why) {
  fState = state;
  fFailure = why;
  fFile.close();
  // State, failure text and the closed file are settled before this call, so the callback finds a
  // finished file. It runs synchronously, even inside Cancel, unlike the change notice below.
  if (auto ended = std::move(OnEnded)) ended(state == TDownloadState::Completed, why);
  // Never from inside Cancel: from the event loop.
  QTimer::singleShot(0, fContext.get(), [this] { Tell(); });
}

void TFakeDownloadRun::Tell() {
  if (fChanged) fChanged();
}
