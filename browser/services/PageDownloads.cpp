/*
 * Takes an engine download from its request to a file in the chosen place, or to nothing. Handle
 * asks for the path, and Run opens a TRun that stays in fRuns until the end. From then on two
 * paths drive the run: the timer polls the byte counts for the speed and the list entry, while the
 * download's change callback leads through Changed to Finish, which places or discards the staged
 * file. The TRun's address is the key under which the transfer list knows it. Finish handles each
 * run once and leaves its freeing to the event loop.
 */
#include "browser/services/PageDownloads.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <algorithm>
#include <fmt/format.h>

#include "browser/services/DownloadTarget.h"
#include "core/ErrorRec.h"
#include "core/debug.h"
#include "core/records/DownloadStatus.h"
#include "ui/forms/FileDialogs.h"

namespace {

constexpr int kTickMs = 500;

// The page formats of the save dialog, in its filter's order.
constexpr const char* kPageFilter =
    "Web Archive, single file (*.mht)|*.mht;*.mhtml|Web Page, complete (*.htm;*.html)|*.htm;*.html|"
    "Web Page, HTML only (*.htm;*.html)|*.htm;*.html";
// ChooseTarget indexes this by the filter chosen, so both must keep the same order. The extension
// could not tell the last two apart, as both use .htm.
constexpr TPageSaveFormat kPageFormats[] = {TPageSaveFormat::WebArchive, TPageSaveFormat::Complete,
                                            TPageSaveFormat::HtmlOnly};

// Counts in steps of 1024 with one decimal: 1536 bytes give "1.5 kB". The C locale keeps the text
// the same under every user locale.
std::string SizeOf(int64_t bytes) {
  return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat).toStdString();
}

// An address without a host, such as a data: URL, is named by its scheme, here "data".
std::string HostOf(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString host = parsed.host();
  return host.isEmpty() ? parsed.scheme().toStdString() : host.toStdString();
}

// A name typed without an extension gets the format's.
std::string WithFormatExtension(const std::string& path, TPageSaveFormat format) {
  // Any suffix counts, not just the format's: "notes.txt" stays as typed, while "notes" becomes
  // "notes.mht" for a web archive.
  if (!QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) return path;
  return path + (format == TPageSaveFormat::WebArchive ? ".mht" : ".htm");
}

// Progress as the transfer list holds it (32 bits): in bytes, or in larger
// units for files of 2 GB and more.
void ScaledProgress(int64_t done, int64_t total, int32_t& listDone, int32_t& listTotal) {
  // Both numbers are divided together so that their ratio holds. A total of 3221225472 bytes (3
  // GB) exceeds INT32_MAX and becomes 3145728 after one round; half of it done, 1610612736,
  // becomes 1572864.
  while (total > INT32_MAX || done > INT32_MAX) {
    total /= 1024;
    done /= 1024;
  }
  // Negative counts are listed as 0.
  listDone = static_cast<int32_t>(std::max<int64_t>(done, 0));
  listTotal = static_cast<int32_t>(std::max<int64_t>(total, 0));
}

}  // namespace

// One accepted download. It is held by pointer in fRuns, so its address stays the same when the
// vector grows; the change callback and the transfer list both rely on that.
struct TPageDownloads::TRun {
  std::shared_ptr<IDownload> Download;
  std::unique_ptr<TDownloadTarget> Target;
  std::string Name;  // the chosen file's name
  std::string Host;
  int64_t StartMs = 0;
  int64_t LastMs = 0, LastBytes = 0;
  double Rate = 0;  // bytes a second, smoothed
  // Set between the user's Stop and the engine's report of the end. It keeps Show from listing the
  // entry again meanwhile.
  bool Stopping = false;
  // Set first thing in Finish; from then on Changed, Tick, Show and Stop leave the run alone.
  bool Ended = false;
};

// fContext is the receiver of the tick and of the deferred erase. When it is destroyed, Qt drops
// both, so neither lambda runs on a destroyed object.
TPageDownloads::TPageDownloads(TPageDownloadPorts ports)
    : fPorts(std::move(ports)), fContext(std::make_unique<QObject>()) {
  fTick.setInterval(kTickMs);
  QObject::connect(&fTick, &QTimer::timeout, fContext.get(), [this] { Tick(); });
}

TPageDownloads::~TPageDownloads() {
  fTick.stop();
  TDownloadStatus* list = fPorts.Transfers ? fPorts.Transfers() : nullptr;
  for (auto& run : fRuns) {
    // The callback goes before the Cancel, so a cancellation reported at once cannot enter Finish
    // during destruction.
    run->Download->OnChange(nullptr);
    if (!run->Ended) run->Download->Cancel();
    if (list) list->Remove(run.get());
  }
  // The targets' staging folders go with them.
  fRuns.clear();
}

int TPageDownloads::Running() const {
  // Ended runs may still be in fRuns, waiting for the event loop to erase them, so the size of the
  // vector would count too many.
  return static_cast<int>(std::count_if(fRuns.begin(), fRuns.end(), [](const auto& run) { return !run->Ended; }));
}

bool TPageDownloads::ChooseTarget(IDownload& download, std::string& path, TPageSaveFormat& format) {
  TFileDialogOptions options;
  options.Title = "Save As";
  options.Folder = DownloadsFolder();
  if (!download.PageSave()) {
    options.FileName = DownloadFileName(download.SuggestedName());
    options.Filter = "All Files (*.*)|*.*";
    return ChooseSaveFile(options, path);
  }
  // The page: the engine's proposal without its own extension.
  const QFileInfo proposed(QString::fromStdString(download.SuggestedName()));
  // Only the last suffix is dropped: "a.b.html" is proposed as "a.b.mht", matching the first
  // filter.
  options.FileName = DownloadFileName(proposed.completeBaseName().toStdString()) + ".mht";
  options.Filter = kPageFilter;
  int chosen = 0;
  if (!ChooseSaveFile(options, path, chosen)) return false;
  // The clamp keeps an index outside the three filters within the table.
  format = kPageFormats[std::clamp(chosen, 0, 2)];
  path = WithFormatExtension(path, format);
  return true;
}

void TPageDownloads::Handle(const std::shared_ptr<IDownload>& download) {
  // Only a download still waiting for an answer is asked about; one already accepted or ended is
  // ignored.
  if (!download || download->State() != TDownloadState::Requested) return;
  std::string path;
  TPageSaveFormat format = TPageSaveFormat::WebArchive;
  if (!ChooseTarget(*download, path, format)) {
    download->Cancel();
    return;
  }
  Run(download, path, format);
}

bool TPageDownloads::Run(const std::shared_ptr<IDownload>& download, const std::string& path,
                         TPageSaveFormat format) {
  auto run = std::make_unique<TRun>();
  run->Download = download;
  run->Target = std::make_unique<TDownloadTarget>(path);
  run->Name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  run->Host = HostOf(download->URL());
  std::string why;
  // A target that cannot be prepared ends here, before the run enters fRuns or the list, so Finish
  // has nothing to clean up.
  if (!run->Target->Prepare(why)) {
    download->Cancel();
    DoError(kPageDownloadNotSaved, 0, fmt::format("\"{}\" cannot be saved in {}: {}", run->Name,
                                                  QFileInfo(QString::fromStdString(path)).absolutePath().toStdString(),
                                                  why));
    return false;
  }
  DSA("TPageDownloads: %s to %s", download->URL(), path);
  download->Accept(run->Target->StagedPath(), format);
  // Both times start equal, so the first tick measures its rate from the moment of acceptance.
  run->StartMs = run->LastMs = QDateTime::currentMSecsSinceEpoch();
  TRun* raw = run.get();
  fRuns.push_back(std::move(run));
  download->OnChange([this, raw] { Changed(raw); });
  Show(*raw);
  // Starting an active QTimer restarts its interval, and a quick series of new downloads would
  // keep putting off the tick for those already running.
  if (!fTick.isActive()) fTick.start();
  if (fPorts.StatusText) fPorts.StatusText("Downloading " + raw->Name);
  // An engine that ended it already (a file it could not write) says so now.
  Changed(raw);
  return true;
}

TPageDownloads::TRun* TPageDownloads::Find(const void* owner) {
  // Compares addresses without following the owner, so a key whose run has been erased simply
  // answers null.
  for (auto& run : fRuns)
    if (run.get() == owner) return run.get();
  return nullptr;
}

void TPageDownloads::Show(TRun& run) {
  TDownloadStatus* list = fPorts.Transfers ? fPorts.Transfers() : nullptr;
  // A stopped or ended run must not be added again by a late tick.
  if (!list || run.Ended || run.Stopping) return;
  const int64_t done = run.Download->ReceivedBytes();
  const int64_t total = run.Download->TotalBytes();
  std::string text = fmt::format("Downloading {} from {}", run.Name, run.Host);
  if (done > 0)
    text += total > 0 ? fmt::format(" - {} of {}", SizeOf(done), SizeOf(total)) : fmt::format(" - {}", SizeOf(done));
  if (run.Rate > 0) text += fmt::format(", {}/s", SizeOf(static_cast<int64_t>(run.Rate)));
  int32_t listDone = 0, listTotal = 0;
  ScaledProgress(done, total, listDone, listTotal);
  // The list forgets its entries at a log-off; a download still running is
  // listed again. Each change is an event every window of the list hears:
  // only what changed is told (100 downloads start at once).
  const int index = list->IndexOfOwner(&run);
  // A null entry means that the run is not listed, either because it is new or because the list
  // was emptied.
  const TDownloadStatusRec* entry = list->GetItem(index);
  if (!entry) {
    list->Add(&run, kPageDownloadKind, nullptr, [this](const void* owner) { Stop(owner); }, text);
  } else if (entry->Text != DoubleAmpersands(text)) {
    list->SetText(&run, text, 0);
  } else if (entry->Done == listDone && entry->Total == listTotal) {
    return;
  }
  // With both numbers at 0 there is no progress to tell yet.
  if (listDone != 0 || listTotal != 0) list->SetProgress(&run, listDone, listTotal);
}

void TPageDownloads::Tick() {
  const int64_t now = QDateTime::currentMSecsSinceEpoch();
  bool running = false;
  for (auto& run : fRuns) {
    if (run->Ended) continue;
    running = true;
    const int64_t bytes = run->Download->ReceivedBytes();
    const int64_t span = now - run->LastMs;
    if (span > 0) {
      // Bytes per millisecond span, scaled to a second: 50000 bytes in 500 ms give 100000 bytes a
      // second.
      const double rate = double(bytes - run->LastBytes) * 1000.0 / double(span);
      // The first positive rate is taken whole; later ones count half, which calms the display. A
      // rate of 1000 followed by a measured 3000 shows 2000.
      run->Rate = run->Rate > 0 ? 0.5 * run->Rate + 0.5 * rate : rate;
    }
    run->LastMs = now;
    run->LastBytes = bytes;
    Show(*run);
  }
  // The timer stops at the first tick that finds nothing running; Run starts it again.
  if (!running) fTick.stop();
}

void TPageDownloads::Stop(const void* owner) {
  // The list removes the entry itself after this call.
  if (TRun* run = Find(owner); run && !run->Ended) {
    // Set before Cancel, which may report the end within the call. The end itself comes through
    // Changed and Finish.
    run->Stopping = true;
    run->Download->Cancel();
  }
}

void TPageDownloads::Changed(TRun* run) {
  // Finish must not run twice, for instance when Run's own closing call follows a callback that
  // has already ended the run.
  if (!run || run->Ended) return;
  const TDownloadState state = run->Download->State();
  if (state == TDownloadState::Completed || state == TDownloadState::Cancelled || state == TDownloadState::Failed)
    Finish(*run);
}

void TPageDownloads::Finish(TRun& run) {
  // Comes before the error boxes below, so a further change reported while one is open finds the
  // run ended.
  run.Ended = true;
  if (TDownloadStatus* list = fPorts.Transfers ? fPorts.Transfers() : nullptr) list->Remove(&run);
  const std::string status = [&]() -> std::string {
    switch (run.Download->State()) {
      case TDownloadState::Completed: {
        std::string why;
        // The staged file reaches its chosen name only here, after the engine has reported
        // completion; a failed move counts as not saved.
        if (run.Target->Place(why)) return "Download complete: " + run.Target->FinalPath();
        DoError(kPageDownloadNotSaved, 0,
                fmt::format("The download of \"{}\" cannot be saved as {}: {}", run.Name, run.Target->FinalPath(), why));
        return "Download not saved: " + run.Name;
      }
      case TDownloadState::Failed: {
        run.Target->Discard(true);
        const std::string why = run.Download->FailureText();
        DoError(kPageDownloadFailed, 0,
                fmt::format("The download of \"{}\" from {} failed: {}.\n\nNothing was saved as {}.", run.Name,
                            run.Host, why, run.Target->FinalPath()));
        return "Download failed: " + run.Name + " (" + why + ")";
      }
      // Changed passes on three states, so this is the cancelled one. It gets a status text but no
      // error box.
      default:
        run.Target->Discard(true);
        return "Download stopped: " + run.Name;
    }
  }();
  DSA("TPageDownloads: %s", status);
  if (fPorts.StatusText) fPorts.StatusText(status);
  // The download may be in its own call: it goes from the event loop.
  const void* owner = &run;
  QTimer::singleShot(0, fContext.get(), [this, owner] {
    std::erase_if(fRuns, [owner](const auto& held) { return held.get() == owner; });
  });
}
