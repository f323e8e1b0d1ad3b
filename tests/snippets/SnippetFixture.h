// A small snippet collection and its categories, as the page tests and the
// page benchmark use them: every case of the pages in one project.
#pragma once

#include <cstdint>
#include <string>

#include "core/TimeUtils.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "snippets/SnippetFields.h"

namespace snippetfixture {

inline double At(int year, int month, int day, int hour, int minute) {
  TDateFields f;
  f.Year = year, f.Month = month, f.Day = day, f.Hour = hour, f.Minute = minute;
  double out = 0;
  TryEncodeDateTime(f, out);
  return out;
}

inline TEnumSnippet& Add(TEnumSnippets& list, int32_t id, int32_t category, const std::string& caption, double created) {
  TEnumSnippet* s = list.AddNew();
  s->Id = id;
  s->CategoryId = category;
  s->Caption = caption;
  s->Created = created;
  s->Modified = created;
  s->CreatorId = 1;
  s->ModifierId = 2;
  SetSnippetBackColour(*s, kSnippetWhite);
  SetSnippetShare(*s, 42);
  return *s;
}

// Categories 0 "Unbookmarked navigation list", 1 "Unknown", 5 "Optics",
// 7 "R&D 50%", 9 "Gone" (only snippets deleted pending), 11 "empty".
inline void Categories(TProjectCategories& categories) {
  categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  categories.AddWithId("Optics", 5);
  categories.AddWithId("R&D 50%", 7);
  categories.AddWithId("Gone", 9);
  categories.AddWithId("empty", 11);
}

// Snippets, ids ascending as the collection keeps them.
inline void Snippets(TEnumSnippets& list) {
  const double early = At(2024, 12, 13, 9, 5), late = At(2024, 12, 14, 17, 30);
  // Optics: two of equal creation time (ascending id) and a newer one.
  TEnumSnippet& a = Add(list, 10, 5, "Lens maker's equation", early);
  a.SourceUrl = "http://127.0.0.1/optics/lens.htm";
  a.Content = "<P>1/f = (n-1)(1/R1 - 1/R2)</P>";
  a.NoteText = "From <B>Hecht</B>, chapter 5";
  TEnumSnippet& b = Add(list, 11, 5, "Untitled & unlinked", early);
  b.Content = "No source address.";
  SetSnippetShare(b, 0);
  SetSnippetBackColour(b, 0x00FF0000);  // pure blue
  TEnumSnippet& c = Add(list, 12, 5, "Dropped from outside", late);
  c.SourceUrl = "https://example.test/a?x=1&y=2";
  c.Content = "Outside text";
  SetSnippetShare(c, kShareExternal);
  // An unknown category and category 0.
  Add(list, 13, 42, "Lost category", early).Content = "shown with category 1";
  Add(list, 14, 0, "Navigation", early).Content = "shown with category 0";
  // R&D 50%: a live one; Gone: only one deleted pending.
  Add(list, 15, 7, "Budget", late).Content = "<TABLE><TR><TD>2025</TD></TR></TABLE>";
  Add(list, 16, 9, "Withdrawn", late).Flags = sfDeletedPending;
}

}  // namespace snippetfixture
