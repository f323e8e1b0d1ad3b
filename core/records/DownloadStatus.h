// The client's running transfers, as the transfer window lists them.
//
// One entry per owner (the object that runs the transfer), in the order
// they were added; memory only. Events carry the entry's index as data:
// add and update with the index, delete with the index while the entry is
// still listed, after-delete (0x1200) with the same index once it is gone.
// Texts are stored with every "&" doubled (the list shows "&" as an accelerator).
// StartTime is a local date-time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/records/GrowArray.h"

using TTransferEvent = std::function<void(const void* owner)>;

struct TDownloadStatusRec {
  const void* Owner = nullptr;
  uint32_t Kind = 0;  // low 4 bits: the kind; 1, 2, 7 and 8 move data
  std::string Text;
  int32_t Done = 0;
  int32_t Total = 0;
  TTransferEvent OnCancel;
  TTransferEvent OnText;
  double StartTime = 0;
};

class TDownloadStatus {
 public:
  uint32_t HookId = 0;

  // A new owner gets an entry at the end (StartTime now); a listed one keeps
  // its entry and StartTime. Done restarts at 0; Total is left.
  void Add(const void* owner, uint32_t kind, TTransferEvent onText, TTransferEvent onCancel, const std::string& text);
  // New text, Done and Total 0; the kind too unless it is 0.
  void SetText(const void* owner, const std::string& text, uint32_t kind);
  void SetProgress(const void* owner, int32_t done, int32_t total);
  void Remove(const void* owner);
  // Calls the owner's cancel event, then removes the entry.
  void Cancel(const void* owner);
  void Clear();

  int IndexOfOwner(const void* owner) const;
  bool HasActiveTransfers() const;
  int Count() const { return static_cast<int>(fEntries.Count()); }
  const TDownloadStatusRec* GetItem(int index) const;

 private:
  void Announce(int32_t change, intptr_t index) const;
  TGrowArray<TDownloadStatusRec> fEntries;
};

// The text with every "&" doubled.
std::string DoubleAmpersands(const std::string& text);
