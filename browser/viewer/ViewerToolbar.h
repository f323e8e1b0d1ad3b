// The view frame's browser toolbar (pnlBrowserControls): the left, middle
// and right picture panels cut from the toolbar strip with the image-strip
// buttons on them, and the project and server labels and the URL box
// between the left and the middle panel. The strip's layout is drawn by
// resources/imagelists/draw_strips.py; the rows and widths here follow it.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QLabel;
class QToolButton;
class TBrowserComboBox;
class TEzRgnBtn;

class TViewerToolbar : public QWidget {
  Q_OBJECT

 public:
  // In the strip's row order.
  enum TButton { btnExBar, btnBack, btnForward, btnStop, btnRefresh, btnGo, btnKeyWords, btnProjectSearch };
  static constexpr int kButtonCount = 8;
  // The Keywords button's extra idle faces: downloading 0, nothing found 3,
  // keywords found 4 (hover 1, pressed 2, disabled 5).
  static constexpr int kKeywordDisabledFace = 5;

  TViewerToolbar(QWidget* parent, QLabel* project, QLabel* server, TBrowserComboBox* urlBox);

  TEzRgnBtn& Button(TButton which) const { return *fButtons[which]; }
  // The left, middle and right picture panels with their buttons take input
  // only while a project is open.
  void SetPanelsEnabled(bool on);
  // The snippet box sits between the middle and the right panel.
  void PlaceSnippetBox(QWidget* box);

  // The domain-lookup button beside the right panel: a click looks the
  // page's domain up, a right press edits the lookup address.
  QToolButton* WhoIsButton() const { return fWhoIs; }
  std::function<void()> OnWhoIsClick, OnWhoIsRightPress;

  // A right press on Back or Forward drops the current tab's history down
  // (at a global point under the button).
  std::function<void(const QPoint& globalPos)> OnHistoryDropDown;

  // Before the URL box: the "&URL" button, whose menu opens new tabs
  // (enabled while a browser tab is current), and the Domainsift button,
  // whose glyph tells whether the page's site holds project items.
  QToolButton* UrlTextButton() const { return fUrlText; }
  QToolButton* SiteItemsButton() const { return fSiteItems; }
  std::function<void()> OnUrlTextClick, OnSiteItemsClick;
  // An image of the project pictures.
  void SetSiteItemsGlyph(int image);
  int SiteItemsGlyph() const { return fSiteItemsGlyph; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<TEzRgnBtn*, kButtonCount> fButtons{};
  std::array<QWidget*, 3> fPanels{};
  QToolButton* fWhoIs = nullptr;
  QToolButton* fUrlText = nullptr;
  QToolButton* fSiteItems = nullptr;
  int fSiteItemsGlyph = -1;
};
