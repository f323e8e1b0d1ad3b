/*
 * Stream forms of four project records. Fields carry no names or tags of their own, so each reader
 * must take them in exactly the order its writer puts them. Fields added by later versions are
 * read under a version test, while the writers put every field regardless of the version passed.
 */
#include "core/records/ProjectRecords.h"

#include "core/records/RecordIO.h"

using namespace recio;

void TEnumProjectTemplate::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, TemplateName);
  Put(s, TemplateDescription);
  Put(s, TemplateKeywords);
  Put(s, TemplateHomePage);
  // The categories go in as a nested record with their own tag, written by the same code that
  // writes a category list on its own.
  PutNested(s, version, TProjectCategories::Tag, [this](TStream& p, uint16_t v) { Categories.WriteToStream(p, v); });
  Put(s, TemplateFlags);
  Put(s, TemplateValue);
  Put(s, TemplateOption);
}

void TEnumProjectTemplate::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, TemplateName);
  Get(s, TemplateDescription);
  Get(s, TemplateKeywords);
  Get(s, TemplateHomePage);
  // A damaged category list throws from here, with the four texts above already replaced.
  GetNested(s, version, TProjectCategories::Tag, [this](TStream& p, uint16_t v) { Categories.ReadFromStream(p, v); });
  Get(s, TemplateFlags);
  // These two were added in 86 and stand at the end, so the part before them reads the same in
  // older streams.
  ReadSince(s, version, 86, TemplateValue);
  ReadSince(s, version, 86, TemplateOption);
}

void TEnumProjectTemplate::Assign(const TEnumProjectTemplate& source) {
  TemplateName = source.TemplateName;
  TemplateDescription = source.TemplateDescription;
  TemplateKeywords = source.TemplateKeywords;
  TemplateHomePage = source.TemplateHomePage;
  // The list owns its records through unique pointers, so it needs its own Assign to duplicate
  // them. This also raises the loaded event of the target's list.
  Categories.Assign(source.Categories);
  TemplateFlags = source.TemplateFlags;
  TemplateValue = source.TemplateValue;
  TemplateOption = source.TemplateOption;
}

bool operator==(const TEnumProjectTemplate& a, const TEnumProjectTemplate& b) {
  return a.TemplateName == b.TemplateName && a.TemplateDescription == b.TemplateDescription &&
         a.TemplateKeywords == b.TemplateKeywords && a.TemplateHomePage == b.TemplateHomePage &&
         a.Categories == b.Categories && a.TemplateFlags == b.TemplateFlags &&
         a.TemplateValue == b.TemplateValue && a.TemplateOption == b.TemplateOption;
}

void TEnumProjectStatus::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, StatusText1);
  Put(s, StatusText2);
  Put(s, Keywords);
  Put(s, Flags);
  Put(s, Modified);
  Put(s, LastModified);
  Put(s, OwnerId);
  Put(s, EditorId);
  Put(s, Time3);
  Put(s, TemplateId);
}

void TEnumProjectStatus::ReadFromStream(TStream& s, uint16_t version) {
  // No version tests here: all ten fields are expected in every stream, so a new field would need
  // one.
  Get(s, StatusText1);
  Get(s, StatusText2);
  Get(s, Keywords);
  Get(s, Flags);
  Get(s, Modified);
  Get(s, LastModified);
  Get(s, OwnerId);
  Get(s, EditorId);
  Get(s, Time3);
  Get(s, TemplateId);
}

void TProjectKeywords::WriteToStream(TStream& s, uint16_t version) const {
  // The project id comes first and tells which project the keywords belong to.
  Put(s, ProjectId);
  Put(s, Keywords);
}

void TProjectKeywords::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, ProjectId);
  Get(s, Keywords);
}

void TExportProjectInfo::WriteToStream(TStream& s, uint16_t version) const {
  // All seventeen fields are written, so the surrounding block must carry version 72 or later for
  // the reader to consume them all.
  Put(s, Title);
  Put(s, Description);
  Put(s, Created);
  Put(s, CreatedBy);
  Put(s, CreatorEmail);
  Put(s, Count1);
  Put(s, Count2);
  Put(s, Count3);
  Put(s, NavEntryCount);
  Put(s, ResourceBytes);
  Put(s, SnippetBytes);
  Put(s, ExportFlags);
  Put(s, HomeServerId);
  Put(s, ServerName);
  Put(s, ProjectName);
  Put(s, ImportUserName);
  Put(s, ImportPassword);
}

void TExportProjectInfo::ReadFromStream(TStream& s, uint16_t version) {
  Get(s, Title);
  Get(s, Description);
  Get(s, Created);
  Get(s, CreatedBy);
  Get(s, CreatorEmail);
  Get(s, Count1);
  Get(s, Count2);
  Get(s, Count3);
  Get(s, NavEntryCount);
  Get(s, ResourceBytes);
  Get(s, SnippetBytes);
  // From here on the version decides. A file of version 60 supplies ExportFlags and HomeServerId
  // but neither the names from 71 nor the import logon from 72.
  ReadSince(s, version, 51, ExportFlags);
  ReadSince(s, version, 58, HomeServerId);
  ReadSince(s, version, 71, ServerName);
  ReadSince(s, version, 71, ProjectName);
  ReadSince(s, version, 72, ImportUserName);
  ReadSince(s, version, 72, ImportPassword);
}
