// The "Snippet Options" dialog through keys and clicks: its checks on the
// warning size and what it sends.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/VersionedRecord.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"
#include "snippets/SnippetOptionsForm.h"

namespace {

// Takes the place of a connection: Send keeps the settings the dialog sends and reports success,
// so the tests need no server.
class TSettingsLog : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& p) override {
    // Other requests are accepted and dropped, which keeps Sent a list of snippet settings alone.
    if (p->Function() != opUserSnippetSettings) return true;
    TSnippetConfig config;
    // Unpacks the settings from their tagged block as a receiver would. An unreadable block fails
    // the test here, though an entry is still added to Sent.
    EXPECT_TRUE(LoadBlockFromStr(p->GetStr(), TSnippetConfig::Tag,
                                 [&](TStream& s, uint16_t v) { config.LoadFromStream(s, v); }));
    Sent.push_back(config);
    return true;
  }
  std::vector<TSnippetConfig> Sent;
};

// Works through key events, so the window is activated and the field focused first. The old text
// is deleted separately, because an empty text types nothing that could replace it.
void TypeWarningSize(QDialog& form, const QString& text) {
  auto* edit = form.findChild<QLineEdit*>("editWarningSize");
  form.activateWindow();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  if (!text.isEmpty()) QTest::keyClicks(edit, text);
}

void ClickButton(QDialog& form, const char* name) {
  auto* button = form.findChild<QPushButton*>(name);
  // An ASSERT in a helper leaves just the helper: the test is marked as failed but goes on.
  ASSERT_NE(nullptr, button) << name;
  QTest::mouseClick(button, Qt::LeftButton);
}

struct SnippetOptionsForm : testing::Test {
  void SetUp() override {
    // The starting values for all tests here. The image link setting keeps its default, which the
    // dialog shows as unchecked.
    Client.User.SnippetConfig.WarningSize = 25;
    Client.User.SnippetConfig.AnnotatePrompt = 1;
  }
  TSettingsLog Client;
};

TEST_F(SnippetOptionsForm, AWarningSizeOutsideOneToHundredKeepsTheDialogOpen) {
  const std::pair<const char*, const char*> cases[] = {{"0", "Snippet size must be between 1 and 100"},
                                                       {"101", "Snippet size must be between 1 and 100"},
                                                       {"abc", "Snippet size must be between 1 and 100"},
                                                       {"", "Enter a warning size"}};
  for (const auto& [typed, message] : cases) {
    std::string said;
    QString shownAfter, selectedAfter;
    // "typed" comes from a structured binding, which a C++17 lambda can't capture by reference on
    // its own, so it is copied under the same name.
    AnswerNextModal([&, typed = typed](QDialog& form) {
      EXPECT_EQ(kSnippetOptionsHelp, static_cast<TSnippetsConfigForm&>(form).HelpContext());
      TypeWarningSize(form, typed);
      // The click on OK opens a message box while the dialog is still up, so its answer has to be
      // lined up from inside the dialog's own.
      AnswerNextModal([&](QDialog& box) {
        said = static_cast<QMessageBox&>(box).text().toStdString();
        return static_cast<int>(QMessageBox::Ok);
      });
      ClickButton(form, "btnOK");
      EXPECT_TRUE(form.isVisible()) << typed;
      auto* edit = form.findChild<QLineEdit*>("editWarningSize");
      // Copied out now, because the field is gone once the dialog closes.
      shownAfter = edit->text();
      selectedAfter = edit->selectedText();
      // The refused OK left the dialog open, so the test closes it itself, as a cancel.
      return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(EditSnippetOptions(Client, nullptr));
    EXPECT_EQ(message, said) << typed;
    // A wrong number is replaced by the stored 25, selected for typing over. For the empty field
    // just the message is checked.
    if (*typed != '\0') {
      EXPECT_EQ("25", shownAfter) << typed;
      EXPECT_EQ("25", selectedAfter) << typed;
    }
  }
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(SnippetOptionsForm, OkWithoutAChangeSendsNothing) {
  AnswerNextModal([](QDialog& form) {
    EXPECT_EQ("25", form.findChild<QLineEdit*>("editWarningSize")->text());
    EXPECT_TRUE(form.findChild<QCheckBox*>("chkbAnnotate")->isChecked());
    EXPECT_FALSE(form.findChild<QCheckBox*>("chkbImageLinks")->isChecked());
    ClickButton(form, "btnOK");
    return form.result();
  });
  EXPECT_FALSE(EditSnippetOptions(Client, nullptr));
  EXPECT_TRUE(Client.Sent.empty());
}

TEST_F(SnippetOptionsForm, AChangedSettingIsSentAsTheUsersSnippetSettings) {
  AnswerNextModal([](QDialog& form) {
    // The blanks around the number must not matter: " 60 " is sent as 60.
    TypeWarningSize(form, " 60 ");
    QTest::mouseClick(form.findChild<QCheckBox*>("chkbImageLinks"), Qt::LeftButton);
    ClickButton(form, "btnOK");
    return form.result();
  });
  TSnippetConfig sent;
  ASSERT_TRUE(EditSnippetOptions(Client, nullptr, &sent));
  ASSERT_EQ(1u, Client.Sent.size());
  EXPECT_EQ(60, Client.Sent[0].WarningSize);
  EXPECT_EQ(1, Client.Sent[0].AnnotatePrompt);
  EXPECT_EQ(1, Client.Sent[0].DeactivateImageLinks);
  // The caller's optional copy must equal what went out, including the annotate setting that
  // nobody touched.
  EXPECT_EQ(Client.Sent[0], sent);
}

TEST_F(SnippetOptionsForm, CancelSendsNothingWhateverWasTyped) {
  AnswerNextModal([](QDialog& form) {
    // 77 is within 1 to 100 and differs from 25, so it is Cancel alone that keeps it from being
    // sent.
    TypeWarningSize(form, "77");
    ClickButton(form, "btnCancel");
    return form.result();
  });
  EXPECT_FALSE(EditSnippetOptions(Client, nullptr));
  EXPECT_TRUE(Client.Sent.empty());
}

}  // namespace
