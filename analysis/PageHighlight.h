// The highlighting of every frame of a page, on or off, in one pass: the
// frames are done from the last to the first and their marks kept in their
// records. Marks a frame's own search made (TFrameKeywords::MarkedByPage)
// only go off here. The page is Busy until the last frame answered or `timeoutMs`
// passed (an answer for a document that went never comes); then `done`
// runs once, unless the page was freed meanwhile. A pass asked for while
// one runs does nothing. GUI thread only.
#pragma once

#include <functional>

#include "analysis/FrameHighlight.h"

class IBrowserHost;
class TPageFrames;

void HighlightPage(IBrowserHost& host, TPageFrames& page, bool on, float controlVersion, TFindStatusSink status,
                   std::function<void()> done, int timeoutMs = 10000);
