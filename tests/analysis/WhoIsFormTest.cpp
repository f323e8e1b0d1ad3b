// "Website WHOIS Lookup URL": the address typed, OK or Cancel clicked, the
// boxes answered through the scripted answerer, the setting read back from
// the saved settings.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "analysis/FWhoIs.h"
#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "platform/Registry.h"

namespace {

class WhoIsForm : public testing::Test {
 protected:
  void SetUp() override {
    Settings.WhoIsURL = "http://127.0.0.1/whois?d=<DOMAIN>";
    ASSERT_TRUE(Settings.Save());
  }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // Runs the dialog: types the text over the address and clicks the button;
  // a box that comes is noted and answered, and the dialog is then cancelled.
  int Run(const QString& text, bool ok) {
    TWhoIsForm form(Settings);
    EXPECT_EQ(form.windowTitle(), "Website WHOIS Lookup URL");
    EXPECT_EQ(form.edtSearchUrl->text().toStdString(), Settings.WhoIsURL);
    EXPECT_EQ(form.lblExampleURL->text(), kDefaultWhoIsURL);
    AnswerNextModal([&](QDialog& dialog) {
      form.edtSearchUrl->selectAll();
      QTest::keyClick(form.edtSearchUrl, Qt::Key_Delete);
      QTest::keyClicks(form.edtSearchUrl, text);
      AnswerNextModal([&](QDialog& box) {
        Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
        return static_cast<int>(QMessageBox::Ok);
      });
      QTest::mouseClick(ok ? form.btnOk : form.btnCancel, Qt::LeftButton);
      if (!dialog.isVisible()) ClearModalAnswers();  // no box came
      return static_cast<int>(QDialog::Rejected);
    });
    return RunModal(&form);
  }
  static std::string Saved() {
    TSettings fresh;
    fresh.Load();
    return fresh.WhoIsURL;
  }

  TSettings Settings;
  std::vector<std::string> Boxes;
};

TEST_F(WhoIsForm, OkChecksTheKeywordAndSavesTheTrimmedAddress) {
  struct TCase {
    const char* Typed;
    bool Accepted;
    const char* Box;
    const char* Stored;
  };
  const TCase cases[] = {
      {"  http://127.0.0.1/who?domain=<domain>  ", true, nullptr, "http://127.0.0.1/who?domain=<domain>"},
      {"   ", false, "Specify a WHOIS lookup URL containing the <DOMAIN> keyword", "http://127.0.0.1/whois?d=<DOMAIN>"},
      {"http://127.0.0.1/who?domain=", false, "Your WHOIS URL must contain the <DOMAIN> keyword",
       "http://127.0.0.1/whois?d=<DOMAIN>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Settings.WhoIsURL = "http://127.0.0.1/whois?d=<DOMAIN>";
    ASSERT_TRUE(Settings.Save());
    Boxes.clear();
    EXPECT_EQ(Run(c.Typed, true) == QDialog::Accepted, c.Accepted);
    EXPECT_EQ(Boxes, c.Box ? std::vector<std::string>{c.Box} : std::vector<std::string>{});
    EXPECT_EQ(Settings.WhoIsURL, c.Stored);
    EXPECT_EQ(Saved(), c.Stored);
  }
}

TEST_F(WhoIsForm, CancelSavesNothingAndSaysNothing) {
  EXPECT_EQ(Run("no keyword here", false), QDialog::Rejected);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Settings.WhoIsURL, "http://127.0.0.1/whois?d=<DOMAIN>");
  EXPECT_EQ(Saved(), "http://127.0.0.1/whois?d=<DOMAIN>");
}

// The user's settings cannot be written: the address still serves this run,
// and the user is told that it was not saved.
TEST_F(WhoIsForm, ASaveThatFailsIsReported) {
  std::vector<TDoErrorRec> reported;
  SetThreadErrorHandler([&](const TDoErrorRec& rec) { reported.push_back(rec); });
  RegistryInjectSaveFault(HKEY_CURRENT_USER, 0);
  const int result = Run("http://127.0.0.1/lookup?domain=<DOMAIN>", true);
  RegistryInjectSaveFault(HKEY_CURRENT_USER, -1);
  SetThreadErrorHandler(nullptr);
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_TRUE(Boxes.empty());
  EXPECT_EQ(Settings.WhoIsURL, "http://127.0.0.1/lookup?domain=<DOMAIN>");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].Code, kSettingsSaveError);
  EXPECT_NE(reported[0].Text.find("HKEY_CURRENT_USER"), std::string::npos) << reported[0].Text;
}

}  // namespace
