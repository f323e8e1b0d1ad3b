// A principal's row of entries, and the entries a grant sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/adapters/PermissionInfo.h"

namespace {

using TEntries = std::vector<TPermissionRec>;

// A row holds at most one entry per category, and its order is that of first insertion. In the
// last case the second pcBookmarks entry overwrites the rights in slot 0, so the row still has two
// entries and pcExport stays second.
TEST(PermissionInfo, SetEntryReplacesTheRightsOfItsCategoryElseAppends) {
  struct Case {
    const char* What;
    TEntries Set;
    TEntries Expected;
  };
  // The fields of a record are principal, object, category and rights, in that order.
  const Case cases[] = {
      {"one entry", {{7, 50, pcBookmarks, prView}}, {{7, 50, pcBookmarks, prView}}},
      {"two categories in order", {{7, 50, pcBookmarks, prView}, {7, 50, pcExport, prModify}},
       {{7, 50, pcBookmarks, prView}, {7, 50, pcExport, prModify}}},
      {"the same category again keeps its place",
       {{7, 50, pcBookmarks, prView}, {7, 50, pcExport, prModify}, {7, 50, pcBookmarks, prAll}},
       {{7, 50, pcBookmarks, prAll}, {7, 50, pcExport, prModify}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TPermissionInfo row;
    for (const TPermissionRec& entry : c.Set) row.SetEntry(entry);
    EXPECT_EQ(row.Entries, c.Expected);
  }
}

TEST(PermissionInfo, RemoveCategoryDropsOnlyThatCategory) {
  TPermissionInfo row;
  row.SetEntry({7, 50, pcBookmarks, prView});
  row.SetEntry({7, 50, pcSnippets, prAdd});
  // The result tells whether an entry was removed: a category the row does not hold gives false
  // and leaves the row as it was.
  EXPECT_FALSE(row.RemoveCategory(pcExport));
  EXPECT_TRUE(row.RemoveCategory(pcBookmarks));
  EXPECT_EQ(row.Entries, (TEntries{{7, 50, pcSnippets, prAdd}}));
  EXPECT_TRUE(row.RemoveCategory(pcSnippets));
  EXPECT_TRUE(row.Entries.empty());
}

// The kind follows from the number alone. 0x0FFFFFFF is the last value below 0x10000000 and still
// a user, while 0x10000042 is a workgroup; zero, negative numbers and the special principals are
// neither.
TEST(PermissionInfo, PrincipalKinds) {
  const std::pair<int32_t, uint8_t> cases[] = {{5, pkUser},
                                               {0x0FFFFFFF, pkUser},
                                               {kAdministrationGroup, pkWorkgroup},
                                               {0x10000042, pkWorkgroup},
                                               {kEveryone, pkOther},
                                               {kTemplateProject, pkOther},
                                               {0, pkOther},
                                               {-3, pkOther}};
  for (const auto& [principal, kind] : cases) EXPECT_EQ(PrincipalKind(principal), kind) << principal;
}

// Entries stored for a principal under kTemplateProject act as the pattern for a grant: they are
// copied with the object replaced, here by 77, and keep their category and rights.
TEST(PermissionInfo, AGrantCopiesThePrincipalsTemplateEntriesElseSevenFullOnes) {
  TPermissions permissions;
  const int32_t research = 0x10000005, ann = 12, bob = 13;
  permissions.Merge({research, kTemplateProject, pcProjectAccess, prView | prAdd});
  permissions.Merge({research, kTemplateProject, pcBookmarks, prAll});
  permissions.Merge({ann, 900, pcBookmarks, prView});   // another object
  permissions.Merge({bob, kTemplateProject, pcExport, prModify});  // another principal

  TEntries research77 = AccessGrantEntries(permissions, research, 77);
  // Sorting by category keeps the comparison independent of the order in which the entries come
  // back.
  std::sort(research77.begin(), research77.end(),
            [](const TPermissionRec& a, const TPermissionRec& b) { return a.Category < b.Category; });
  EXPECT_EQ(research77, (TEntries{{research, 77, pcProjectAccess, prView | prAdd}, {research, 77, pcBookmarks, prAll}}));

  TEntries seven;
  // Ann has an entry, but under object 900 and not under the template, so she gets the fallback:
  // categories 0 to 6, each with rights 15. This list is compared unsorted, so its ascending order
  // is part of the check.
  for (uint8_t category = 0; category < 7; ++category) seven.push_back({ann, 77, category, 15});
  EXPECT_EQ(AccessGrantEntries(permissions, ann, 77), seven);
}

}  // namespace
