// The tools commands whose dialogs come later: the domain lookup and the
// export loop.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <deque>
#include <string>
#include <vector>

#include "browser/ports/ExportLoop.h"
#include "browser/viewer/DomainLookup.h"
#include "core/ErrorRec.h"
#include "ui/forms/FBase.h"

TEST(DomainLookup, AddressesAndSettingsAsTheyCome) {
  struct TCase {
    std::string address, whoIs, url, message;
  };
  const std::string query = "https://who.example/q?d=<DOMAIN>";
  const std::vector<TCase> cases = {
      {"  ", query, "", kNoUrlForLookup},
      {"", query, "", kNoUrlForLookup},
      {"http://www.example.org/a", query, "https://who.example/q?d=example.org", ""},
      {"  HTTP://WWW.Example.ORG:8080/a  ", query, "https://who.example/q?d=Example.ORG", ""},
      {"https://wWw.sub.example.net/", query, "https://who.example/q?d=sub.example.net", ""},
      {"https://wwwexample.net/", query, "https://who.example/q?d=wwwexample.net", ""},
      {"http://www.example.org/", "https://who.example/<domain>/x?again=<Domain>",
       "https://who.example/example.org/x?again=example.org", ""},
      {"not a url", query, "", kNoHostForLookup},
      {"mailto:ana@example.org", query, "", kNoHostForLookup},
      {"http://www./", query, "", kNoHostForLookup},
      {"http://example.org/", "https://who.example/q?d=DOMAIN", "", kNoDomainPlaceholder},
  };
  for (const TCase& c : cases) {
    std::string url, message;
    EXPECT_EQ(DomainLookupUrl(c.address, c.whoIs, url, message), c.message.empty()) << c.address;
    EXPECT_EQ(url, c.url) << c.address;
    // The message is compared for refused rows only; a successful lookup may leave anything in it.
    if (!c.message.empty()) EXPECT_EQ(message, c.message) << c.address;
  }
}

TEST(DomainLookup, TheButtonOpensATabOrSaysWhyNot) {
  std::vector<std::string> opened, shown;
  // One answer is queued for two clicks: the first click must open a tab without any dialog, so
  // the answer is still there for the second.
  AnswerNextModal([&shown](QDialog& form) {
    auto* box = qobject_cast<QMessageBox*>(&form);
    shown.push_back(box ? box->text().toStdString() : std::string());
    return static_cast<int>(QMessageBox::Ok);
  });
  auto open = [&opened](const std::string& url) { opened.push_back(url); };
  frmHtmlViewerbtnWhoIsClick("http://www.example.org/", "https://who.example/<DOMAIN>", open);
  frmHtmlViewerbtnWhoIsClick("", "https://who.example/<DOMAIN>", open);
  EXPECT_EQ(opened, std::vector<std::string>{"https://who.example/example.org"});
  EXPECT_EQ(shown, std::vector<std::string>{kNoUrlForLookup});
  // Nothing left over proves that the queued answer was used up, and keeps it from answering a
  // dialog of a later test.
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

namespace {

// The dialog's answers in turn (nothing left: Cancel), and what it was given.
class TScriptedExportDialog : public IExportDialog {
 public:
  void Prepare(const std::string& folder) override { PreparedWith.push_back(folder); }
  bool Run(TExportChoice& choice) override {
    // Counted before the script is looked at, so the closing Cancel is a showing too: one answer
    // whose start fails gives 2.
    ++Shown;
    if (Answers.empty()) return false;
    choice = Answers.front();
    Answers.pop_front();
    return true;
  }
  std::deque<TExportChoice> Answers;
  std::vector<std::string> PreparedWith;
  int Shown = 0;
};

// Stands in for the real export: notes each start as one line of text and reports the next
// scripted outcome.
class TExportStarts : public IProjectExporter {
 public:
  bool ExportProjectToEmail(uint32_t flags, const std::string& password) override {
    Calls.push_back("email " + std::to_string(flags) + " " + password);
    return Succeed();
  }
  bool ExportProjectToFile(uint32_t flags, const std::string& password, const std::string& file) override {
    Calls.push_back("file " + std::to_string(flags) + " " + password + " " + file);
    return Succeed();
  }
  bool Succeed() {
    // With no outcome left a start fails, so the loop under test asks the dialog again until its
    // answers run out and it cancels.
    if (Results.empty()) return false;
    const bool ok = Results.front();
    Results.pop_front();
    return ok;
  }
  std::deque<bool> Results;
  std::vector<std::string> Calls;
};

}  // namespace

TEST(ExportLoop, FlagsFollowTheChoices) {
  TExportChoice choice;
  // Bit 2 is set even when nothing is chosen; the choices add theirs to it.
  EXPECT_EQ(ExportFlags(choice), 2u);
  choice.IncludeResources = choice.IncludeSnippets = choice.Encrypt = choice.ProtectWithLogon =
      choice.BriefcaseUpdatesOnly = true;
  EXPECT_EQ(ExportFlags(choice), 2u + 1 + 4 + 8 + 0x10 + 0x40);
  choice = {};
  choice.IncludeSnippets = choice.BriefcaseUpdatesOnly = true;
  EXPECT_EQ(ExportFlags(choice), 2u + 4 + 0x40);
}

TEST(ExportLoop, AFailedStartShowsTheDialogAgainAndCancelEnds) {
  TScriptedExportDialog dialog;
  TExportStarts exporter;
  TExportChoice toFile;
  toFile.IncludeResources = true;
  toFile.Encrypt = true;
  toFile.Password = "pw";
  toFile.FileName = "/home/ana/exports/p.kwx";
  dialog.Answers = {toFile};
  exporter.Results = {false};
  std::string folder = "/home/ana";
  EXPECT_FALSE(miProjectExportClick(true, "Alpha", dialog, exporter, folder));
  EXPECT_EQ(dialog.Shown, 2);  // again after the failure, then Cancel
  // 11 is the constant 2 plus 1 for the resources and 8 for the encryption.
  EXPECT_EQ(exporter.Calls, std::vector<std::string>{"file 11 pw /home/ana/exports/p.kwx"});
  // The folder is handed over once before the loop, not again for the second showing.
  EXPECT_EQ(dialog.PreparedWith, std::vector<std::string>{"/home/ana"});
  // The chosen file's folder is remembered although the export never started.
  EXPECT_EQ(folder, "/home/ana/exports");

  TExportChoice toEmail;
  toEmail.ToEmail = true;
  // One answer more than needed, so that the loop must end by the successful start and not by an
  // empty script.
  dialog.Answers = {toEmail, toEmail, toEmail};
  exporter.Results = {false, true};
  exporter.Calls.clear();
  dialog.Shown = 0;
  EXPECT_TRUE(miProjectExportClick(true, "Alpha", dialog, exporter, folder));
  EXPECT_EQ(dialog.Shown, 2);  // a started export ends the loop
  // The trailing space comes from the empty password.
  EXPECT_EQ(exporter.Calls, (std::vector<std::string>{"email 2 ", "email 2 "}));
  EXPECT_EQ(folder, "/home/ana/exports");  // an e-mail leaves the folder
}

TEST(ExportLoop, WithoutTheRightNothingShows) {
  std::vector<TDoErrorRec> errors;
  SetThreadErrorHandler([&errors](const TDoErrorRec& rec) { errors.push_back(rec); });
  TScriptedExportDialog dialog;
  TExportStarts exporter;
  std::string folder;
  EXPECT_FALSE(miProjectExportClick(false, "Alpha", dialog, exporter, folder));
  // Taken off before the checks: the handler refers to the local list, and a failing ASSERT would
  // leave the test with it still set.
  SetThreadErrorHandler({});
  EXPECT_EQ(dialog.Shown, 0);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].Code, kExportRightMissing);
  EXPECT_EQ(errors[0].Text,
            "Export [modify] privilege required for project 'Alpha'\r\n\r\nIf required, contact your Administrator "
            "with above details.");
}
