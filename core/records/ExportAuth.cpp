/*
 * Builds the record of who asked for an export and turns it into bytes and back. The payload
 * begins with the user as a complete nested record, so the user part is read by the version stored
 * with it and not by the outer one.
 */
#include "core/records/ExportAuth.h"

#include "core/FileUtils.h"
#include "core/ProductIds.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"

TExportProjectAuth TExportProjectAuth::For(const TEnumUser& user, const std::string& projectPath) {
  TExportProjectAuth auth;
  // This is plain assignment and not Assign, so BriefcaseFolderId comes from the user too; Assign
  // would leave it 0 in this fresh record.
  auth.User = user;
  // The record travels inside the export file: no secret and no price goes with it.
  auth.User.Password.clear();
  auth.User.BillingUnitCost = 0;
  auth.Created = NowUTC();
  auth.MultiUser = 1;
  auth.ProjectPath = projectPath;
  auth.VersionText = ProgramVersionText();
  auth.ProductName = kProductName;
  return auth;
}

void TExportProjectAuth::WriteToStream(TStream& s, uint16_t version) const {
  SaveBlock(s, version, TEnumUser::Tag, [this](TStream& out, uint16_t v) { User.WriteToStream(out, v); });
  WriteF64(s, Created);
  WriteU8(s, MultiUser);
  WriteStr(s, ProjectPath);
  WriteStr(s, VersionText);
  WriteStr(s, ProductName);
}

void TExportProjectAuth::ReadFromStream(TStream& s, uint16_t version) {
  // A failure here throws before Created and the fields after it are changed.
  if (!LoadBlock(s, TEnumUser::Tag, [this](TStream& in, uint16_t v) { User.ReadFromStream(in, v); }))
    throw EStreamError("export authorisation: bad user record");
  Created = ReadF64(s);
  MultiUser = ReadU8(s);
  ReadStr(s, ProjectPath);
  ReadStr(s, VersionText);
  ReadStr(s, ProductName);
}

std::string TExportProjectAuth::ToStr() const {
  std::string out;
  SaveBlockToStr(
      kRecordVersion, Tag, [this](TStream& s, uint16_t v) { WriteToStream(s, v); }, out);
  return out;
}

bool TExportProjectAuth::FromStr(const std::string& bytes) {
  return LoadBlockFromStr(bytes, Tag, [this](TStream& s, uint16_t v) { ReadFromStream(s, v); });
}
