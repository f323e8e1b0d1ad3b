// TRVFindHelper: find-next and find-previous over the rows of a report view
// in the order the view shows them. The adapter that owns it gives the
// match test (OnMatch of Find) and the view; the find dialog sets the find
// text and its options before each search. At the end of the rows the user
// is asked "Finished searching - reset?"; only Yes starts over (and shows
// the first, or last, row). GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "ui/adapters/OListFind.h"

class TReportView;

class TRVFindHelper {
 public:
  TRVFindHelper();

  std::string FindText;
  bool MatchCase = false;
  bool WholeWord = false;
  TListFind Find;
  TReportView* View = nullptr;   // not owned
  std::vector<void*> Rows;       // the data rows of the last search, in display order

  bool FindNext();
  bool FindPrevious();
  // The next search starts at the first row.
  void Reset() { Find.Reset(); }

 private:
  bool Search(bool forward);
  void ShowFound(int index);
};
