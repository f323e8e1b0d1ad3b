// The view frame's numbered commands and the page context menu's command
// ids, and which of them the browser host does. Pure tables, so the menus,
// the masks and their tests read one place.
#pragma once

#include <cstdint>
#include <string>

class IBrowserHost;

// The frame's commands (bit n of the masks is command n).
enum TFrameCommand : uint8_t {
  fcCut = 0,
  fcCopy = 1,
  fcPaste = 2,
  fcClearSelection = 3,
  fcSelectAll = 4,
  fcPrint = 5,
  fcPrintPreview = 6,
  fcPageSetup = 7,
  fcProperties = 8,
  fcSaveAs = 9,
  fcInternetOptions = 12,
  fcViewSource = 13,
  fcFind = 14,
};

// Masks while a document tab is current; bits 10 and 11 stand for "no
// document tab" (the main window's "&New Window" follows bit 11).
constexpr uint16_t kDocumentSupportedMask = 0x40F2;
constexpr uint16_t kDocumentEnabledMask = 0x40F0;
constexpr uint16_t kNoDocumentBits = 0x0C00;

// The page context menu's command ids.
enum : int {
  kMenuCopy = 15,
  kMenuCut = 16,
  kMenuPaste = 26,
  kMenuPrint = 27,
  kMenuProperties = 28,
  kMenuSelectAll = 31,
  kMenuViewSource = 2139,
  kMenuAddToFavorites = 2261,
  kMenuCopyBackground = 2265,
  kMenuCreateShortcut = 2266,
  kMenuSaveTargetAs = 2268,
  kMenuShowPicture = 2269,
  kMenuSavePictureAs = 2270,
  kMenuBack = 2282,
  kMenuForward = 2283,
  kMenuEncoding = 2292,
  kMenuRefresh = 2300,
  kMenuLeftToRight = 2350,
  kMenuRightToLeft = 2351,
  kMenuAutoDetect = 3699,
  kMenuFirstCodePage = 3609,
};

// Command status bits.
enum : uint32_t { kCmdSupported = 1, kCmdEnabled = 2, kCmdLatched = 4 };

// The host's command for a frame command or a menu command id; -1 when the
// host does not do it (the frame does, or nobody).
int HostCommandOfFrameCommand(int command);
int HostCommandOfMenuCommand(int id);

// The frame commands the view frame does on a browser tab's page with its
// own dialogs (print, preview, page setup, find): offered for every browser
// tab, enabled while the tab shows a document.
bool IsPageDialogCommand(int command);

// What the frame does itself for a menu command id.
enum class TOwnMenuCommand { None, Properties, CreateShortcut, AddToFavorites, Encoding, Print, CopyBackground };
TOwnMenuCommand OwnMenuCommandOf(int id);

// The text of an Internet shortcut (".url", an INI file) and of a desktop
// link (".desktop") to the URL.
std::string InternetShortcutText(const std::string& url);
std::string DesktopLinkText(const std::string& url, const std::string& title);
