// Differential test: random appends, edits, deletes, key finds and locates
// on two indexes, with blobs from 0 to 20 KB, against a plain in-memory
// model. The table is flushed and checked (every structure, and every row
// against the model) every 1000 operations and closed and reopened every
// 5000. The normal run does 20,000 operations; the 200,000-operation run
// is registered under the CTest label "long".
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/TextCase.h"
#include "tests/storage/TableTestUtil.h"

using namespace tabletest;

namespace {

struct TRow {
  std::string Name;
  int32_t Num;
  std::string Data;
};

// Each step that changes a row changes table and model alike, and each search takes its expected
// answer from the model. All random draws come from rng_, so a seed repeats its run while the
// table behaves the same.
class TDifferential {
 public:
  explicit TDifferential(uint32_t seed) : rng_(seed) {}

  void Run(int operations) {
    path_ = TablePath();
    t_.FieldDefs().Add("ID", ftAutoInc);
    t_.FieldDefs().Add("Name", ftString, 24);
    t_.FieldDefs().Add("Num", ftInteger);
    t_.FieldDefs().Add("Data", ftBlob);
    t_.IndexDefs().Add("ByName", "Name", ixCaseInsensitive);
    t_.IndexDefs().Add("ByNum", "Num");
    ASSERT_TRUE(t_.CreateTable(path_, 1));
    for (int op = 1; op <= operations; ++op) {
      Step();
      // An ASSERT inside a helper returns only from that helper, so the loop must look for the
      // failure itself or it would go on with table and model out of step.
      if (testing::Test::HasFatalFailure()) return;
      if (op % 1000 == 0) {
        ASSERT_TRUE(t_.Flush()) << LastErr().Text;
        CheckAll(op);
        if (testing::Test::HasFatalFailure()) return;
      }
      if (op % 5000 == 0) {
        ASSERT_TRUE(t_.Close());
        ASSERT_TRUE(t_.Open(path_)) << LastErr().Text;
        CheckAll(op);
        if (testing::Test::HasFatalFailure()) return;
      }
    }
    ASSERT_TRUE(t_.Close());
  }

 private:
  std::string RandomName() {
    static const char* const stems[] = {"alpha", "Beta", "gamma", "DELTA", "\xc3\xa9t\xc3\xa9", "zulu", "x", "",
                                        "\xd0\xb4\xd0\xbe\xd0\xbc", "omega", "Mid", "mid"};
    // Twelve stems with 150 numbers make duplicates likely once there are many rows. "Mid7" and
    // "mid7" differ only in case, and the empty stem leaves a name of digits.
    std::string name = stems[rng_() % std::size(stems)];
    name += std::to_string(rng_() % 150);
    for (char& c : name)
      if (rng_() % 4 == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return name;
  }
  std::string RandomData() {
    uint32_t r = rng_() % 100;
    // About 70 in 100 blobs have 0 to 63 bytes, 25 have 64 to 2063, and 5 have anything up to
    // 20480.
    size_t size = r < 70 ? rng_() % 64 : r < 95 ? 64 + rng_() % 2000 : rng_() % 20481;
    return std::string(size, static_cast<char>('A' + rng_() % 26)) + (size ? "" : "");
  }
  // Positions start at 1. The table must hold a row, or the modulo would divide by zero; Step sees
  // to that by appending while the model is empty.
  int32_t RandomPosition() { return 1 + static_cast<int32_t>(rng_() % t_.RecordCount()); }

  void Step() {
    uint32_t pick = rng_() % 100;
    // Up to 1500 rows, appends (35 in 100) outnumber deletes (13); above that the shares become 20
    // and 25, so the row count hovers around 1500.
    bool shrink = model_.size() > 1500;
    if (model_.empty() || pick < (shrink ? 20 : 35)) return Append();
    if (pick < 55) return Edit();
    if (pick < (shrink ? 80 : 68)) return Remove();
    if (pick < 84) return FindName();
    return LocateNum();
  }

  void Append() {
    // Braces evaluate their items left to right, which keeps the order of the random draws fixed
    // for a seed.
    TRow row{RandomName(), static_cast<int32_t>(rng_() % 400), RandomData()};
    t_.Append();
    t_.SetFieldValue("Name", row.Name);
    t_.SetFieldValue("Num", row.Num);
    t_.SetFieldValue("Data", row.Data);
    ASSERT_TRUE(t_.Post()) << LastErr().Text;
    int32_t id = static_cast<int32_t>(t_.GetFieldValue("ID").AsInteger());
    ASSERT_EQ(id, ++autoInc_);
    model_[id] = row;
    ExpectCurrent();
  }

  void Edit() {
    t_.SetIndexFieldNames(rng_() % 2 ? "" : "Num");
    ASSERT_TRUE(t_.SetRecNo(RandomPosition()));
    int32_t id = static_cast<int32_t>(t_.GetFieldValue("ID").AsInteger());
    TRow& row = model_[id];
    t_.Edit();
    // The bits choose the fields: 5 changes Name and Data, 0 posts an edit without changes. 7
    // cannot come up, so one edit changes at most two fields.
    uint32_t what = rng_() % 7;
    if (what & 1) t_.SetFieldValue("Name", row.Name = RandomName());
    if (what & 2) t_.SetFieldValue("Num", row.Num = static_cast<int32_t>(rng_() % 400));
    if (what & 4) t_.SetFieldValue("Data", row.Data = RandomData());
    ASSERT_TRUE(t_.Post()) << LastErr().Text;
    ExpectCurrent();
  }

  void Remove() {
    t_.SetIndexFieldNames(rng_() % 2 ? "" : "Name");
    ASSERT_TRUE(t_.SetRecNo(RandomPosition()));
    int32_t id = static_cast<int32_t>(t_.GetFieldValue("ID").AsInteger());
    ASSERT_TRUE(t_.Delete()) << LastErr().Text;
    model_.erase(id);
  }

  void FindName() {
    std::string key = RandomName();
    // About half the searches aim at an existing row, in upper case so that a hit must ignore
    // case. Deleted ids leave gaps, hence lower_bound; past the last id the random key stays.
    if (rng_() % 2 && !model_.empty()) {
      auto it = model_.lower_bound(1 + static_cast<int32_t>(rng_() % autoInc_));
      if (it != model_.end()) key = UpperCase(it->second.Name);
    }
    bool expected = false;
    for (const auto& [id, row] : model_) expected = expected || SameText(row.Name, key);
    t_.SetIndexFieldNames("Name");
    ASSERT_EQ(t_.FindKey({TVariant(key)}), expected) << key;
    ExpectFirstAtOrAfter([&] { return CompareText(t_.GetFieldValue("Name").AsString(), key); });
  }

  void LocateNum() {
    // Rows hold 0 to 399, so keys from 400 to 419 must miss and lead past the last record.
    int32_t key = static_cast<int32_t>(rng_() % 420);
    bool expected = false;
    for (const auto& [id, row] : model_) expected = expected || row.Num == key;
    ASSERT_EQ(t_.Locate("Num", TVariant(int64_t{key}), 0), expected) << key;
    // Locate is expected to switch to the Num order by itself; the neighbour check below makes
    // sense only in that order.
    EXPECT_EQ(t_.IndexFieldNames(), "Num");
    ExpectFirstAtOrAfter([&] { return static_cast<int>(t_.GetFieldValue("Num").AsInteger() - key); });
  }

  // The cursor stands on the first record not ordering before the key: the
  // record before it orders before the key.
  template <typename Compare>
  void ExpectFirstAtOrAfter(Compare compare) {
    int32_t position = t_.RecNo();
    if (!t_.Eof()) {
      EXPECT_GE(compare(), 0);
      ExpectCurrent();
    }
    if (position > 1) {
      // This moves the cursor, so it comes last; compare reads whichever record is current when it
      // is called.
      ASSERT_TRUE(t_.SetRecNo(position - 1));
      EXPECT_LT(compare(), 0);
    }
  }

  void ExpectCurrent() {
    int32_t id = static_cast<int32_t>(t_.GetFieldValue("ID").AsInteger());
    auto it = model_.find(id);
    ASSERT_NE(it, model_.end()) << id;
    EXPECT_EQ(t_.GetFieldValue("Name").AsString(), it->second.Name);
    EXPECT_EQ(t_.GetFieldValue("Num").AsInteger(), it->second.Num);
    EXPECT_EQ(t_.GetFieldValue("Data").AsString(), it->second.Data);
  }

  void CheckAll(int op) {
    SCOPED_TRACE("after operation " + std::to_string(op));
    std::string report;
    EXPECT_TRUE(t_.CheckIntegrity(report)) << report;
    ASSERT_EQ(t_.RecordCount(), static_cast<int32_t>(model_.size()));
    EXPECT_EQ(t_.AutoInc(), autoInc_);
    // The ID index lists the rows in id order, like the model.
    t_.SetIndexFieldNames("");
    std::map<int32_t, bool> seen;
    for (t_.First(); !t_.Eof(); t_.Next()) {
      int32_t id = static_cast<int32_t>(t_.GetFieldValue("ID").AsInteger());
      EXPECT_TRUE(seen.emplace(id, true).second) << "id twice: " << id;
      ExpectCurrent();
      // ExpectCurrent mostly reports non-fatal failures, so HasFailure is asked here: the walk
      // ends at the first bad row instead of reporting every one after it.
      if (testing::Test::HasFailure()) return;
    }
  }

  std::mt19937 rng_;
  std::string path_;
  TDWTable t_;
  std::map<int32_t, TRow> model_;
  // The last id given out. It is not the row count, because ids of deleted rows are not used
  // again.
  int32_t autoInc_ = 0;
};

}  // namespace

TEST(DWTableDifferential, TwentyThousandOperations) { TDifferential(4711).Run(20000); }

// Registered as its own CTest test with the label "long".
TEST(DWTableDifferential, DISABLED_Long200k) { TDifferential(815).Run(200000); }
