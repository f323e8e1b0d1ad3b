// The page of a document as the page setup dialog reads and writes it:
// paper size and margins in twips, and the position of the paper in the
// dialog's list (kept in the document file).
#pragma once

struct TPageValues {
  int Width = 11906;  // A4
  int Height = 16837;
  int MarginL = 1440, MarginT = 1440, MarginR = 1440, MarginB = 1440;
  int PaperIndex = 0;

  bool operator==(const TPageValues&) const = default;
};
