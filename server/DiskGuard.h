// Whether the project server may change its tables, and what it says when
// it may not.
//
// Two things stop changes. Free space on the disk of the database folder
// below a margin (the "ServerWriteMargin" setting, server/ServerSettings.h),
// so that a disk that fills is seen before a write fails half-way; and a
// write of the tables that failed (a disk that filled faster, a quota, a
// failing disk), until the changes it left in memory have been written.
// While either holds, the tables' change gate (TDWTable::SetChangeGate)
// refuses every new change with 7020 and the reason; a change refused so
// changes nothing. The changes a failed write left in memory stay there
// and are written by the next write that succeeds (the failed write's
// clients were told 7021: not saved, unless written before the server
// stops).
//
// The owner looks at the free space after its writes (Look, at most every
// kLookMs) and, while changes are refused, once a second; each change of
// state comes back as a report, once: the warning that changes are refused
// (7022, 7023), or the line that they are taken again (code 0).
//
// Server thread only (under the server lock).
#pragma once

#include <cstdint>
#include <string>

#include "core/ErrorRec.h"

class TDiskGuard {
 public:
  static constexpr int64_t kLookMs = 250;

  // The folder whose disk is watched, and the free bytes kept (0: none).
  void Setup(std::string folder, int64_t marginBytes);
  int64_t Margin() const { return margin_; }

  // The change gate: true while changes may be made (counted); else false
  // with 7020 as the thread's last error.
  bool MayChange();
  // While one lives the gate lets every change pass, uncounted: rows
  // changed in memory earlier (permissions, configuration) are saved
  // whatever the state; refusing them would only leave them unsaved.
  class TSavingHeld {
   public:
    explicit TSavingHeld(TDiskGuard& guard) : fGuard(guard), fWas(guard.savingHeld_) { guard.savingHeld_ = true; }
    ~TSavingHeld() { fGuard.savingHeld_ = fWas; }
    TSavingHeld(const TSavingHeld&) = delete;
    TSavingHeld& operator=(const TSavingHeld&) = delete;

   private:
    TDiskGuard& fGuard;
    bool fWas;
  };
  bool Refusing() const { return low_ || failed_; }
  // Changes allowed since the guard was made: a request that moved it
  // changed something.
  uint64_t Changes() const { return changes_; }

  // Looks at the free space when `force` or kLookMs have passed since the
  // last look (`nowMs` of a steady clock). True when that changed whether
  // changes are refused, with `report` saying so.
  bool Look(int64_t nowMs, bool force, TDoErrorRec& report);
  // A write of the changes in memory ended: `ok`, or failed with `error`
  // (the engine's) and `systemError` the errno the I/O layer saw (0 when
  // none). A change this guard refused is no failed write. Same answer as
  // Look.
  bool NoteWrite(bool ok, const TDoErrorRec& error, int systemError, TDoErrorRec& report);
  // What a client whose changes a failed write left unsaved is told (7021).
  TDoErrorRec NotSaved() const;
  // The free space of the last look, -1 when unknown.
  int64_t FreeBytes() const { return free_; }

 private:
  // Why changes are refused, for a client ("the server's disk is full (...)").
  std::string Why() const;
  // The report of a change from `wasRefusing` (false when nothing changed).
  bool Changed(bool wasRefusing, bool becameLow, TDoErrorRec& report) const;

  std::string folder_;
  int64_t margin_ = 0;
  int64_t lastLook_ = 0;
  bool looked_ = false;
  int64_t free_ = -1;
  bool low_ = false;
  bool failed_ = false;
  int systemError_ = 0;
  std::string writeError_;  // the failed write's error text
  uint64_t changes_ = 0;
  bool savingHeld_ = false;
};
