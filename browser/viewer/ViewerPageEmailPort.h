// The mail commands' port on the browser view frame: the current browser
// tab's URL and caption, and its documents titled by their frames (an
// untitled document goes by its URL, as its tab does).
//
// GUI thread only; the frame and the window outlive it.
#pragma once

#include "browser/viewer/PageEmail.h"

class QWidget;
class THtmlViewerFrame;

class TViewerPageEmailPort : public IPageEmailPort {
 public:
  TViewerPageEmailPort(THtmlViewerFrame& viewer, QWidget& window) : fViewer(viewer), fWindow(window) {}

  bool HasCurrentTab() const override;
  std::string CurrentUrl() const override;
  std::string CurrentCaption() const override;
  void SaveDocuments(std::function<void(bool ok, const TDocuments& documents)> done) override;
  uintptr_t WindowHandle() const override;

 private:
  THtmlViewerFrame& fViewer;
  QWidget& fWindow;
};
