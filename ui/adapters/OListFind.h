// A find-next / find-previous cursor over a list of items: the caller says
// which items match (OnMatch), hears which one was found (OnFound) and is
// asked whether to start over when the end is reached (OnWrap). The cursor
// keeps its position between calls, so repeated calls walk through every
// match. GUI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TListFind {
 public:
  using TMatchFn = std::function<void(TListFind& sender, void* item, bool& found)>;
  using TFoundFn = std::function<void(TListFind& sender, int index)>;
  using TWrapFn = std::function<void(void* owner, bool& restart)>;

  enum class TDirection { None, Forward, Backward };

  // The list is not owned and may change between calls.
  explicit TListFind(const std::vector<void*>* list = nullptr, void* owner = nullptr);

  void SetList(const std::vector<void*>* list) { fList = list; }
  void* Owner() const { return fOwner; }

  TMatchFn OnMatch;
  TFoundFn OnFound;
  TWrapFn OnWrap;  // owner, var restart

  void Reset() { fPosition = 0; }
  // Continues from the index in either direction.
  void SetPosition(int index);
  int Position() const { return fPosition; }
  bool AtStart() const { return fAtStart; }
  TDirection LastDirection() const { return fDirection; }

  // True when an item matched; false at the end of the list, also when the
  // cursor starts over (OnWrap answered restart, or there is no OnWrap).
  bool FindNext();
  bool FindPrevious();

 private:
  int Count() const { return fList ? static_cast<int>(fList->size()) : 0; }
  bool Matches(int index);
  // The end was reached: ask whether to start over at `restartIndex`.
  void Wrap(int restartIndex);

  const std::vector<void*>* fList;
  void* fOwner;
  bool fAtStart = true;
  TDirection fDirection = TDirection::None;
  int fPosition = 0;
};

// The words a find dialog's text stands for: the whole text as one entry
// when whole words are matched, else its blank-separated words in order,
// without empty entries.
std::vector<std::string> SplitFindText(const std::string& findText, bool wholeWord);
