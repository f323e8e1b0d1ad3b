// Splits bytes into text lines at CR, LF or CR LF, from memory or read from
// a stream in blocks. A line longer than MaxLine bytes is cut there and the
// rest of it skipped, so a hostile file without line breaks never makes a
// line as large as itself. Bytes are kept as they are.
//
// The shortcut readers and the bookmark-file reader share it so that every
// text file the program scans for entries is split the same way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TStream;

class TLineScanner {
 public:
  static constexpr size_t kMaxLine = size_t{1} << 20;  // 1 MiB
  static constexpr size_t kBlockSize = 64 * 1024;

  // Over bytes in memory (not copied: they must outlive the scanner).
  explicit TLineScanner(std::string_view text, size_t maxLine = kMaxLine);
  // Over a stream read from its position on in blocks (not owned).
  explicit TLineScanner(TStream& source, size_t maxLine = kMaxLine);

  // The next line without its line break; false after the last line. A
  // final line break does not start another, empty line.
  bool Next(std::string& line);
  // Whether the last line given had to be cut.
  bool LastLineCut() const { return fCut; }

 private:
  bool Fill();  // reads the next block of the stream; false at its end

  TStream* fSource = nullptr;
  std::string_view fText;
  size_t fPos = 0;
  std::vector<char> fBlock;
  size_t fMaxLine;
  bool fPendingCr = false;  // a block ended with CR: an LF at the next one's start belongs to it
  bool fCut = false;
};

// Every line of the text, split as above.
std::vector<std::string> SplitTextLines(std::string_view text, size_t maxLine = TLineScanner::kMaxLine);
