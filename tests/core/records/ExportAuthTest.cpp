// The authorisation record an export request carries (type 59), laid out
// byte by byte, and what it keeps of the user.
#include <gtest/gtest.h>

#include <string>

#include "RecordBytes.h"
#include "core/FileUtils.h"
#include "core/TimeUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/ExportAuth.h"

namespace exportauth {

// The user's own record as its writer nests it (its layout has tests of its own).
std::string NestedUser(const TEnumUser& user) {
  // The nested user record carries a head of its own, so it is built through SaveBlockToStr and
  // not by the bare WriteToStream. A failed save marks the calling test as failed.
  std::string bytes;
  EXPECT_TRUE(SaveBlockToStr(
      120, 12, [&](TStream& s, uint16_t v) { user.WriteToStream(s, v); }, bytes));
  return bytes;
}

TEST(ExportAuth, GoldenBytesOfAKnownProject) {
  TExportProjectAuth auth;
  auth.User.Id = 7;
  auth.User.UserName = "ann";
  auth.User.FullName = "Ann Lee";
  auth.Created = 46000.5;
  auth.ProjectPath = "Work\\Lens";
  auth.VersionText = "v1.0.0 b7";
  auth.ProductName = "Corvallumen Browser";
  // MultiUser is never set in this test, so the byte 1 after the time is the record's default. The
  // user part is produced from the same User object: the test pins where it is embedded, not its
  // inner fields.
  const std::string payload = TBytes()
                                  .Raw(NestedUser(auth.User))
                                  .F64(46000.5)
                                  .U8(1)
                                  .Str("Work\\Lens")
                                  .Str("v1.0.0 b7")
                                  .Str("Corvallumen Browser")
                                  .Data;
  const std::string bytes = auth.ToStr();
  EXPECT_EQ(bytes, Envelope(120, 59, payload));
  // The head spelled out: version 120, length, check 0, type 59; then the
  // nested user record's own head, version 120 and type 12.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x78\x00", 2));
  EXPECT_EQ(bytes.substr(4, 4), std::string("\x00\x00\x3B\x00", 4));
  // Offset 8 is where the outer head ends and the payload begins. The nested head therefore has
  // its version at 8 and its check and type at 12.
  EXPECT_EQ(bytes.substr(8, 2), std::string("\x78\x00", 2));
  EXPECT_EQ(bytes.substr(12, 4), std::string("\x00\x00\x0C\x00", 4));

  TExportProjectAuth back;
  ASSERT_TRUE(back.FromStr(bytes));
  EXPECT_EQ(back.User.Id, 7);
  EXPECT_EQ(back.User.UserName, "ann");
  EXPECT_EQ(back.User.FullName, "Ann Lee");
  EXPECT_EQ(back.Created, 46000.5);
  EXPECT_EQ(back.MultiUser, 1);
  EXPECT_EQ(back.ProjectPath, "Work\\Lens");
  EXPECT_EQ(back.VersionText, "v1.0.0 b7");
  EXPECT_EQ(back.ProductName, "Corvallumen Browser");
}

TEST(ExportAuth, ForAUserDropsThePasswordAndTheBillingCost) {
  TEnumUser user;
  user.Id = 3;
  user.UserName = "bob";
  user.Password = "hunter22";
  user.BillingUnitCost = 12.5f;
  const double before = NowUTC();
  // The clock is read before this call, so Created can be equal to that reading or later, but not
  // earlier.
  const TExportProjectAuth auth = TExportProjectAuth::For(user, "Work\\Lens");
  EXPECT_EQ(auth.User.Password, "");
  EXPECT_EQ(auth.User.BillingUnitCost, 0.0f);
  EXPECT_EQ(auth.User.UserName, "bob");
  EXPECT_GE(auth.Created, before);
  EXPECT_EQ(auth.MultiUser, 1);
  EXPECT_EQ(auth.VersionText, ProgramVersionText());
  EXPECT_EQ(auth.ProductName, "Corvallumen Browser");
  // The whole output is searched, nested user record included, so a plain password written by any
  // field would be found.
  EXPECT_EQ(auth.ToStr().find("hunter22"), std::string::npos);
}

TEST(ExportAuth, AnUnknownProjectSendsADefaultUserTimeZeroAndEmptyTexts) {
  // Even a default record sends MultiUser as 1, and each empty text is still written as a string
  // of length zero, so the field order stays fixed.
  const std::string payload = TBytes().Raw(NestedUser(TEnumUser())).F64(0).U8(1).Str("").Str("").Str("").Data;
  EXPECT_EQ(TExportProjectAuth().ToStr(), Envelope(120, 59, payload));
}

TEST(ExportAuth, RefusesOtherRecordsAndShortBytes) {
  const std::string good = TExportProjectAuth().ToStr();
  TExportProjectAuth back;
  EXPECT_FALSE(back.FromStr(good.substr(0, good.size() - 1)));
  // Dropping 8 bytes removes the old head, so a valid payload is wrapped again as type 58 and the
  // type alone causes the refusal.
  EXPECT_FALSE(back.FromStr(Envelope(120, 58, good.substr(8))));
  EXPECT_FALSE(back.FromStr(""));
}

}  // namespace exportauth
