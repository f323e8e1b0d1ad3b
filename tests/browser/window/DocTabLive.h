// Document tabs in the whole window against the in-process server, with a
// second client ("bob"): a project resource "Lens notes" (a document file)
// in the project "Optics", which bob may change.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLineEdit>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>
#include <set>

#include "PaneOperationsLive.h"
#include "browser/chrome/MainMenu.h"
#include "browser/services/ResourceJobs.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/FDocViewer.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "server/PackedIds.h"
#include "server/ServerErrors.h"
#include "testsupport/ServerProcess.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/FResourceProps.h"

namespace doctablive {

using editrestest::Compressed;

inline QString ShownText(TTXTextControl& control) { return control.Document().Body()->toPlainText(); }


// The resource properties dialog filled as the user types: a title and a file name, then OK.
inline int FillSaveAsDialog(QDialog& form, const std::string& title, const std::string& fileName,
                            std::string& caption) {
  auto* dialog = qobject_cast<TResourcePropertiesForm*>(&form);
  if (!dialog) return int(QDialog::Rejected);
  caption = dialog->windowTitle().toStdString();
  dialog->editDescription->setText(QString::fromStdString(title));
  dialog->editFilename->setText(QString::fromStdString(fileName));
  const QString category = dialog->cbCategory->currentText();
  if (category.isEmpty() || category == QLatin1String(kCategoryPrompt)) dialog->cbCategory->setEditText("Notes");
  QTest::mouseClick(dialog->btnOk, Qt::LeftButton);
  return dialog->result();
}

class DocTabLive : public TPaneOperationsLive {
 protected:
  // "Optics" with the resource "Lens notes" (a document file), which bob may change.
  void MakeDocument() {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(MakePeople());
    Project = NewProject(Admin, "Optics", Bob, prView | prAdd | prModify);
    ASSERT_GT(Project, 0);
    const QByteArray bytes = TxwHeaderBytes(TPageValues{}) + QByteArray("{\\rtf1\\ansi Focal length table\\par}");
    ResourceId = editrestest::UploadResource(Admin, Project, "Lens notes", "lens.txw",
                                             Compressed(bytes.toStdString()));
    ASSERT_GT(ResourceId, 0);
    ASSERT_TRUE(OpenLoaded(Project));
  }
  const TEnumResource* Record() const {
    const TEnumResources2* list = Window->Client()->Resources.Peek(Project);
    return list ? list->FindById(ResourceId, 0) : nullptr;
  }
  TEditResourcesManager& Jobs() { return *ResourceJobs(Window->Client()); }
  // The first document tab of the frame, null when none.
  TDocTabSheet* DocumentTab() {
    THtmlViewerFrame& frame = *Window->Viewer();
    for (int i = 0; i < frame.TabCount(); ++i)
      if (auto* tab = dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i))) return tab;
    return nullptr;
  }
  // The document viewed, then edited holding its lock: its tab (null when
  // it did not get there).
  TDocTabSheet* EditUnderLock() {
    Jobs().DownloadAndView(Project, Record(), 1, 0);
    if (!ViewerShown()) return nullptr;
    TDocTabSheet* tab = DocumentTab();
    Jobs().DownloadAndEdit(Project, Record(), tab, 1, ejfLock);
    if (!RunUntil([&] { return tab->Editor() && !tab->FileName().empty(); })) return nullptr;
    if (!RunUntil([&] { return Record() && Record()->LockedBy == Window->Client()->GetUserId(); })) return nullptr;
    return tab;
  }
  int DocumentTabs() {
    THtmlViewerFrame& frame = *Window->Viewer();
    int count = 0;
    for (int i = 0; i < frame.TabCount(); ++i) count += dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i)) != nullptr;
    return count;
  }
  // What the tab strip writes on the tab.
  std::string StripText(QWidget* tab) {
    THtmlViewerFrame& frame = *Window->Viewer();
    return frame.Strip().tabText(frame.IndexOfTab(tab)).toStdString();
  }
  bool ViewerShown() {
    return RunUntil([&] { return DocumentTab() && DocumentTab()->Viewer() && !DocumentTab()->FileName().empty(); });
  }
  std::string StoredText() {
    return editrestest::PlainContent(editrestest::DownloadResource(Bob, Project, ResourceId));
  }
  QToolButton* MenuBarButton(const char* name) {
    return Window->menuBar()->findChild<QToolButton*>(name);
  }
  // The editor's menu item at `path` (its menu's title first) chosen as a
  // user does: the title clicked in the window's bar, the items reached
  // with the arrow keys (Right opens a submenu) and taken with Return.
  // False, with the menus closed, when an item cannot be reached (not
  // there, greyed or hidden).
  bool ChooseEditorItem(TDocTabSheet& tab, const QStringList& path) {
    TEditForm* form = tab.Editor() ? tab.Editor()->EditForm() : nullptr;
    QAction* title = form ? form->MenuItem({path.front()}) : nullptr;
    QMenuBar* bar = Window->menuBar();
    if (!title || !title->menu() || !bar->actions().contains(title)) return false;
    QApplication::setActiveWindow(Window.get());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(title).center());
    QMenu* menu = title->menu();
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    for (int depth = 1; depth < path.size(); ++depth) {
      QAction* item = form->MenuItem(path.mid(0, depth + 1));
      if (!item || !MoveToItem(*menu, item)) {
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        return false;
      }
      if (depth + 1 == path.size()) {
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        QTest::keyClick(menu, Qt::Key_Right);
        if (!RunUntil([&] { return QApplication::activePopupWidget() == item->menu(); })) return false;
        menu = item->menu();
      }
    }
    return true;
  }
  // Down until the item is active; greyed items are passed over, so once
  // round the menu without it means it cannot be chosen.
  static bool MoveToItem(QMenu& menu, QAction* item) {
    std::set<QAction*> passed;
    for (int step = 0; menu.activeAction() != item; ++step) {
      if (step > menu.actions().size() || (menu.activeAction() && !passed.insert(menu.activeAction()).second))
        return false;
      QTest::keyClick(&menu, Qt::Key_Down);
    }
    return true;
  }

  // The window logged on to the server in a process of its own (which the
  // test can kill), "Optics" with its resource open.
  std::vector<std::string> PeerListen() const { return {"-ports=127.0.0.1:" + std::to_string(Port)}; }
  void MakeDocumentOnPeer(testsupport::TServerProcess& peer) {
    ASSERT_TRUE(peer.Start(PeerListen())) << peer.Err();
    CmdLine().SetArguments({testsupport::FreePortsSwitch(), "-server=" + Address()});
    ASSERT_NO_FATAL_FAILURE(MakeDocument());
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    Window->Settings().SMTPServer = "127.0.0.1";
  }

  int32_t Project = 0;
  int32_t ResourceId = 0;
};

}  // namespace doctablive
