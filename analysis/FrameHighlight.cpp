/*
 * Puts keyword marks into one frame and takes them out again, through asynchronous host calls.
 * Highlighting from statistics swaps the whole body for a prepared copy and then asks the frame
 * for the names of its marks. The user's words are marked by the frame's own script, which reports
 * hits in parts and has a call of its own to undo them. Once a pass starts, the status sink hears
 * of its start and its outcome.
 */
#include "analysis/FrameHighlight.h"

#include <memory>
#include <utility>

#include "analysis/FindStats.h"
#include "core/OKeywordStat.h"
#include "web/host/BrowserHost.h"
#include "web/host/FrameProtocol.h"

namespace {

bool BlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

struct THighlightTexts {
  const char* Before;
  const char* After;
  const char* Failed;
};
constexpr THighlightTexts kOnTexts{"Highlighting document keywords...", "Keyword highlighting complete",
                                   "Error highlighting document keywords"};
constexpr THighlightTexts kOffTexts{"Removing keyword highlighting...", "Keyword highlighting removed",
                                    "Error removing keyword highlighting"};

}  // namespace

void HighlightFrame(IBrowserHost& host, int frameId, const TKeywordStats& stats, bool on, float controlVersion,
                    TFindStatusSink status, THighlightDone done) {
  const std::string& body = on ? stats.HighlightedText : stats.TextCopy;
  TFrameSnapshot frame;
  // Checked before the first status text, so a refused pass leaves the status line as it was.
  if (BlankText(body) || !host.Frame(frameId, frame) || !(frame.Ready || frame.Complete) || frame.Frameset) {
    if (done) done(false, {});
    return;
  }
  const THighlightTexts& texts = on ? kOnTexts : kOffTexts;
  if (status) status(texts.Before);
  // The answers come later: the pass keeps what it needs by value.
  auto finish = [&host, frameId, on, texts, status, done](bool ok, const std::string&) {
    if (status) status(ok ? texts.After : texts.Failed);
    if (!on || !ok) {
      if (done) done(ok, {});
      return;
    }
    host.CallFrame(frameId, "hits", [done](bool answered, const std::string& answer) {
      std::vector<std::string> names;
      // The body is already replaced at this point, so a frame that does not answer still counts
      // as success, with no names.
      if (answered) ParseHitNames(answer, names);
      if (done) done(true, names);
    });
  };
  if (controlVersion == 4.0f) host.CallFrame(frameId, "setbody", std::string(), [](bool, const std::string&) {});
  host.CallFrame(frameId, "setbody", body, finish);
}

void MarkWordsInFrame(IBrowserHost& host, int frameId, const TFindTerms& terms, TFindStatusSink status,
                      TFoundPieceSink piece, TMarksMade done) {
  if (status) status(kOnTexts.Before);
  host.CallFrameInParts(
      frameId, "findwords", FindWordsPayload(terms),
      [piece](bool, const std::string& text) {
        std::vector<std::string> found, names;
        if (piece && ParseFoundMarks(text, found, names)) piece(found, names);
      },
      [piece, status, done](bool ok, const std::string& text) {
        // The closing answer can bring the last hits along with the names of the marks made, so
        // the hits go to piece before done runs. An answer that does not parse turns the outcome
        // into a failure.
        std::vector<std::string> found, names, marks;
        ok = ok && ParseFoundMarks(text, found, names, &marks);
        if (ok && piece) piece(found, names);
        if (status) status(ok ? kOnTexts.After : kOnTexts.Failed);
        if (done) done(ok, marks);
      });
}

void UnmarkFrame(IBrowserHost& host, int frameId, TFindStatusSink status, std::function<void(bool ok)> done) {
  if (status) status(kOffTexts.Before);
  host.CallFrame(frameId, "unmark", [status, done](bool ok, const std::string&) {
    if (status) status(ok ? kOffTexts.After : kOffTexts.Failed);
    if (done) done(ok);
  });
}
