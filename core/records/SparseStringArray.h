// Strings kept by integer index, sorted ascending by index. The lowest and
// highest index given at creation are stored, not enforced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TSparseStringRec {
  int32_t Index = 0;
  std::string Text;
  bool operator==(const TSparseStringRec&) const = default;
};

class TSparseStringArray {
 public:
  TSparseStringArray(int32_t lowest, int32_t highest) : fLowest(lowest), fHighest(highest) {}

  std::string GetString(int32_t index) const;  // empty when absent
  void SetString(int32_t index, const std::string& text);  // replaces or inserts in order
  void Clear() { fItems.clear(); }
  const std::vector<TSparseStringRec>& Items() const { return fItems; }
  int32_t Lowest() const { return fLowest; }
  int32_t Highest() const { return fHighest; }
  bool operator==(const TSparseStringArray&) const = default;

 private:
  bool Find(int32_t index, size_t& at) const;
  int32_t fLowest, fHighest;
  std::vector<TSparseStringRec> fItems;
};
