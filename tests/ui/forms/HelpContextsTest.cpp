// F1's walk up from the focused control to the first help context, and the
// key itself in a form: F1 pressed in a control opens the page the walk
// finds, or the contents when nothing on the way has a context.
#include "ui/forms/HelpContexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"

namespace {

class RecordingHelpPages : public IHelpHost {
 public:
  void OpenHelpPage(const QString& url) override { Opened << QUrl(url).fileName(); }
  void CloseHelpPages() override {}
  void ShowHelpPopup(const QString&) override {}
  QStringList Opened;
};

// Shows the window and waits until it is the active one.
bool ShowActive(QWidget& window) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  window.activateWindow();
  QApplication::setActiveWindow(&window);
  return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

}  // namespace

TEST(HelpContexts, TheWalkStopsAtTheFirstContextUpTheParents) {
  TBaseForm form;
  form.SetHelpContext(kHelpOptions);
  auto* pages = new QTabWidget(&form);
  auto* user = new QWidget;
  auto* plain = new QWidget;
  pages->addTab(user, "User");
  pages->addTab(plain, "Preferences");
  SetWidgetHelpContext(*user, kHelpOptionsNewAccount);
  auto* inUser = new QLineEdit(user);
  auto* inPlain = new QLineEdit(plain);
  auto* own = new QLineEdit(user);
  SetWidgetHelpContext(*own, kHelpClipPad);
  auto* outside = new QWidget;

  const struct {
    const char* Case;
    const QWidget* Start;
    int CurrentPage;
    THelpContext Expected;
  } cases[] = {
      {"a control's own context", own, 0, kHelpClipPad},
      {"the page it is on", inUser, 0, kHelpOptionsNewAccount},
      {"a page without one: the form's", inPlain, 1, kHelpOptions},
      {"the tabs themselves: the current page's", pages, 0, kHelpOptionsNewAccount},
      {"the tabs of a page without one: the form's", pages, 1, kHelpOptions},
      {"the form", &form, 0, kHelpOptions},
      {"nothing on the way", outside, 0, kNoHelpContext},
      {"no focus", nullptr, 0, kNoHelpContext},
  };
  for (const auto& c : cases) {
    pages->setCurrentIndex(c.CurrentPage);
    EXPECT_EQ(FindHelpContext(c.Start), c.Expected) << c.Case;
  }
  EXPECT_EQ(WidgetHelpContext(form), kHelpOptions);
  delete outside;
}

TEST(HelpContexts, F1InAFormOpensThePageOfTheFocusedControlElseTheContents) {
  // The help book installed beside the test program has every page.
  RecordingHelpPages host;
  SetHtmlHelpHost(&host);
  TBaseForm form;
  form.SetHelpContext(kHelpAlarmSettings);
  auto* layout = new QVBoxLayout(&form);
  auto* plain = new QLineEdit(&form);
  auto* own = new QLineEdit(&form);
  SetWidgetHelpContext(*own, kHelpClipPad);
  layout->addWidget(plain);
  layout->addWidget(own);
  ASSERT_TRUE(ShowActive(form));

  own->setFocus();
  QTest::keyClick(own, Qt::Key_F1);
  plain->setFocus();
  QTest::keyClick(plain, Qt::Key_F1);
  form.SetHelpContext(kNoHelpContext);
  QTest::keyClick(plain, Qt::Key_F1);
  EXPECT_EQ(host.Opened, QStringList({"30335.html", "22100.html", "index.html"}));
  SetHtmlHelpHost(nullptr);
}

// A tool window's owner keeps its window shortcuts working in the tool
// window; the owner's F1 shortcut must not leave the tool window's F1 silent.
TEST(HelpContexts, F1InAToolWindowOpensItsPageBeforeItsOwnersShortcut) {
  RecordingHelpPages host;
  SetHtmlHelpHost(&host);
  QWidget owner;
  int ownerKeys = 0;
  auto* ownerF1 = new QShortcut(QKeySequence(Qt::Key_F1), &owner);
  QObject::connect(ownerF1, &QShortcut::activated, [&ownerKeys] { ++ownerKeys; });
  QObject::connect(ownerF1, &QShortcut::activatedAmbiguously, [&ownerKeys] { ++ownerKeys; });
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  TBaseForm tool(&owner);
  tool.setWindowFlags(Qt::Tool | Qt::WindowTitleHint);
  tool.SetHelpContext(kHelpRoamrecorder);
  auto* layout = new QVBoxLayout(&tool);
  auto* edit = new QLineEdit(&tool);
  layout->addWidget(edit);
  ASSERT_TRUE(ShowActive(tool));
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_F1);
  QTest::keyClick(edit, Qt::Key_F1);
  EXPECT_EQ(host.Opened, QStringList({"14000.html", "14000.html"}));
  EXPECT_EQ(ownerKeys, 0);
  SetHtmlHelpHost(nullptr);
}
