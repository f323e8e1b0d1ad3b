// One frame's keyword highlighting on the browser host: the frame's body is
// replaced by the statistics' highlighted copy (or, to switch it off, by the
// body as it was scanned) and the marks are read back. The user's own words
// are instead found and marked by the frame's script itself, in slices, the
// hits coming back in pieces as it finds them; such marks are taken out
// again by the script too. The host's calls are asynchronous; `done` runs
// once with the outcome, or never when the frame's document went first. GUI
// thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class IBrowserHost;
class TKeywordStats;
struct TFindTerms;

// The status line texts of a pass, as the window shows them.
using TFindStatusSink = std::function<void(const std::string& text)>;
// ok: the body was replaced; the marks' names when switching on.
using THighlightDone = std::function<void(bool ok, const std::vector<std::string>& hits)>;

// `controlVersion` is the engine level (core/BrowserVersion.h): at exactly
// 4.0 the body is emptied before it is replaced, as that engine needs.
// Nothing is called when there is nothing to put in, or the frame is not
// parsed yet or is a FRAMESET page; then `done` runs at once with false.
void HighlightFrame(IBrowserHost& host, int frameId, const TKeywordStats& stats, bool on, float controlVersion,
                    TFindStatusSink status, THighlightDone done);

// The terms found and marked by the frame's script: `piece` gets each piece
// of hits in document order (the found texts new in it, its hits' names),
// then `done` runs with the names of the marks made (false when the frame
// could not search).
using TFoundPieceSink = std::function<void(const std::vector<std::string>& found, const std::vector<std::string>& names)>;
using TMarksMade = std::function<void(bool ok, const std::vector<std::string>& marks)>;
void MarkWordsInFrame(IBrowserHost& host, int frameId, const TFindTerms& terms, TFindStatusSink status,
                      TFoundPieceSink piece, TMarksMade done);
// Takes away the marks the frame's script made; `done` gets the outcome.
void UnmarkFrame(IBrowserHost& host, int frameId, TFindStatusSink status, std::function<void(bool ok)> done);
