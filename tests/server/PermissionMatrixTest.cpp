// Every operation a client can send, on a seeded database, by callers who
// must not change it: a session nobody is logged on to, a user without
// memberships or permission entries, and (for the operations that change the
// server itself) a user with every right on the projects who is no
// administrator. Each row says what the caller hears, and a canonical dump of
// every table taken before and after shows that nothing changed but what the
// row allows the caller (his own settings rows, the shared folio codes).
#include "PermissionMatrix.h"

namespace {

TEST_F(PermissionMatrix, NoCallerChangesWhatHeMayNot) {
  const TSeed seed = Seed();
  const std::vector<TPermissionRow> rows = Rows();
  ASSERT_EQ(rows.size(), 140u);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TPermissionRow& row = rows[i];
    ASSERT_EQ(row.Op, static_cast<int>(i));
    if (!row.Call) {
      EXPECT_TRUE(row.NoLogon && *row.Note) << "operation " << row.Op << " needs a call or a reason";
      continue;
    }
    // Without logon: silence, but for the operations that need none.
    const std::vector<TMessage> anonymous = Run(row, seed, 0, "nobody");
    if (!row.NoLogon)
      Check(Nothing(), anonymous, row.Op, "nobody");
    else
      EXPECT_TRUE(*row.Note) << "operation " << row.Op << " must say why it needs no logon";
    Check(row.NoRights, Run(row, seed, seed.NoRights, "a user without rights"), row.Op, "a user without rights");
    if (row.NotAdmin.Kind == TExpect::Error || row.NotAdmin.Kind == TExpect::EmptyChunk)
      Check(row.NotAdmin, Run(row, seed, seed.FullRights, "a user with every right"), row.Op, "a user with every right");
  }
}

}  // namespace
