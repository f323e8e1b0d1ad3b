// The editor frame's forms while the document closes under them: a lost
// connection closes the document, and frees the frame, while one of its
// forms is open. The form's answer first frees the frame (or the whole
// window) and then accepts, as the user would press OK on what is still
// shown. The command changes nothing, and the user is told once that the
// document went (nothing when its window went too); the sanitizer pass
// shows nothing is read after it was freed.
//
// The commands start as the frame's shortcuts start them, by their menu
// item's trigger: a menu the frame owns, popped up and freed under its own
// key, would be read after the frame went whatever the command did (the
// program frees a closing tab's menus only once the loops have ended).
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPrinter>
#include <memory>
#include <string>

#include "EditorHost.h"

namespace {

struct TCase {
  const char* Name;
  QStringList Path;
  // The text selected first: a link's text comes from the selection, so its
  // dialog's OK is taken as the form stands.
  bool Selected = false;
};

const TCase kCases[] = {
    {"character", {"&Format", "&Character..."}},
    {"frames", {"&Format", "&Frames..."}},
    {"insert table", {"&Table", "&Insert", "&Table..."}},
    {"hyperlink", {"&Insert", "&Hyperlink..."}, true},
    {"window link", {"&Insert", "Window Link", "&Snippets Tab..."}, true},
    {"page setup", {"&File", "Page Set&up..."}},
    {"print", {"&File", "&Print..."}},
    {"preview", {"&File", "Print Pre&view..."}},
    {"find", {"&Edit", "&Find..."}},
};

// Chooses the item as the frame's shortcuts do.
void Trigger(TEditForm& frame, const QStringList& path) {
  QAction* item = frame.MenuItem(path);
  ASSERT_NE(item, nullptr) << path.join(" > ").toStdString();
  item->trigger();
}

class EditFormClosedUnderForm : public testing::TestWithParam<TCase> {
 protected:
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was used"; }

  static void Prepare(TEditorHost& host) {
    host.Type("some text");
    if (GetParam().Selected) {
      host.TX().SetSelStart(0);
      host.TX().SetSelLength(-1);
    }
  }
  // The next form has the frame freed under it, then is accepted.
  static void FreeFrameUnderNextForm(TEditorHost& host) {
    AnswerNextModal([&host](QDialog&) {
      delete host.Frame;
      host.Frame = nullptr;
      return int(QDialog::Accepted);
    });
  }
  // The text of the next message box, which is closed with OK.
  static void ReadNextBox(std::string& text) {
    AnswerNextModal([&text](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) text = message->text().toStdString();
      return int(QMessageBox::Ok);
    });
  }
};

TEST_P(EditFormClosedUnderForm, ChangesNothingAndSaysTheDocumentWent) {
  TEditorHost host;
  Prepare(host);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString pdf = host.Dir.filePath("never.pdf");
  printer.setOutputFileName(pdf);
  host.Frame->SetPrinter(&printer);
  FreeFrameUnderNextForm(host);
  std::string told;
  ReadNextBox(told);
  Trigger(*host.Frame, GetParam().Path);
  EXPECT_EQ(host.Frame, nullptr);
  EXPECT_EQ(told, "'Report.txw' was closed");
  EXPECT_FALSE(QFile::exists(pdf)) << "nothing printed";
}

TEST_P(EditFormClosedUnderForm, SaysNothingWhenTheWindowWentToo) {
  auto* host = new TEditorHost;
  Prepare(*host);
  AnswerNextModal([&host](QDialog&) {
    delete host;
    host = nullptr;
    return int(QDialog::Accepted);
  });
  Trigger(*host->Frame, GetParam().Path);
  EXPECT_EQ(host, nullptr);
  // (TearDown: no box was shown, so no answer is left but none was queued.)
}

INSTANTIATE_TEST_SUITE_P(Forms, EditFormClosedUnderForm, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCase>& info) {
                           std::string name = info.param.Name;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// The close question: the frame that went while it was asked leaves
// nothing to save or close.
TEST(EditFormClosedUnderQuestion, TheCloseQuestionRefusesAndSaysTheDocumentWent) {
  TEditorHost host;
  host.Type("change");
  ASSERT_TRUE(host.Frame->Modified());
  AnswerNextModal([&host](QDialog&) {
    delete host.Frame;
    host.Frame = nullptr;
    return int(QMessageBox::Yes);
  });
  std::string told;
  AnswerNextModal([&told](QDialog& box) {
    told = static_cast<QMessageBox&>(box).text().toStdString();
    return int(QMessageBox::Ok);
  });
  TEditForm* frame = host.Frame;
  EXPECT_FALSE(frame->FormCloseQuery(true));
  EXPECT_EQ(host.Saves, 0);
  EXPECT_EQ(told, "'Report.txw' was closed");
  EXPECT_EQ(ClearModalAnswers(), 0u);
}

}  // namespace
