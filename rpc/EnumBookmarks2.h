// TEnumBookmarks2: the bookmark replica of one project (the live list, or
// the deleted list with DeletedList set), on channel 2.
//
// Beside the common replica messages it takes the server's bulk updates:
//   0x8000 status:     int32 user, f64 time, int32 n, n x {int32 id, u8 status}
//   0x8100 verify:     int32 user, f64 time, int32 n, n x {int32 id, u8 status, f64 flag time, u32 flag value}
//   0x8200 category:   int32 category, int32 user, f64 time, int32 n, n x int32 id
//   0x8300 deletion:   u8 state, int32 user, f64 time, int32 n, n x int32 id
// A count the bytes cannot hold, or a negative one, makes the whole message
// change nothing.
//
// A deleted list holds only the marked bookmarks, so a deletion mark mostly
// names bookmarks it has never seen: for those it fetches the bookmarks
// marked since the mark's time with a short side request of its own.
#pragma once

#include <string>
#include <vector>

#include "core/records/EnumBookmarks.h"
#include "rpc/ReplicatedCollection.h"

class TEnumBookmarks2 : public TReplicatedCollection<TEnumBookmarks> {
 public:
  explicit TEnumBookmarks2(TReplicaContext context = {});
  ~TEnumBookmarks2() override { Unbind(); }

  static TReplicaOptions DefaultOptions();

  // Side requests also end when the project changes.
  void SetProject(int32_t projectId, const std::string& cacheFileName) override;
  // Request ids of the side fetches still running.
  const std::vector<uint32_t>& RunningFetches() const { return fFetches; }

  // Bulk updates; the number of held bookmarks changed.
  int ApplyFlags(const std::string& payload);
  int ApplyVerify(const std::string& payload);
  int ApplyCategory(const std::string& payload);
  int ApplyDeleteMark(const std::string& payload);

 protected:
  void SendEnum() override;
  int FindSameRecord(const TEnumBookmark& rec) const override { return IndexOfURL(rec.Url); }
  void OtherMessage(int32_t code, const std::string& s) override;
  void OtherRequestEvent(int32_t code, uint32_t requestId, const std::string& s) override;

 private:
  // Sets, writes through and announces one held bookmark.
  void Changed(TEnumBookmark& rec);
  // Updates the held bookmarks that bulk entries name, as the user at the time.
  template <class E, class Update>
  int ApplyBulk(int32_t user, double time, const std::vector<E>& entries, const Update& update);
  // Asks for the marked bookmarks changed at `time` or later.
  void FetchMarkedSince(double time);
  void CancelFetches();

  std::vector<uint32_t> fFetches;
};
