// Which addresses are the program's own pages (the help book, the questions
// page, the start page, as shipped beside the program or saved in the data
// folder), which no project records as research.
#include "core/ProgramPages.h"

#include <gtest/gtest.h>

#include <QUrl>

#include "platform/Paths.h"

namespace {

std::string FileUrl(const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString(); }

}  // namespace

TEST(ProgramPages, TheHelpBookTheQuestionsAndTheStartPageAreTheProgramsOwn) {
  const std::string program = ProgramDir(), data = DataDir();
  struct TCase {
    std::string Url;
    bool Own;
  };
  const TCase cases[] = {
      {FileUrl(JoinPath(program, "help/index.html")), true},
      {FileUrl(JoinPath(program, "help/14000.html")) + "#trail", true},
      {JoinPath(program, "help/getting-started.html"), true},  // a plain path, as the address box takes it
      {FileUrl(JoinPath(program, "faqkvr.htm")), true},
      {FileUrl(JoinPath(data, "faqkvr.htm")), true},
      {FileUrl(JoinPath(program, "startkvr.htm")), true},
      {FileUrl(JoinPath(data, "startkvr.htm")), true},
      // Beside them, but a user's own files and pages.
      {FileUrl(JoinPath(program, "help")), false},
      {FileUrl(JoinPath(program, "helpdesk/index.html")), false},
      {FileUrl(JoinPath(program, "help/../notes.html")), false},
      {FileUrl(JoinPath(data, "help/index.html")), false},
      {FileUrl(JoinPath(data, "Favorites/faqkvr.htm")), false},
      {"http://127.0.0.1/help/index.html", false},
      {"https://example.org/faqkvr.htm", false},
      {"", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(IsProgramPage(c.Url), c.Own) << c.Url;
}
