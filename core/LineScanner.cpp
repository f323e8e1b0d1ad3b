/*
 * Cuts bytes into lines by searching the current window for CR and LF; the window is either the
 * caller's whole text or the block Fill read last. Next gathers a line that spans blocks over
 * several turns of its loop, and remembers a CR at the very end of a window so that its LF is not
 * taken for an empty line.
 */
#include "core/LineScanner.h"

#include <algorithm>
#include <cstring>

#include "core/Streams.h"

TLineScanner::TLineScanner(std::string_view text, size_t maxLine) : fText(text), fMaxLine(maxLine) {}

TLineScanner::TLineScanner(TStream& source, size_t maxLine)
    : fSource(&source), fBlock(kBlockSize), fMaxLine(maxLine) {}

bool TLineScanner::Fill() {
  if (!fSource) return false;
  const size_t n = fSource->Read(fBlock.data(), fBlock.size());
  fText = std::string_view(fBlock.data(), n);
  fPos = 0;
  return n > 0;
}

bool TLineScanner::Next(std::string& line) {
  line.clear();
  fCut = false;
  bool any = false;  // a byte or a line break of this line was seen
  for (;;) {
    // At the end of the input an unfinished last line is still given; right after a line break
    // `any` is false and the scan ends.
    if (fPos >= fText.size() && !Fill()) return any;
    if (fPendingCr) {  // the CR that ended the last line may pair with this LF
      fPendingCr = false;
      if (fText[fPos] == '\n') {
        ++fPos;
        continue;
      }
    }
    const char* start = fText.data() + fPos;
    const size_t left = fText.size() - fPos;
    const char* cr = static_cast<const char*>(std::memchr(start, '\r', left));
    const size_t crAt = cr ? static_cast<size_t>(cr - start) : left;
    // The LF search stops at the CR, so `end` is the nearer break: in "ab\ncd\r" crAt is 5 and end
    // is 2.
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', crAt));
    const size_t end = lf ? static_cast<size_t>(lf - start) : crAt;
    const size_t room = fMaxLine > line.size() ? fMaxLine - line.size() : 0;
    // Bytes beyond the limit are dropped, but the position still moves to the real line break.
    if (end > room) fCut = true;
    line.append(start, std::min(end, room));
    any = true;
    if (end == left) {  // no line break in this block: the line goes on in the next
      fPos = fText.size();
      continue;
    }
    fPos += end + 1;
    if (start[end] == '\r') {
      if (fPos < fText.size()) {
        if (fText[fPos] == '\n') ++fPos;
      } else {
        fPendingCr = true;
      }
    }
    return true;
  }
}

std::vector<std::string> SplitTextLines(std::string_view text, size_t maxLine) {
  std::vector<std::string> lines;
  TLineScanner scanner(text, maxLine);
  std::string line;
  while (scanner.Next(line)) lines.push_back(line);
  return lines;
}
