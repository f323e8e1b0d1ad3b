// Smaller records exchanged about projects: a project template (type 47), a
// project status summary (type 37), a change of a project's keywords (type
// 38) and the project description at the head of an export or change file
// (type 27).
#pragma once

#include <cstdint>
#include <string>

#include "core/Guid.h"
#include "core/records/ProjectCategories.h"
#include "core/records/RecordTags.h"

class TEnumProjectTemplate {
 public:
  static constexpr uint16_t Tag = rtProjectTemplate;

  std::string TemplateName;
  std::string TemplateDescription;
  std::string TemplateKeywords;
  std::string TemplateHomePage;
  TProjectCategories Categories;
  uint32_t TemplateFlags = 0;
  uint32_t TemplateValue = 0;  // from 86
  uint8_t TemplateOption = 0;  // from 86

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TEnumProjectTemplate& source);
  friend bool operator==(const TEnumProjectTemplate& a, const TEnumProjectTemplate& b);
};

struct TEnumProjectStatus {
  static constexpr uint16_t Tag = rtProjectStatus;

  std::string StatusText1;
  std::string StatusText2;
  std::string Keywords;
  uint32_t Flags = 0;  // the project's flags
  double Modified = 0;
  double LastModified = 0;
  uint32_t OwnerId = 0;
  uint32_t EditorId = 0;
  double Time3 = 0;
  uint32_t TemplateId = 0;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TEnumProjectStatus& source) { *this = source; }
  friend bool operator==(const TEnumProjectStatus&, const TEnumProjectStatus&) = default;
};

struct TProjectKeywords {
  static constexpr uint16_t Tag = rtProjectKeywords;

  uint32_t ProjectId = 0;
  std::string Keywords;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TProjectKeywords& source) { *this = source; }
  friend bool operator==(const TProjectKeywords&, const TProjectKeywords&) = default;
};

// ExportFlags bits.
constexpr uint32_t efPasswordProtected = 1;
constexpr uint32_t efLogonRequired = 2;
constexpr uint32_t efChangeFile = 4;

struct TExportProjectInfo {
  static constexpr uint16_t Tag = rtExportProjectInfo;

  std::string Title;         // project name
  std::string Description;
  double Created = 0;        // time of the export (UTC)
  std::string CreatedBy;     // full name of the exporting user
  std::string CreatorEmail;
  uint32_t Count1 = 0, Count2 = 0, Count3 = 0;
  uint32_t NavEntryCount = 0;
  uint32_t ResourceBytes = 0;
  uint32_t SnippetBytes = 0;
  uint32_t ExportFlags = 0;      // from 51
  TGuid HomeServerId;            // from 58
  std::string ServerName;        // from 71
  std::string ProjectName;       // from 71
  std::string ImportUserName;    // from 72
  std::string ImportPassword;    // from 72

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TExportProjectInfo& source) { *this = source; }
  friend bool operator==(const TExportProjectInfo&, const TExportProjectInfo&) = default;
};
