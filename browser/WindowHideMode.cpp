// The window's side of the "Hide" switch: the control bar is the project
// status block, the banner area's comments tell whether a bookmark is
// shown, and the client holds the user's window layout record.
#include <QMenuBar>

#include "browser/FBrowser.h"
#include "browser/HideMode.h"
#include "browser/WindowChrome.h"
#include "rpc/BrowserClient.h"

class TWindowHideMode : public IHideModePort {
 public:
  explicit TWindowHideMode(TBrowserForm& window) : fWindow(window) {}

  THideMode Mode{*this};

  void UpdatePaneLayout(bool hidden) override {
    if (fWindow.Chrome()) fWindow.Chrome()->Banner().SetControlBarVisible(!hidden);
  }
  void RedrawMenuBar() override { fWindow.menuBar()->update(); }
  // The window shows no snippet preview panel yet.
  bool PreviewVisible() const override { return false; }
  void SetPreviewVisible(bool) override {}
  bool BookmarkShown() const override {
    return fWindow.Chrome() && fWindow.Chrome()->Banner().CommentsBookmark() != nullptr;
  }
  TUserGUI* UserGui() override { return fWindow.Client() ? &fWindow.Client()->GUIConfig : nullptr; }

 private:
  TBrowserForm& fWindow;
};

void TBrowserForm::SetHideMode(bool hide) {
  if (!fHideMode) fHideMode = std::make_shared<TWindowHideMode>(*this);
  fHideMode->Mode.SetHideMode(hide);
}

bool TBrowserForm::HideMode() const { return fHideMode && fHideMode->Mode.HideMode(); }

void TBrowserForm::HideClick() {
  if (!fHideMode) fHideMode = std::make_shared<TWindowHideMode>(*this);
  fHideMode->Mode.HideClick();
}
