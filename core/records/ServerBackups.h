// The server's database backups and its backup schedule.
//
// TServerBackupConfig (record type 33): BackupDays u8 (bit 0 Monday ... bit 6
// Sunday), BackupTime f64 (time of day), KeepDays u32 (0..999: older backups
// are deleted before a new one is made).
//
// TServerBackup (record type 32): Id, Time f64 (UTC), UserId, Origin u32 (low
// 2 bits: 0 scheduled, 1 server console, 2 a user), Size u32 (v >= 105).
// BackupFile (the backup file's path) is set by the server and not streamed.
//
// TServerBackups (list type 54): u32 HeaderValue (kept and streamed, not
// interpreted), u32 count, backups (type 32), in ascending id order. A backup
// merged without an id is found by its file (ignoring case) or takes the id
// after IdCounter, the highest id given; loading raises IdCounter too.
// Every deletion announces delete, then after-delete (0x1200), both with the
// backup, which has left the list and is freed after both.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

struct TServerBackupConfig {
  static constexpr uint16_t Tag = rtBackupConfig;
  uint8_t BackupDays = 0;
  double BackupTime = 0;
  uint32_t KeepDays = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TServerBackupConfig& other) { *this = other; }
  friend bool operator==(const TServerBackupConfig&, const TServerBackupConfig&) = default;
};

// Who asked for a backup (low 2 bits of Origin).
enum : uint32_t { boScheduled = 0, boConsole = 1, boUser = 2 };

class TServerBackup {
 public:
  static constexpr uint16_t Tag = rtServerBackup;

  int32_t Id = 0;
  double Time = 0;
  int32_t UserId = 0;
  uint32_t Origin = 0;
  uint32_t Size = 0;
  std::string BackupFile;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TServerBackup& other) { *this = other; }
  friend bool operator==(const TServerBackup&, const TServerBackup&) = default;
};

class TServerBackups : public TRecordCollection<TServerBackup> {
 public:
  using Base = TRecordCollection<TServerBackup>;
  TServerBackups() : Base(rtServerBackups, rtServerBackup) {}

  int32_t IdCounter = 0;
  uint32_t HeaderValue = 0;

  TServerBackup* Merge(std::unique_ptr<TServerBackup> backup);
  TServerBackup* FindByFileName(const std::string& path, int* index = nullptr) const;
  // Bracketed by begin/end update when more than one id is given.
  void DeleteIds(std::span<const int32_t> ids) { Base::DeleteIds(ids, TBracket::WhenMany); }

 protected:
  void WriteListHead(TStream& s, uint16_t) const override { WriteU32(s, HeaderValue); }
  void ReadListHead(TStream& s, uint16_t) override { HeaderValue = ReadU32(s); }
  bool ListItemRead(TServerBackup& backup, bool loading) override;
  void Deleted(const TServerBackup& backup) override { Announce(ccAfterDelete, &backup, {}); }
  void ResetCounters() override {
    Base::ResetCounters();
    IdCounter = 0;
    HeaderValue = 0;
  }
};
