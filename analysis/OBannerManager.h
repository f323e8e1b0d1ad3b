// The banner the control bar rotates: downloads the banner list and its
// pictures on a worker thread of its own ("banner"), keeps them in the
// banner cache, and once a second counts down to the next banner, which it
// hands to OnShowBanner on the GUI thread. With nothing cached it shows the
// built-in default banner every 10 seconds.
#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "analysis/BannerCache.h"

class THttpWorker;

struct TBannerShown {
  std::string Name;  // the picture's URL; "default" for the built-in banner
  std::string AltText, LinkURL;
  std::string Picture;  // GIF bytes
};

class TBannerManager : public QObject {
 public:
  struct TOptions {
    TLocalCache::TRandom Random;  // default: a generator seeded once
    TClock Clock;                 // default: NowUTC
    std::string DefaultLink;      // the default banner's link (the home site)
  };

  explicit TBannerManager(TOptions options);
  ~TBannerManager() override;

  void SetCacheFile(const std::string& path);
  // The first call starts the rotation: the first banner after 10 seconds.
  void Start();
  void EnableRotation(bool on);
  // Downloads the banner list at the URL (http or https only).
  void LoadList(const std::string& url);

  // GUI thread; the receiver copies what it keeps.
  std::function<void(const TBannerShown&)> OnShowBanner;
  // After a list was read (the caller records the time it was updated).
  std::function<void()> OnListLoaded;

  int32_t Countdown() const { return fCountdown; }
  bool RotationOn() const { return fTimer.isActive(); }
  // One second of the rotation (the timer's tick).
  void Tick();
  TLocalCache& Cache() { return *fCache; }
  // Downloads started and not yet ended.
  int Pending() const { return fPending; }

  static std::string DefaultBannerPicture();
  static constexpr const char* kDefaultAltText = "Click here for latest news and info";

 private:
  void ShowNext();
  void Download(const std::string& url, bool list);

  TOptions fOptions;
  std::unique_ptr<TLocalCache> fCache;
  std::unique_ptr<THttpWorker> fWorker;
  QTimer fTimer;
  int32_t fCountdown = -1;
  bool fStarted = false;
  std::atomic<int> fPending{0};
};
