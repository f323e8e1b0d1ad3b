// The view frame's print, preview, page setup and find commands (5, 6, 7,
// 14) on browser tabs of the scripted fake: offered for every browser tab,
// enabled while it shows a document, each dialog through RunModal and
// answered by the scripted answerer; page setup's layout stays for the
// prints after it.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "ViewerFrameSupport.h"
#include "browser/viewer/ViewerCommands.h"
#include "web/host/FindPrompt.h"

namespace {

constexpr uint8_t kPageDialogCommands[] = {fcPrint, fcPrintPreview, fcPageSetup, fcFind};

std::string HaystackPage(TViewerWorld& world) {
  TFakeFrame page;
  page.Title = "Haystack";
  page.Text = "a needle here, a Needle there and a NEEDLE at the end";
  world.Engine.AddPage("http://fake.test/haystack", page);
  return "http://fake.test/haystack";
}

bool IsPdfFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

TEST(ViewerPageDialogs, OfferedForBrowserTabsEnabledWithADocument) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  // A tab whose page never came (offline) shows no document.
  world.Engine.SetOffline(true);
  TBrowserTabSheet* empty = frame.GoUrl("http://fake.test/unreachable", kGoNewTab);
  ASSERT_TRUE(empty);
  ASSERT_TRUE(ViewerWaitUntil([&] { return !empty->Browser()->Host().Busy(); }));
  ASSERT_TRUE(empty->Browser()->Host().Frames().empty());
  for (uint8_t command : kPageDialogCommands) {
    EXPECT_TRUE(frame.GetSupportedCommands() & (1u << command)) << int(command);
    EXPECT_FALSE(frame.GetEnabledCommands() & (1u << command)) << int(command);
  }
  // Without a document a command opens nothing.
  AnswerNextModal(int(QDialog::Accepted));
  for (uint8_t command : kPageDialogCommands) frame.ExecuteCommand(nullptr, command, false);
  EXPECT_EQ(ClearModalAnswers(), 1u);

  world.Engine.SetOffline(false);
  ASSERT_TRUE(world.Open(HaystackPage(world)));
  for (uint8_t command : kPageDialogCommands) {
    EXPECT_TRUE(frame.GetSupportedCommands() & (1u << command)) << int(command);
    EXPECT_TRUE(frame.GetEnabledCommands() & (1u << command)) << int(command);
  }
}

TEST(ViewerPageDialogs, SetupPreviewPrintAndFindRunTheirDialogs) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  ASSERT_TRUE(world.Open(HaystackPage(world)));

  // Page setup: landscape taken.
  AnswerNextModal([](QDialog& form) {
    if (auto* landscape = form.findChild<QRadioButton*>("landscape")) landscape->click();
    return int(QDialog::Accepted);
  });
  frame.ExecuteCommand(nullptr, fcPageSetup, false);

  // The preview shows the page's print, in the layout page setup took.
  int pages = -1;
  QPageLayout::Orientation previewed = QPageLayout::Portrait;
  AnswerNextModal([&](QDialog& form) {
    auto* preview = form.findChild<QPrintPreviewWidget*>();
    pages = preview ? preview->pageCount() : -1;
    if (preview) previewed = preview->orientation();
    return int(QDialog::Rejected);
  });
  frame.ExecuteCommand(nullptr, fcPrintPreview, false);
  EXPECT_GE(pages, 1);
  EXPECT_EQ(previewed, QPageLayout::Landscape);

  // Print: the dialog's printer keeps the layout; the page goes to its file.
  QTemporaryDir folder;
  const QString pdf = folder.filePath("haystack.pdf");
  QPageLayout::Orientation printed = QPageLayout::Portrait;
  AnswerNextModal([&](QDialog& form) {
    QPrinter* printer = static_cast<QPrintDialog&>(form).printer();
    printed = printer->pageLayout().orientation();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(pdf);
    return int(QDialog::Accepted);
  });
  frame.ExecuteCommand(nullptr, fcPrint, false);
  EXPECT_EQ(printed, QPageLayout::Landscape);
  EXPECT_TRUE(ViewerWaitUntil([&] { return IsPdfFile(pdf); }));

  // A cancelled print writes nothing.
  const QString cancelled = folder.filePath("cancelled.pdf");
  AnswerNextModal([&](QDialog& form) {
    static_cast<QPrintDialog&>(form).printer()->setOutputFileName(cancelled);
    return int(QDialog::Rejected);
  });
  frame.ExecuteCommand(nullptr, fcPrint, false);
  ViewerWaitUntil([] { return false; }, 100);
  EXPECT_FALSE(QFile::exists(cancelled));

  // Find: the prompt on the page.
  std::string shown;
  AnswerNextModal([&](QDialog& form) {
    auto& prompt = static_cast<TFindPrompt&>(form);
    prompt.TextBox().setText("needle");
    prompt.FindNextButton().click();
    ViewerWaitUntil([&] { return !prompt.Result().text().isEmpty(); });
    shown = prompt.Result().text().toStdString();
    return int(QDialog::Rejected);
  });
  frame.ExecuteCommand(nullptr, fcFind, false);
  EXPECT_EQ(shown, "Match 1 of 3");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

// The page context menu's "Print..." runs the print command on its tab.
TEST(ViewerPageDialogs, TheContextMenuPrintsItsPage) {
  TViewerWorld world;
  THtmlViewerFrame& frame = *world.Frame;
  TBrowserTabSheet* tab = world.Open(HaystackPage(world));
  ASSERT_TRUE(tab);
  bool shown = false, enabled = false;
  frame.PopupMenu = [&](QMenu& menu, const QPoint&) -> QAction* {
    for (QAction* item : menu.actions())
      if (item->text() == "Print...") {
        shown = item->isVisible();
        enabled = item->isEnabled();
        return item;
      }
    return nullptr;
  };
  bool asked = false;
  AnswerNextModal([&](QDialog& form) {
    asked = dynamic_cast<QPrintDialog*>(&form) != nullptr;
    return int(QDialog::Rejected);
  });
  auto& host = dynamic_cast<TFakeHost&>(tab->Browser()->Host());
  host.SimulateRightClick(host.Frames()[0].Id);
  ASSERT_TRUE(ViewerWaitUntil([&] { return asked; }));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(enabled);
}

// A print that fails after the dialog's OK is told: the printer cannot
// write its file, or the tab went while the dialog showed (nothing printed).
TEST(ViewerPageDialogs, APrintThatFailsAfterOkIsTold) {
  enum class TFault { UnwritableFile, TabClosed };
  for (const TFault fault : {TFault::UnwritableFile, TFault::TabClosed}) {
    SCOPED_TRACE(int(fault));
    TViewerWorld world;
    THtmlViewerFrame& frame = *world.Frame;
    TBrowserTabSheet* tab = world.Open(HaystackPage(world));
    ASSERT_TRUE(tab);
    QTemporaryDir folder;
    const QString pdf = fault == TFault::UnwritableFile ? folder.filePath("no-such-folder/haystack.pdf")
                                                        : folder.filePath("gone.pdf");
    AnswerNextModal([&](QDialog& form) {
      QPrinter* printer = static_cast<QPrintDialog&>(form).printer();
      printer->setOutputFormat(QPrinter::PdfFormat);
      printer->setOutputFileName(pdf);
      if (fault == TFault::TabClosed) frame.CloseWindow2(tab, true);
      return int(QDialog::Accepted);
    });
    std::vector<std::string> told;
    AnswerNextModal([&told](QDialog& form) {
      if (auto* box = qobject_cast<QMessageBox*>(&form)) told.push_back(box->text().toStdString());
      return int(QMessageBox::Ok);
    });
    frame.ExecuteCommand(nullptr, fcPrint, false);
    ASSERT_TRUE(ViewerWaitUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<std::string>{"The page \"http://fake.test/haystack\" could not be printed."});
    EXPECT_FALSE(QFile::exists(pdf));
    if (fault == TFault::TabClosed) EXPECT_LT(frame.IndexOfTab(tab), 0);
  }
}

}  // namespace
