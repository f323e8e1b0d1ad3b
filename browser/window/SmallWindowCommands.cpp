#include "browser/window/SmallWindowCommands.h"

#include "browser/chrome/FSplash.h"
#include "browser/chrome/FTextPad.h"
#include "browser/chrome/TimeSyncCommand.h"
#include "browser/chrome/TipOfTheDay.h"
#include "browser/window/EncryptFilesCommand.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "ui/forms/WindowHelpers.h"

TSmallWindowCommands::TSmallWindowCommands(TBrowserForm& window)
    : fWindow(window), fTimeSync(std::make_unique<TTimeSyncCommand>()) {}

TSmallWindowCommands::~TSmallWindowCommands() = default;

bool TSmallWindowCommands::Command(const std::string& handler) {
  if (handler == "miHelpAboutClick") {
    // It frees itself when closed.
    auto* about = new TSplashForm(&fWindow);
    about->SetSplashMode(false);
    about->show();
  } else if (handler == "miHelpTipOfDayClick") {
    ShowTipOfTheDay(fWindow.Settings(), {}, DialogOwner());
  } else if (handler == "miViewTextPadClick") {
    if (fWindow.Chrome()) fWindow.Chrome()->OpenClipPad();
  } else if (handler == "miViewTimeCheckClick") {
    fTimeSync->Run(DialogOwner());
  } else if (handler == "miProjectEncryptFilesClick") {
    OpenEncryptFilesDialog(fWindow);
  } else {
    return false;
  }
  return true;
}
