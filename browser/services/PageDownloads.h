// The engine's downloads as the user gets them: a link or picture saved
// from the page menu, a link to a file the engine does not show, and the
// page itself saved with Project > "Save As...".
//
// Each asks where to save with the program's save dialog (the server's
// name made safe, in the downloads folder; a page in the format chosen:
// web archive, complete page or HTML only), which asks before a file is
// replaced. The engine writes into a staging folder beside the chosen name
// (DownloadTarget.h) and the finished file is moved into place, so a failed
// or stopped download leaves nothing under the chosen name and earlier
// files untouched. Each running download is an entry of the transfer list
// (kind 2: a download) with its progress and speed, stopped by the list's
// Stop. The end is said in the status bar; a failure also in an error box
// that says why. Nothing downloaded is ever opened or run.
//
// GUI thread only. The engine's handler is Handle; while it exists the
// object must outlive no transfer list it writes to (Detach lets go).
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "web/host/BrowserHost.h"

class TDownloadStatus;
class TDownloadTarget;

constexpr uint16_t kPageDownloadFailed = 5150;
constexpr uint16_t kPageDownloadNotSaved = 5151;
constexpr uint32_t kPageDownloadKind = 2;  // a download, as the transfer list counts them

struct TPageDownloadPorts {
  // The transfer list the downloads are shown in; null: none.
  std::function<TDownloadStatus*()> Transfers;
  std::function<void(const std::string& text)> StatusText;
};

class TPageDownloads {
 public:
  explicit TPageDownloads(TPageDownloadPorts ports);
  // Stops every running download; nothing of them is left.
  ~TPageDownloads();

  // The engine's download handler: asks where, then runs the download.
  void Handle(const std::shared_ptr<IDownload>& download);
  // Runs a requested download into the file chosen (a page in the format);
  // false when the file's folder takes none (said in an error box).
  bool Run(const std::shared_ptr<IDownload>& download, const std::string& path, TPageSaveFormat format);
  // Downloads accepted and not ended.
  int Running() const;
  // How often the list's texts and progress are brought up to date.
  void SetTickInterval(int ms) { fTick.setInterval(ms); }

 private:
  struct TRun;
  bool ChooseTarget(IDownload& download, std::string& path, TPageSaveFormat& format);
  void Changed(TRun* run);
  void Finish(TRun& run);
  void Tick();
  void Show(TRun& run);
  void Stop(const void* owner);
  TRun* Find(const void* owner);

  TPageDownloadPorts fPorts;
  std::vector<std::unique_ptr<TRun>> fRuns;
  QTimer fTick;
  std::unique_ptr<QObject> fContext;  // later steps, gone with the object
};
