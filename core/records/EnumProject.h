// Projects: TEnumProject (record type 15) with its category lists and
// storage use (TProjectLimitsStatus, record type 49), and TEnumProjects (list
// type 53) in the order received (client hook id 144). A project is also a
// node of the folder tree with the same id.
//
// The table-blob form (the project table's "Blob" column) has no Id, no
// LastModified and no Extra1, and orders its first fields differently; from
// the old task list on it equals the record form.
//
// A project held by the server's project cache is marked Cached; freeing it
// then is a programming error, asserted and traced.
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/TimeUtils.h"
#include "core/records/ProjectCategories.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

// What the project dialogs let a user type, in letters.
constexpr int kProjectTitleMax = 25;
constexpr int kProjectDescriptionMax = 64;
constexpr int kProjectKeywordsMax = 255;
constexpr int kProjectReferenceMax = 20;

struct TProjectLimitsStatus {
  static constexpr uint16_t Tag = rtProjectLimits;

  uint32_t SnippetBytes = 0;   // total length of the snippet texts
  uint32_t ResourceBytes = 0;  // total size of the resources
  uint32_t NavEntryCount = 0;  // navigation-history entries

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TProjectLimitsStatus& source) { *this = source; }
  friend bool operator==(const TProjectLimitsStatus&, const TProjectLimitsStatus&) = default;
};

// Project flags.
constexpr uint8_t pfAuthorLock = 0x01;
constexpr uint8_t pfDeleted = 0x02;
constexpr uint8_t pfPersonal = 0x04;
constexpr uint8_t pfFromTemplate = 0x10;
constexpr uint8_t pfLoadDocument = 0x20;

// "Work Project", "Personal Project", "Personal Briefcase Project", else "Project".
std::string ProjectKindText(int value);

class TEnumProject {
 public:
  static constexpr uint16_t Tag = rtProject;
  static constexpr const char* kFreedWhileCached = "Free whilst still cached";

  int32_t Id = 0;
  uint8_t Kind = 0;  // the node kind (3 = project)
  int32_t ParentId = 0;
  std::string Name;
  int32_t ModifierId = 0;   // from 14
  double LastModified = 0;  // last save (UTC); a table column on the server
  int32_t OwnerId = 0;
  std::string Keywords;
  std::string Description;
  std::string FolioRef;
  std::string BillingRef;
  uint8_t Extra1 = 0;
  uint8_t Extra2 = 0;
  TProjectCategories Categories;
  TProjectCategories Categories2;  // from 5
  std::string Text2;               // from 11
  TProjectCategories Categories3;  // from 15
  std::string TemplateText;        // from 24
  double Modified = 0;             // from 27
  uint8_t Flags = 0;               // from 35: pf*
  std::string ImportText;          // from 40
  TProjectLimitsStatus LimitsStatus;  // from 47
  TGuid ProjectGuid;               // from 48
  int32_t EditorId = 0;            // from 52
  int32_t TemplateId = 0;          // from 52
  double Time3 = 0;                // from 53
  TGuid HomeServerId;              // from 58
  int32_t AuthorId = 0;            // from 86; 0 reads as OwnerId
  std::string ResourceList;        // from 87: int32 resource ids, 4 bytes each
  int32_t Extra3 = 0;              // from 111
  double Time4 = 0;                // from 111
  std::string HomePage;            // from 118

  bool Cached = false;  // held by the server's project cache; not stored

  TEnumProject() = default;
  ~TEnumProject();
  TEnumProject(const TEnumProject&) = delete;
  TEnumProject& operator=(const TEnumProject&) = delete;

  // The readers take `now` from their caller for the modification time a
  // layout from 27 on may lack (0 there, and no last save either), so the
  // same bytes always give the same record. The forms without it stamp 0
  // ("not known"); the program's own readers pass the current time.
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version, double now);
  void ReadFromStream(TStream& s, uint16_t version) { ReadFromStream(s, version, 0); }
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version, double now);
  void ReadTableBlob(TStream& s, uint16_t version) { ReadTableBlob(s, version, 0); }
  // Every field, the three category lists (with their loaded events) and the
  // limits status; Cached stays.
  void Assign(const TEnumProject& source);

  friend bool operator==(const TEnumProject& a, const TEnumProject& b);

 private:
  void WriteTail(TStream& s, uint16_t version) const;
  void ReadTail(TStream& s, uint16_t version, bool blob, double now);
};

// The project's author, whom the author lock lets change everything: the
// author when one is set, else the owner.
inline int32_t ProjectAuthor(const TEnumProject& project) {
  return project.AuthorId != 0 ? project.AuthorId : project.OwnerId;
}

class TEnumProjects : public TRecordCollection<TEnumProject, TLinearById<TEnumProject>> {
 public:
  static constexpr uint16_t Tag = rtProjects;
  TEnumProjects() : TRecordCollection(rtProjects, rtProject) { fTexts.Clear = "clear"; }

  // The time each project read from a list stream takes for the times its
  // layout lacks; none: 0.
  TClock Clock;

 protected:
  void ReadItem(TStream& s, uint16_t version, TEnumProject& rec) override {
    rec.ReadFromStream(s, version, Clock ? Clock() : 0);
  }
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
};
