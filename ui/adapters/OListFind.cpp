/*
 * Walks a list of untyped items with a cursor that rests one step beyond the last match, in the
 * direction of the search. FindNext and FindPrevious scan from there through Matches, which asks
 * OnMatch and reports to OnFound, and they turn to Wrap when nothing matched. The direction of the
 * last search is kept so that a change of direction can correct the position first.
 */
#include "ui/adapters/OListFind.h"

#include "core/debug.h"

TListFind::TListFind(const std::vector<void*>* list, void* owner) : fList(list), fOwner(owner) {}

void TListFind::SetPosition(int index) {
  fPosition = index;
  // Without a direction neither search shifts the cursor, so the item at the index itself is
  // tested first.
  fDirection = TDirection::None;
}

bool TListFind::Matches(int index) {
  bool found = false;
  OnMatch(*this, (*fList)[index], found);
  if (found && OnFound) OnFound(*this, index);
  return found;
}

void TListFind::Wrap(int restartIndex) {
  DS("No match found, resetting");
  if (OnWrap) {
    bool restart = false;
    OnWrap(fOwner, restart);
    if (!restart) return;
  }
  fPosition = restartIndex;
  fAtStart = true;
  // Only an asked restart shows the first item again; a silent one just rewinds.
  if (OnWrap && Count() > 0 && OnFound) OnFound(*this, restartIndex);
}

bool TListFind::FindNext() {
  DS("TListFind.FindNext");
  DSA("fCurrentFindItem=%d", fPosition);
  // The last search went backward and stopped before its find: step past it.
  if (fDirection == TDirection::Backward) fPosition += 2;
  // A backward find at 5 left the cursor at 4, so the step above makes it 6.
  if (fPosition < 0) fPosition = 0;
  bool result = false;
  if (OnMatch) {
    fAtStart = false;
    for (int i = fPosition; i < Count(); ++i) {
      if (Matches(i)) {
        fPosition = i + 1;
        result = true;
        break;
      }
    }
  }
  if (!result) Wrap(0);
  fDirection = TDirection::Forward;
  DSA("TListFind.FindNext=%s", BoolText[result]);
  return result;
}

bool TListFind::FindPrevious() {
  DS("TListFind.FindPrevious");
  DSA("fCurrentFindItem=%d", fPosition);
  // The last search went forward and stopped past its find: step before it.
  if (fDirection == TDirection::Forward) fPosition -= 2;
  if (fPosition >= Count()) fPosition = Count() - 1;
  bool result = false;
  if (OnMatch) {
    fAtStart = false;
    for (int i = fPosition; i >= 0; --i) {
      if (Matches(i)) {
        fPosition = i - 1;
        result = true;
        break;
      }
    }
  }
  if (!result) Wrap(Count() - 1);
  fDirection = TDirection::Backward;
  DSA("TListFind.FindPrevious=%s", BoolText[result]);
  return result;
}

std::vector<std::string> SplitFindText(const std::string& findText, bool wholeWord) {
  if (wholeWord) return {findText};
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= findText.size()) {
    size_t end = findText.find(' ', start);
    if (end == std::string::npos) end = findText.size();
    // Two blanks in a row enclose an empty piece, which is skipped: "a  b" gives a and b.
    if (end > start) words.push_back(findText.substr(start, end - start));
    start = end + 1;
  }
  return words;
}
