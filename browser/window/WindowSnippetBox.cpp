// The window's side of the snippet box: where it sits, its popup menu, its
// manager and the snippet options.
#include <QMenu>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/UrlNamespaces.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowSeams.h"
#include "rpc/BrowserClient.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetOptionsForm.h"
#include "snippets/SnippetPageNames.h"

TZTWSnippetBox* TBrowserForm::SnippetBox() const { return fSnippetBox.data(); }

TSnippetManager* TBrowserForm::SnippetManager() const { return fSnippetBox ? fSnippetBox->SnippetManager() : nullptr; }

void TBrowserForm::CreateSnippetBox() {
  fSnippetBox = new TZTWSnippetBox(nullptr, *fHooks);
  fSnippetBox->setObjectName("SnippetBox");
  fViewer->Toolbar().PlaceSnippetBox(fSnippetBox);
  fSnippetBox->OnSnippetsClick = [this] { ShowSnippetsPage(); };
  auto* menu = new QMenu(fSnippetBox);
  menu->setObjectName("menuSnippetBox");
  QAction* view = menu->addAction("&View Snippets");
  view->setObjectName("miSnippetBoxView");
  connect(view, &QAction::triggered, this, [this] { ShowSnippetsPage(); });
  QAction* note = menu->addAction("&Add Note...");
  note->setObjectName("miSnippetBoxAddNote");
  note->setEnabled(false);  // a typed note needs the capture's dialogs bound to the box
  QAction* options = menu->addAction("&Snippets Options...");
  options->setObjectName("miSnippetBoxOptions");
  connect(options, &QAction::triggered, this, [this] { EditSnippetOptions(); });
  fSnippetBox->SetMenu(menu);
}

void TBrowserForm::CreateSnippetManager() {
  if (!fSnippetBox) return;
  fSnippetBox->CreateManager("snippets", fClient.get());
  if (TUrlNamespaces* namespaces = fViewer ? fViewer->Namespaces() : nullptr)
    namespaces->RegisterProgramPages(snippet_names::SnippetsFolder());
}

void TBrowserForm::EditSnippetOptions() {
  // The settings are the logged-on user's: nothing to edit before a logon.
  if (!fClient || fClient->GetUserId() == 0) return;
  TSnippetConfig sent;
  if (::EditSnippetOptions(*fClient, this, &sent) && fSnippetBox) fSnippetBox->ApplyConfig(sent);
}
