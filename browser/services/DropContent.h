// What a drag over the main window carries, read the way each of the
// window's drop targets reads it: in the first format the data offers that
// the target takes (the source's order first, then the target's table), and
// the rules by which each target takes or refuses it. The data comes from
// any program, so nothing here trusts it: a text is a URL only when it
// parses as one, and a file list holds only names the drop bridge read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/dragdrop/DataObject.h"

struct TDropContent {
  uint16_t Format = 0;  // the format read; 0: nothing the target takes
  std::string Text;     // from a text or URL format
  std::vector<std::string> Files;

  bool IsUrl() const;  // a text that parses as a URL
};

// The address box takes HTML first (and so refuses what offers it before
// its text), then files, text and URLs; the other targets files, text, URLs.
std::vector<TFormatEtc> AddressBoxFormats();
std::vector<TFormatEtc> WindowDropFormats();

// The content in the first matching format; Format 0 when there is none or
// its data cannot be read.
TDropContent ReadDropContent(IDataObject& data, const std::vector<TFormatEtc>& formats);
// The same from a block already fetched in `format` (a drag-over's).
TDropContent DropContentOf(uint16_t format, const TGlobalHandle& block);

// What each target opens or adds; empty or false: the target refuses.
// The address box: the URL, or the first file.
std::string AddressBoxItem(const TDropContent& content);
// The tab strip: the URL, or every file.
std::vector<std::string> TabStripItems(const TDropContent& content);
// The bookmark panes: a URL, or files of which at least one is an Internet
// shortcut or a bookmark file.
bool BookmarkPaneTakes(const TDropContent& content);
// The Resources pane: at least one file.
bool ResourcesPaneTakes(const TDropContent& content);
// The status bar's clip pad: the text of a text or URL format.
std::string ClipPadItem(const TDropContent& content);

// A file the bookmark import reads: an Internet shortcut (".url", any
// case) or a bookmark file ("bookmark*.htm").
bool IsShortcutFile(const std::string& file);
bool IsBookmarkListFile(const std::string& file);
