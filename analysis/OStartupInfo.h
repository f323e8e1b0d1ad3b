// The start-up information check: one HEAD request to the product site's
// status address, whose "kvr" answer lines say what is new (a newer
// version, a newer start page, local files, news, FAQ and help file, a
// banner list, new site addresses). The check refreshes the local files in
// the data folder, asks before the FAQ and help downloads and hands the
// rest to the main window through its events. It also posts the
// installation count once per run.
//
// What a web site sends never runs and never leaves the data folder: a
// newer version only offers its download page (the window opens it in a
// tab), local files go only into safe relative folders of the data folder
// with safe names, are never executable (by name or by content) and get
// the mode the user's new files get (0666 less the umask).
//
// Threads: the requests run on a worker thread ("startup"); reading an
// answer, the questions, the files written and every event happen on the
// thread that made the check (the GUI thread).
#pragma once

#include <QObject>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/StartupInfoValues.h"

class THttpWorker;
class TDownloadInfo;

class TStartupInfoCheck {
 public:
  // Button flags of the questions (the pressed one is answered).
  static constexpr int kOk = 1, kYes = 4, kAbort = 16, kRetry = 32;
  static constexpr int kAskYesNo = 0x800C, kInformation = 0x4001, kError = 0x2001, kErrorRetry = 0x2030;
  // The largest file the check downloads (start page, FAQ, help, local
  // files): a site that sends more is refused, so an endless or huge answer
  // never fills the memory or the disk.
  static constexpr int64_t kMaxFileBytes = int64_t{32} << 20;

  struct TEvents {
    std::function<void(const std::string& url)> OnShowPage;  // ProductReadmeURL
    // A newer version: the main window asks and opens the download address.
    std::function<void(const std::string& latest, const std::string& current, const std::string& url)> OnNewerVersion;
    std::function<void(const std::string& url)> OnBannerList;
    std::function<void(const std::string& url)> OnNews;  // LastNews was set first
    std::function<void(const std::string& url)> OnWebHome;
    std::function<void(const std::string& path)> OnLocalHomeSaved;
    std::function<int(const std::string& text, int flags)> OnMessageBox;
    std::function<void(const std::string& url)> OnBannerFeed;
    std::function<void(bool ok)> OnInfoResult;
    std::function<void(const std::string& url)> OnWebStatusUrl;
    std::function<void()> OnHelpReplaced;  // the help tabs close before the new help file is put in place
    std::function<void(const std::string& path)> OnFileSaved;  // every local file written
  };

  // What the installation count sends and where.
  struct TCount {
    std::string Url;
    int32_t Day = 0;  // whole days since 30 Dec 1899
    std::string InstallGuid, ProductGuid, Version;
    uint32_t Flags = 0;                // bit 0: counted before
    std::function<bool()> Connected;   // empty or "unknown": connected
    std::function<void()> OnCounted;   // the POST succeeded: set bit 0 and save
  };

  TStartupInfoCheck(std::string agentName, std::string dataFolder, std::string ownVersion, TEvents events);
  ~TStartupInfoCheck();
  TStartupInfoCheck(const TStartupInfoCheck&) = delete;
  TStartupInfoCheck& operator=(const TStartupInfoCheck&) = delete;

  // Starts the HEAD request (discarded while one runs).
  void RequestInfo(const std::string& url);
  // The installation count: once per run, only while bit 0 is clear.
  void CountInstallation(const TCount& count);

  bool Quiet = false;
  int64_t MaxFileBytes = kMaxFileBytes;
  double LastNews = 0;          // loaded from NewsLastRead by the window
  double BannerFileUpdated = 0;  // the setting
  std::string OwnVersionText, RemoteVersionText;
  // Test hook: called once a local file is created, before it is written;
  // false fails the write.
  std::function<bool(const std::string& dest)> WriteHook;

  // Requests still held (the worker's list); for tests.
  int RunningRequests() const;

 private:
  void Start(std::unique_ptr<TDownloadInfo> request);
  void Release(TDownloadInfo* request);
  void ProcessInfo(int status, const std::vector<std::string>& values, int redirects);
  void StartHead(const std::string& url, int redirects);
  void FetchText(const std::string& url, const std::string& dest, std::function<void(const std::string&)> save);
  void FetchBinary(const std::string& url, const std::string& dest,
                   std::function<void(const std::string& temp)> save);
  void DownloadError(const TDownloadInfo& request);
  enum class TFileWrite { Written, NotCreated, NotWritten };
  TFileWrite WriteFile(const std::string& dest, const std::string& text);
  TFileWrite CopyInto(const std::string& temp, const std::string& dest);
  void SaveStartPage(const std::string& dest, const std::string& text);
  void SaveLocalFile(const std::string& dest, const std::string& temp);
  void SaveFAQ(const std::string& dest, const std::string& text);
  void InstallHelp(const std::string& dest, const std::string& temp);
  int Ask(const std::string& text, int flags);
  // Runs on the GUI thread later (dropped once the check is gone).
  void ToGui(std::function<void()> task);

  const std::string fAgent, fDataFolder;
  TEvents fEvents;
  std::unique_ptr<QObject> fGui;
  std::unique_ptr<THttpWorker> fWorker;
  std::vector<std::unique_ptr<TDownloadInfo>> fRequests;  // worker thread only
  bool fCounting = false;
  std::shared_ptr<std::atomic<int>> fHeld;
};
