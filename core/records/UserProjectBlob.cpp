/*
 * Writes and reads a user's state in a project and the smaller statistics record. Writing emits
 * every field whatever the version, and reading asks for the later ones by the version that
 * brought them in, so a new field belongs at the same place in both.
 */
#include "core/records/UserProjectBlob.h"

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordIO.h"

using namespace recio;

void TUserProjectBlob::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Timer1);
  Put(s, Timer2);
  Put(s, ResumeState);
  Put(s, ForumLastView);
  Put(s, Timer3);
  Put(s, Time6);
  std::string snapshots;
  // No snapshots are stored as an empty string, which the reader takes as an empty list.
  if (Snapshots.Count() > 0 &&
      !SaveBlockToStr(version, TUrlSnapshots::Tag,
                      [this](TStream& p, uint16_t v) { Snapshots.WriteToStream(p, v); }, snapshots))
    throw EStreamError(LastErr().Text);
  Put(s, snapshots);
}

void TUserProjectBlob::ReadFromStream(TStream& s, uint16_t version) {
  Timer2 = 0;
  ResumeState.clear();
  Get(s, Timer1);
  ReadSince(s, version, 37, Timer2);
  ReadSince(s, version, 56, ResumeState);
  ReadSince(s, version, 78, ForumLastView);
  ReadSince(s, version, 91, Timer3);
  ReadSince(s, version, 96, Time6);
  // Before version 99 the record ends here, and Snapshots is left as it was.
  if (version < 99) return;
  std::string snapshots;
  Get(s, snapshots);
  Snapshots.Clear();
  // The inner record follows the outer version: version-prefixed up to 113.
  if (!snapshots.empty() &&
      !LoadBlockFromVerStr(snapshots, version, TUrlSnapshots::Tag,
                           [this](TStream& p, uint16_t v) { Snapshots.ReadFromStream(p, v); }))
    throw EStreamError(LastErr().Text);
}

void TUserProjectStatsBlob::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Timer1);
  Put(s, Timer2);
  Put(s, UserId);
  Put(s, ProjectId);
  Put(s, Timer3);
}

void TUserProjectStatsBlob::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, Timer1);
  ReadSince(s, version, 37, Timer2);
  Get(s, UserId);
  Get(s, ProjectId);
  Get(s, Timer3);
}
