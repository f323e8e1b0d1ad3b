// Writing the snippet view pages of a project of 5000 snippets in 50
// categories: the rebuild a project opening asks for (every category page
// and the list page), into a fresh folder. Prints milliseconds; there is no
// program to compare with.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSmoke.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "platform/Paths.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int kSnippets = benchsmoke::Pick(5000, 100);
  constexpr int kCategories = 50;
  TProjectCategories categories;
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  // Ids run from 2 to 51, since 1 is already taken by the unknown category.
  for (int id = 2; id < 2 + kCategories; ++id) categories.AddWithId("Category " + std::to_string(id), id);
  TEnumSnippets snippets;
  for (int id = 1; id <= kSnippets; ++id) {
    TEnumSnippet* s = snippets.AddNew();
    s->Id = id;
    // Must stay within the ids added above: the remainder is 0 to 49, so snippet 49 lands in
    // category 51 and snippet 50 in category 2. With 5000 snippets each of the 50 gets 100.
    s->CategoryId = 2 + id % kCategories;
    s->Created = s->Modified = 45000 + id * 0.01;
    s->Caption = "Snippet " + std::to_string(id);
    s->SourceUrl = "http://127.0.0.1/page" + std::to_string(id % 97) + ".htm";
    s->NoteText = "Description: a <B>note</B> of the page<BR>Keywords: laser, optics";
    s->Content = "<P>The <A HREF=\"http://127.0.0.1/x\">laser</A> beam passes the optics bench, "
                 "<script>never()</script>and the <IMG SRC=\"http://127.0.0.1/p.gif\" onerror=\"x()\"> "
                 "picture shows it.</P><TABLE><TR><TD>1</TD><TD>2</TD></TR></TABLE>";
    // Shares cycle through 0 to 100; snippet 101 starts again at 0.
    SetSnippetShare(*s, static_cast<uint8_t>(id % 101));
    SetSnippetBackColour(*s, kSnippetWhite);
  }
  const std::string folder = (std::filesystem::path(TempDir()) / "bench-snippet-pages").string();
  double best = 1e9;
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    // Removed before the manager exists and before the timer starts, so no round finds the last
    // one's pages or pays for deleting them.
    std::filesystem::remove_all(folder);
    TSnippetManager manager(folder, nullptr, {});
    // Handed over by address; both lists are declared outside the loop and outlive every round's
    // manager.
    manager.SetData(&snippets, &categories);
    QElapsedTimer timer;
    timer.start();
    manager.Rebuild();
    manager.SwapListPage();
    // Nanoseconds to milliseconds, read before the manager is destroyed; the fastest round counts.
    best = std::min(best, timer.nsecsElapsed() / 1e6);
  }
  std::printf("BENCH snippet_page_write_5000 ours=%.1f\n", best);
  return 0;
}
