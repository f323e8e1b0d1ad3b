// The events of the start-up information check (the product site's news,
// banner, version and update notices), as the main window answers them.
// The check itself comes later; it calls these members, and tests call them
// as a fake check would.
//
// Nothing a web site sends is stored or run: new home and status addresses
// are traced only, there is no update download, and a newer version only
// offers to open the download page. Pages open only for http and https.
#pragma once

#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/FBase.h"

struct TStartupInfoEvents {
  std::function<void(const std::string& url, double newsLastRead)> OpenNewsPage;
  std::function<void(const std::string& url)> BannerList;
  std::function<void(const std::string& url, double newsLastRead)> NewsPage;
  std::function<void(const std::string& url)> HomePageChanged;
  std::function<void(const std::string& latest, const std::string& current, const std::string& url)> NewerVersion;
  // Returns the pressed button as a flag (below), 0 when closed without one.
  std::function<int(const std::string& text, int flags)> MessageBox;
  std::function<void(const std::string& text)> BannerFeed;
  std::function<void(int value)> BannerEnable;
  std::function<void(const std::string& url)> StatusAddress;
};

// Button flags of the check's message boxes (low byte).
constexpr int kCheckOk = 1, kCheckCancel = 2, kCheckYes = 4, kCheckNo = 8, kCheckAbort = 16, kCheckRetry = 32,
              kCheckIgnore = 64, kCheckAll = 128;

// The box type of the flags: 0x8000 confirmation, else 0x4000 information,
// 0x2000 error, 0x1000 warning, else confirmation.
TMsgDlgType StartupCheckBoxType(int flags);
// The buttons of the low byte (0: OK alone).
QMessageBox::StandardButtons StartupCheckButtons(int flags);
// The flag of a pressed button; 0 for a box closed without one.
int StartupCheckPressed(int button);
// Shows the check's box and returns the flag of the pressed button.
int StartupCheckMessageBox(const std::string& text, int flags);
