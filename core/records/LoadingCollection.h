// A record collection that knows when it is filling itself from a list
// stream, for the lists whose loading does more than append: stamp each
// record, track a latest value, or keep only an id window.
//
// Also the reader of list entries that are written bare, without an
// envelope of their own: such an entry that fails to read ends the list
// (the position of the next one is lost); one read without an id is skipped
// and reported.
#pragma once

#include <exception>

#include "core/ErrorRec.h"
#include "core/records/RecordCollection.h"

template <class T>
TItemRead ReadBareListItem(TStream& s, uint16_t version, T& rec) {
  try {
    rec.ReadFromStream(s, version);
  } catch (const std::exception&) {
    SetLastErr(6509, 0, "Error reading data");
    return TItemRead::Stop;
  }
  return rec.Id != 0 ? TItemRead::Taken : records_detail::RefuseKeyless(T::Tag);
}

template <class T, class Keys = TAscendingById<T>, class Mutex = TNoLock>
class TLoadingCollection : public TRecordCollection<T, Keys, Mutex> {
 public:
  using Base = TRecordCollection<T, Keys, Mutex>;
  using Base::Base;

  bool LoadFromStream(TStream& s, uint16_t version = kRecordVersion) {
    fLoading = true;
    bool ok = Base::LoadFromStream(s, version);
    fLoading = false;
    return ok;
  }

 protected:
  // True while LoadFromStream reads its entries (not while merging).
  bool Loading() const { return fLoading; }

 private:
  bool fLoading = false;
};
