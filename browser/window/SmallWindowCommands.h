// The menu commands that open the browser's small windows: "About...",
// "Tip of the day...", "ClipPad...", "Internet Time Sync...", "Encrypt
// Files..." and "Select Skin...". The window forwards the handlers its other commands do not
// carry out.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "browser/chrome/FSplash.h"

class TBrowserForm;
class TTimeSyncCommand;

class TSmallWindowCommands {
 public:
  explicit TSmallWindowCommands(TBrowserForm& window);
  ~TSmallWindowCommands();

  // False for a handler that is not one of these.
  bool Command(const std::string& handler);

 private:
  // "Select Skin...": the open dialog for a picture to tile the windows with.
  void ChooseSkin();

  TBrowserForm& fWindow;
  std::unique_ptr<TTimeSyncCommand> fTimeSync;  // one check at a time
  QPointer<TSplashForm> fAbout;                  // while the About window is open
};
