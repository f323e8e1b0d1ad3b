// Document tabs in the whole window against the in-process server, with a
// second client ("bob"): a project resource "Lens notes" (a document file)
// in the project "Optics", which bob may change.
#pragma once

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include "PaneOperationsLive.h"
#include "browser/chrome/MainMenu.h"
#include "browser/viewer/DocTabSheet.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/ResourceJobs.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/FDocViewer.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceLiveFixture.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "browser/window/WindowChrome.h"
#include "server/PackedIds.h"
#include "ui/forms/FileDialogs.h"
#include "server/ServerErrors.h"

namespace doctablive {

using editrestest::Compressed;

inline QString ShownText(TTXTextControl& control) { return control.Document().Body()->toPlainText(); }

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
  int DocumentTabs() {
    THtmlViewerFrame& frame = *Window->Viewer();
    int count = 0;
    for (int i = 0; i < frame.TabCount(); ++i) count += dynamic_cast<TDocTabSheet*>(frame.TabAtIndex(i)) != nullptr;
    return count;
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

  int32_t Project = 0;
  int32_t ResourceId = 0;
};

}  // namespace doctablive
