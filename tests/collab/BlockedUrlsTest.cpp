// The blocked-URL list's texts and the "Block URL or Content" dialog: how
// an entry reads, what pasted lines become, and the dialog's refusals in
// order, typed and clicked through the real dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <set>
#include <string>
#include <vector>

#include "collab/BlockedUrlText.h"
#include "collab/FBanUrl.h"

namespace blockedurltexts {

TEST(BlockedUrlText, AnEntryReadsAsItsPatternsJoinedByStar) {
  struct Case {
    const char* Url;
    const char* Content;
    const char* Text;
  };
  const Case cases[] = {
      {"http://127.0.0.1/x", "", "http://127.0.0.1/x"},
      {"http://127.0.0.1/x", ".mp3", "http://127.0.0.1/x/*.mp3"},
      {"http://127.0.0.1/x/", ".mp3", "http://127.0.0.1/x/*.mp3"},
      {"c:\\share\\music", ".mp3", "c:\\share\\music\\*.mp3"},
      {"c:\\share\\", ".mp3", "c:\\share\\*.mp3"},
      {"", ".mp3", "*.mp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(BlockedUrlItemText(c.Url, c.Content), c.Text) << c.Url << " + " << c.Content;
  EXPECT_EQ(BlockedContentSuffix("  mp3 "), ".mp3");
  EXPECT_EQ(BlockedContentSuffix(".mp3"), ".mp3");
  EXPECT_EQ(BlockedContentSuffix("   "), "");
}

TEST(BlockedUrlText, PastedLinesAreNormalisedSplitAtStarAndCounted) {
  const std::set<std::string> listed{"http://127.0.0.1/listed"};
  auto isListed = [&listed](const std::string& text) { return listed.count(text) > 0; };
  // Three lines, two not URLs: one entry and a count of two.
  TBlockedUrlPaste paste = ParseBlockedUrlPaste("127.0.0.1/valid\r\nhttp://[bad\r\nhttp://:x:y", isListed);
  ASSERT_EQ(paste.Entries.size(), 1u);
  EXPECT_EQ(paste.Entries[0].UrlPattern, "http://127.0.0.1/valid");
  EXPECT_EQ(paste.Invalid, 2);

  // A line that normalises to a listed item, one pasted twice, a blank line,
  // an IPv4 address as it is, a content pattern, and LF or CR alone as breaks.
  paste = ParseBlockedUrlPaste("  HTTP://127.0.0.1/listed \r\n\r\n10.1.2.3\n127.0.0.1/m/*.mp3\r127.0.0.1/m/*.mp3\n",
                               isListed);
  ASSERT_EQ(paste.Entries.size(), 2u);
  EXPECT_EQ(paste.Entries[0].UrlPattern, "10.1.2.3");
  EXPECT_EQ(paste.Entries[0].ContentPattern, "");
  EXPECT_EQ(paste.Entries[1].UrlPattern, "http://127.0.0.1/m/");
  EXPECT_EQ(paste.Entries[1].ContentPattern, ".mp3");
  EXPECT_EQ(paste.Invalid, 0);

  // One invalid line is remembered in its normalised form.
  paste = ParseBlockedUrlPaste("http://[bad", isListed);
  EXPECT_TRUE(paste.Entries.empty());
  EXPECT_EQ(paste.Invalid, 1);
  EXPECT_EQ(paste.LastInvalid, "http://[bad");
}

// The dialog run modally; `fill` types into it, then OK is clicked. The
// error boxes shown and whether the dialog closed are returned.
struct TOkRun {
  std::vector<std::string> Boxes;
  std::string Focused;
  bool Accepted = false;
  std::string Url, Content;
};

TOkRun PressOk(const std::function<void(TBanUrlForm&)>& fill) {
  TOkRun run;
  TBanUrlForm form;
  AnswerNextModal([&](QDialog& dialog) {
    fill(form);
    AnswerNextModal([&](QDialog& box) {
      run.Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    if (run.Boxes.empty()) ClearModalAnswers();
    if (!dialog.isVisible()) return static_cast<int>(QDialog::Accepted);
    if (QWidget* focused = dialog.focusWidget()) run.Focused = focused->objectName().toStdString();
    return static_cast<int>(QDialog::Rejected);
  });
  run.Accepted = RunModal(&form) == QDialog::Accepted;
  run.Url = form.GetUrl();
  run.Content = form.GetContentSuffix();
  return run;
}

void Type(QDialog& dialog, const char* field, const char* text) {
  auto* edit = dialog.findChild<QLineEdit*>(field);
  edit->setFocus();
  QTest::keyClicks(edit, QString::fromUtf8(text));
}

void TickContent(QDialog& dialog) {
  auto* box = dialog.findChild<QCheckBox*>("chkContent");
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

TEST(BanUrlForm, RefusesInOrderAndKeepsTheDialogOpen) {
  struct Case {
    const char* What;
    const char* Url;
    bool Tick;
    const char* Suffix;
    const char* Box;  // empty: accepted
    const char* Focused;
  };
  const Case cases[] = {
      {"ticked without suffix, no URL", "", true, "", "No content type specified - fill in, or uncheck option",
       "edtContent"},
      {"no URL", "", false, "", "No URL specified", "edtUrl"},
      {"blank URL", "   ", false, "", "No URL specified", "edtUrl"},
      {"not a URL", "http://[bad", false, "", "The URL specified is not in the standard URL format", "edtUrl"},
      {"suffix alone", "", true, "mp3", "", ""},
      {"an IPv4 address", "10.1.2.3", false, "", "", ""},
      {"a host and folder", "127.0.0.1/games", false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const TOkRun run = PressOk([&](TBanUrlForm& form) {
      Type(form, "edtUrl", c.Url);
      if (c.Tick) TickContent(form);
      if (*c.Suffix) Type(form, "edtContent", c.Suffix);
    });
    if (*c.Box) {
      EXPECT_EQ(run.Boxes, std::vector<std::string>{c.Box});
      EXPECT_FALSE(run.Accepted);
      EXPECT_EQ(run.Focused, c.Focused);
      EXPECT_EQ(run.Url, std::string(c.Url).find_first_not_of(' ') == std::string::npos ? "" : c.Url);
    } else {
      EXPECT_TRUE(run.Boxes.empty());
      EXPECT_TRUE(run.Accepted);
    }
  }
  // A suffix typed without a dot comes back with one; the URL as typed.
  const TOkRun run = PressOk([](TBanUrlForm& form) {
    Type(form, "edtUrl", " 127.0.0.1/Music ");
    TickContent(form);
    Type(form, "edtContent", "mp3");
  });
  EXPECT_TRUE(run.Accepted);
  EXPECT_EQ(run.Url, "127.0.0.1/Music");
  EXPECT_EQ(run.Content, ".mp3");
}

TEST(BanUrlForm, TheSuffixFieldFollowsTheBox) {
  TBanUrlForm form;
  auto* suffix = form.findChild<QLineEdit*>("edtContent");
  EXPECT_FALSE(suffix->isEnabled());
  form.SetContentSuffix(" .avi ");
  EXPECT_TRUE(suffix->isEnabled());
  EXPECT_EQ(form.GetContentSuffix(), ".avi");
  form.findChild<QCheckBox*>("chkContent")->click();
  EXPECT_FALSE(suffix->isEnabled());
  EXPECT_EQ(form.GetContentSuffix(), "");
}

}  // namespace blockedurltexts
