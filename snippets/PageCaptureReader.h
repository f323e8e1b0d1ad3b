// Reading what a capture needs of a page shown in the program's browser,
// through the browser host: the focused frame's selection (HTML and text),
// and a page's title, META data, date, referrer and body text length. Each
// read goes on when the frame answers; a frame whose document changes first
// never answers, and then `done` never runs.
#pragma once

#include <functional>
#include <string>

#include "snippets/PageInfoNote.h"

class IBrowserHost;
struct TFrameSnapshot;

struct TPageSelection {
  std::string Html, Text;
  TCapturePageFacts Page;  // of the document the selection is in
};

// The facts a frame report carries; BodyTextLength stays -1.
TCapturePageFacts PageFactsOf(const TFrameSnapshot& frame);

// The selection of the focused frame (the top page when none has the focus);
// ok is false when that document is not loaded or nothing is selected.
void ReadPageSelection(IBrowserHost& host, std::function<void(bool ok, const TPageSelection& selection)> done);

// The facts of the document showing `url`: the top page when it has no
// frames, else the first loaded FRAME, then IFRAME, one level down; found is
// false (and the length -1) when none shows it.
void ReadPageFacts(IBrowserHost& host, const std::string& url,
                   std::function<void(bool found, const TCapturePageFacts& page)> done);
