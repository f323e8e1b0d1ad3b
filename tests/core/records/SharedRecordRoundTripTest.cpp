// Every record type of the permission, task, statistics, forum, chat,
// backup, status, search, notice, share and window-configuration families,
// written at version 120, reads back equal field by field, except what a
// form documents it leaves out.
#include <gtest/gtest.h>

#include <functional>

#include "SharedRecordSamples.h"
#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"

namespace {

using shared_samples::Fill;

// One row of the table: the name shown on failure, and the round trip itself, which runs only when
// Run is called.
struct TCase {
  std::string Name;
  std::function<testing::AssertionResult()> Run;
};

// Fills a record, writes it with `write` in an envelope of version 120, reads
// it into a fresh object with `read` (which must use the payload exactly),
// and compares with a filled record from which `omit` took what the form lacks.
template <class T>
TCase Form(std::string name, uint16_t tag, std::function<void(const T&, TStream&)> write,
           std::function<void(T&, TStream&, uint16_t)> read, std::function<void(T&)> omit = {},
           std::function<bool(const T&, const T&)> same = [](const T& a, const T& b) { return a == b; }) {
  // Captures by value, because the parameters of Form are gone by the time the row is run. A
  // reference capture would leave Run with dangling functions.
  return {name, [=]() -> testing::AssertionResult {
            T original;
            Fill(original);
            std::string bytes;
            // The tag given here is also the one asked for on loading, so the envelope and the
            // payload are tested together.
            if (!SaveBlockToStr(kRecordVersion, tag, [&](TStream& s, uint16_t) { write(original, s); }, bytes))
              return testing::AssertionFailure() << "write failed " << LastErr().Code;
            T back;
            // Starts at -1 so that a load which reports success without calling the reader still
            // fails the check for 0 bytes left.
            int64_t left = -1;
            if (!LoadBlockFromStr(bytes, tag, [&](TStream& s, uint16_t v) {
                  read(back, s, v);
                  left = s.Remaining();
                }))
              return testing::AssertionFailure() << "read failed " << LastErr().Code;
            // A reader that stops early could still give equal fields when the tail holds
            // something it ignores, so unread bytes count as a failure of their own.
            if (left != 0) return testing::AssertionFailure() << left << " bytes left unread";
            T expected;
            // The expectation is filled anew instead of altering the original, so omit describes
            // only what the stored form loses.
            Fill(expected);
            if (omit) omit(expected);
            if (!same(back, expected)) return testing::AssertionFailure() << "differs after reading";
            return testing::AssertionSuccess();
          }};
}

// Row for the full stream form. T must have a Tag, WriteToStream, ReadFromStream and operator==.
// With an empty omit, each field that == compares has to survive.
template <class T>
TCase Record(std::string name, std::function<void(T&)> omit = {}) {
  return Form<T>(name, T::Tag, [](const T& r, TStream& s) { r.WriteToStream(s, kRecordVersion); },
                 [](T& r, TStream& s, uint16_t v) { r.ReadFromStream(s, v); }, omit);
}

// Row for the table blob, a shorter form of the same record. Here omit has no default: the caller
// has to name the fields that the blob lacks, such as the id, and they are expected at their
// cleared value after reading.
template <class T>
TCase Blob(std::string name, std::function<void(T&)> omit) {
  return Form<T>(name + " (table blob)", T::Tag, [](const T& r, TStream& s) { r.WriteTableBlob(s, kRecordVersion); },
                 [](T& r, TStream& s, uint16_t v) { r.ReadTableBlob(s, v); }, omit);
}

// The stored form keeps the session lines but not how often each was counted. Fill adds sessions 7
// and 12 once each, and both come back with a count of 0.
void ZeroSessionCounts(TUserStats& u) {
  for (auto& line : u.Sessions) line.Count = 0;
}

TEST(ToDoAndSharedRecords, EveryFormRoundTripsAtVersion120) {
  // A new record type needs a Fill overload in the samples and a row here, plus a Blob row if it
  // has a table blob. TUserGUI calls Form directly because it is compared with SameContent, and
  // because a freshly read object must also not be marked as modified.
  const TCase cases[] = {
      Record<TToDoListItem>("TToDoListItem"),
      Blob<TToDoListItem>("TToDoListItem", [](TToDoListItem& t) { t.Id = 0; }),
      Record<TUserStats>("TUserStats", ZeroSessionCounts),
      Blob<TUserStats>("TUserStats", [](TUserStats& u) {
        ZeroSessionCounts(u);
        u.OwnerId = 0;
      }),
      Record<TUserProjectStats>("TUserProjectStats", [](TUserProjectStats& u) { ZeroSessionCounts(u); }),
      Record<TProjectStats>("TProjectStats"),
      Blob<TProjectStats>("TProjectStats", [](TProjectStats& p) { p.ProjectId = 0; }),
      Record<TFocusQuotient>("TFocusQuotient"),
      Record<TUserPersonalTime>("TUserPersonalTime"),
      Record<TBannedURL>("TBannedURL"),
      Blob<TBannedURL>("TBannedURL", [](TBannedURL& b) {
        b.Id = 0;
        b.Modified = 0;
      }),
      Record<TForumPost>("TForumPost"),
      Blob<TForumPost>("TForumPost", [](TForumPost& p) {
        p.Id = 0;
        p.Modified = 0;
      }),
      Record<TEnumTimeZone>("TEnumTimeZone"),
      Record<TServerBackupConfig>("TServerBackupConfig"),
      Record<TServerBackup>("TServerBackup", [](TServerBackup& b) { b.BackupFile.clear(); }),
      Record<TStatusItemRec>("TStatusItemRec"),
      Record<TUserCommandBlob>("TUserCommandBlob"),
      Record<TUserChat>("TUserChat"),
      Record<TUserAlert>("TUserAlert"),
      Record<TUserCommandChat>("TUserCommandChat"),
      Blob<TUserCommandChat>("TUserCommandChat", [](TUserCommandChat& c) { c.Id = 0; }),
      Record<TSearchBlob>("TSearchBlob"),
      Record<TServerNoticeBoard>("TServerNoticeBoard"),
      Record<TUserTextPad>("TUserTextPad"),
      Record<TServerSharedEntry>("TServerSharedEntry"),
      Record<TSharedFileProps>("TSharedFileProps"),
      Form<TUserGUI>("TUserGUI", TUserGUI::Tag, [](const TUserGUI& g, TStream& s) { g.WriteToStream(s, kRecordVersion); },
                     [](TUserGUI& g, TStream& s, uint16_t v) { g.ReadFromStream(s, v); }, {},
                     [](const TUserGUI& a, const TUserGUI& b) { return a.SameContent(b) && !a.Modified; }),
  };
  // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the name tells
  // which row it was.
  for (const auto& c : cases) EXPECT_TRUE(c.Run()) << c.Name;
}

}  // namespace
