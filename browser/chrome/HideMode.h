// "Hide" on the menu bar (and "Full Screen"): hides or shows the project
// status block, the control bar above the view frame. Setting the mode
// stores the flag; the snippet preview panel stays only while a bookmark
// is shown and the block is hidden; the window lays out its panes again
// and redraws the menu bar. The menu-bar item also notes the new state in
// the user's window layout record (TUserGUI::SetHidden), which travels
// with the user; "Full Screen" does not.
//
// GUI thread only. The port outlives the object.
#pragma once

class TUserGUI;

// What the switch needs of the main window.
class IHideModePort {
 public:
  virtual ~IHideModePort() = default;
  // Places the panes and the control bar for the mode.
  virtual void UpdatePaneLayout(bool hidden) = 0;
  virtual void RedrawMenuBar() = 0;
  // The snippet preview panel; false without one.
  virtual bool PreviewVisible() const = 0;
  virtual void SetPreviewVisible(bool visible) = 0;
  // Whether the comments of a bookmark are shown.
  virtual bool BookmarkShown() const = 0;
  // The logged-on user's window layout record; null before logon.
  virtual TUserGUI* UserGui() = 0;
};

class THideMode {
 public:
  explicit THideMode(IHideModePort& port) : fPort(port) {}

  void SetHideMode(bool hidden);
  bool HideMode() const { return fHidden; }
  // The menu-bar item: the opposite state, noted in the layout record.
  void HideClick();

 private:
  IHideModePort& fPort;
  bool fHidden = false;
};
