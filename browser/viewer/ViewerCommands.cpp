/*
 * Sorts command numbers by who carries them out, and builds the text of link files. Frame commands
 * and menu ids are separate numberings, so each has its own lookup to host commands, where -1
 * means the host is not asked; a menu id the frame handles itself is found by OwnMenuCommandOf
 * instead. The functions keep no state.
 */
#include "browser/viewer/ViewerCommands.h"

#include <algorithm>

#include "core/TextUtils.h"

int HostCommandOfFrameCommand(int command) {
  switch (command) {
    case fcCut: case fcCopy: case fcPaste: case fcClearSelection: case fcSelectAll: case fcSaveAs: case fcViewSource:
      return command;  // the host numbers them alike
    default:
      return -1;
  }
}

// Editing ids are translated to frame command numbers, so kMenuCopy (15) gives fcCopy (1), while
// the ids in the second group go to the host unchanged.
int HostCommandOfMenuCommand(int id) {
  switch (id) {
    case kMenuCut: return fcCut;
    case kMenuCopy: return fcCopy;
    case kMenuPaste: return fcPaste;
    case kMenuSelectAll: return fcSelectAll;
    case kMenuViewSource: return fcViewSource;
    case kMenuSaveTargetAs: case kMenuShowPicture: case kMenuSavePictureAs: case kMenuBack: case kMenuForward:
    case kMenuRefresh:
      return id;
    default:
      return -1;
  }
}

bool IsPageDialogCommand(int command) {
  return command == fcPrint || command == fcPrintPreview || command == fcPageSetup || command == fcFind;
}

TOwnMenuCommand OwnMenuCommandOf(int id) {
  switch (id) {
    case kMenuPrint: return TOwnMenuCommand::Print;
    case kMenuProperties: return TOwnMenuCommand::Properties;
    case kMenuCreateShortcut: return TOwnMenuCommand::CreateShortcut;
    case kMenuAddToFavorites: return TOwnMenuCommand::AddToFavorites;
    case kMenuEncoding: return TOwnMenuCommand::Encoding;
    case kMenuCopyBackground: return TOwnMenuCommand::CopyBackground;
    default:
      // The code pages cover 3609 to 3698, and kMenuAutoDetect is 3699, one past that range, so it
      // needs its own test.
      return id == kMenuAutoDetect || id >= kMenuFirstCodePage && id < kMenuFirstCodePage + 90
                 ? TOwnMenuCommand::Encoding
                 : TOwnMenuCommand::None;
  }
}

// Values go on one line: line breaks would start keys of their own.

std::string InternetShortcutText(const std::string& url) {
  return "[InternetShortcut]\r\nURL=" + OneLine(url) + "\r\n";
}

std::string DesktopLinkText(const std::string& url, const std::string& title) {
  return "[Desktop Entry]\nType=Link\nName=" + OneLine(title) + "\nURL=" + OneLine(url) + "\nIcon=text-html\n";
}
