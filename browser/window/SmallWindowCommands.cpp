#include "browser/window/SmallWindowCommands.h"

#include "browser/chrome/FSplash.h"
#include "browser/chrome/FTextPad.h"
#include "browser/chrome/TimeSyncCommand.h"
#include "browser/chrome/TipOfTheDay.h"
#include "browser/window/EncryptFilesCommand.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "core/ErrorRec.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/pictures/OSkin.h"

TSmallWindowCommands::TSmallWindowCommands(TBrowserForm& window)
    : fWindow(window), fTimeSync(std::make_unique<TTimeSyncCommand>()) {}

TSmallWindowCommands::~TSmallWindowCommands() = default;

bool TSmallWindowCommands::Command(const std::string& handler) {
  if (handler == "miHelpAboutClick") {
    // One About window: a second click brings it forward. It frees itself
    // when closed.
    if (!fAbout) {
      fAbout = new TSplashForm(&fWindow);
      fAbout->SetSplashMode(false);
    }
    fAbout->show();
    fAbout->raise();
    fAbout->activateWindow();
  } else if (handler == "miHelpTipOfDayClick") {
    ShowTipOfTheDay(fWindow.Settings(), {}, DialogOwner());
  } else if (handler == "miViewTextPadClick") {
    if (fWindow.Chrome()) fWindow.Chrome()->OpenClipPad();
  } else if (handler == "miViewTimeCheckClick") {
    fTimeSync->Run(DialogOwner());
  } else if (handler == "miProjectEncryptFilesClick") {
    OpenEncryptFilesDialog(fWindow);
  } else if (handler == "miHelpSkinClick") {
    ChooseSkin();
  } else {
    return false;
  }
  return true;
}

// The current skin goes in any case; a picture that cannot be read leaves
// none, and the user is told why. Every window is painted again either way.
void TSmallWindowCommands::ChooseSkin() {
  std::string file;
  TFileDialogOptions options;
  options.Title = "Select 16 or 256 color skin graphic";
  options.Filter = "Graphic files|*.bmp;*.gif";
  ChooseOpenFile(options, file, DialogOwner());
  if (!SelectSkin(file)) ReportError(LastErr());
}
