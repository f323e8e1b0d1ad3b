#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/tab/OBrowserTab.h"
#include "browser/window/FBrowser.h"

void TBrowserForm::ShowSnippetsPage() {
  if (!fViewer) return;
  if (TBrowserTabSheet* tab = fViewer->OpenSnippetTab()) fViewer->ActivateTab(tab);
}
