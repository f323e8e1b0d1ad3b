// The main window's side of the keyword finder: the one find window, made on
// the first click of the toolbar's keyword button or of Tools > Pathferret
// and kept (hidden when closed) until log-off or the main window's close. It follows the view
// frame's current browser tab, shows the text of each web search, and gives
// way while no browser tab is current. GUI thread only.
#pragma once

#include <QPointer>
#include <string>

class IMainWindow;
class TFindWordForm;

class TKeywordWindowPort {
 public:
  explicit TKeywordWindowPort(IMainWindow& window);
  ~TKeywordWindowPort();

  // The keyword button: made once, shown when hidden and told the current
  // tab changed.
  void Show();
  // Tools > "Pathferret...": a browser tab first when there is none, then
  // the window on its crawl page, brought to the front.
  void ShowPathferret();
  // The view frame's notifications 193 to 195 about the current tab, passed
  // on while the window is visible.
  void Notify(int code);
  // A web search's text, for the window's next find (when it exists).
  void SearchText(const std::string& text);
  // No browser tab is current (hide) or one is again.
  void TempHide(bool hide);
  // Log-off and close: the window goes (its highlighting off first).
  void Release();
  TFindWordForm* Form() const;

 private:
  TFindWordForm& Made();

  IMainWindow& fWindow;
  QPointer<TFindWordForm> fForm;
  bool fHiddenForTab = false;
};
