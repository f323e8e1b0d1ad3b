// The program's status bar: a row of panels, each with a primary text, a
// secondary text shown while the primary one is empty, a hint of its own and
// optional owner drawing.
//
// Layout: at most kMaxShownPanels panels are shown; each takes its Width in
// pixels from the left, and the last shown one reaches to the bar's right
// end. A bar without panels shows one empty part across its width. Panel
// rectangles are in the bar's own coordinates, so a click or a drop can be
// tested against them directly.
//
// Hints: moving the mouse over a panel makes that panel's hint the bar's
// hint; where the panel has none, or beyond the last panel, the bar's own
// hint (the one it had at the first mouse move) comes back.
//
// GUI thread only.
#pragma once

#include <QFont>
#include <QRect>
#include <QStatusBar>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TWebStatusBar;
class TWebStatusPanels;

enum class TStatusPanelAlignment { Left, Right, Center };
enum class TStatusPanelBevel { None, Lowered, Raised };
enum class TStatusPanelStyle { Text, OwnerDraw };

class TWebStatusPanel {
 public:
  explicit TWebStatusPanel(TWebStatusPanels* owner) : fOwner(owner) {}

  const QString& Text() const { return fText; }
  const QString& SecondaryText() const { return fSecondaryText; }
  int Width() const { return fWidth; }
  TStatusPanelAlignment Alignment() const { return fAlignment; }
  TStatusPanelBevel Bevel() const { return fBevel; }
  TStatusPanelStyle Style() const { return fStyle; }
  const QString& Hint() const { return fHint; }

  // Each setter redraws only when the value changes; width and bevel move
  // the other panels too, so they redraw all.
  void SetText(const QString& text);
  void SetSecondaryText(const QString& text);
  void SetWidth(int width);
  void SetAlignment(TStatusPanelAlignment alignment);
  void SetBevel(TStatusPanelBevel bevel);
  void SetStyle(TStatusPanelStyle style);
  void SetHint(const QString& hint);

  // The text the panel shows: Text, else SecondaryText.
  QString ShownText() const { return fText.isEmpty() ? fSecondaryText : fText; }
  // Copies texts, width, alignment, bevel and style (not the hint).
  void Assign(const TWebStatusPanel& other);
  // Text when there is one, else a generic name.
  QString DisplayName() const;
  int Index() const;

 private:
  void Changed(bool all);
  // Sets the field and redraws (this panel, or all) only when it changes.
  template <typename T>
  void Store(T& field, const T& value, bool all) {
    if (field == value) return;
    field = value;
    Changed(all);
  }

  TWebStatusPanels* fOwner;
  QString fText;
  QString fSecondaryText;
  int fWidth = 50;
  TStatusPanelAlignment fAlignment = TStatusPanelAlignment::Left;
  TStatusPanelBevel fBevel = TStatusPanelBevel::Lowered;
  TStatusPanelStyle fStyle = TStatusPanelStyle::Text;
  QString fHint;
};

// The panels of one bar, in order.
class TWebStatusPanels {
 public:
  explicit TWebStatusPanels(TWebStatusBar* bar) : fBar(bar) {}

  int Count() const { return static_cast<int>(fItems.size()); }
  TWebStatusPanel& Items(int index) { return *fItems.at(static_cast<size_t>(index)); }
  const TWebStatusPanel& Items(int index) const { return *fItems.at(static_cast<size_t>(index)); }
  TWebStatusPanel& Add();
  void Clear();
  int IndexOf(const TWebStatusPanel* panel) const;
  // Replaces the panels by copies of the other collection's.
  void Assign(const TWebStatusPanels& other);
  // Redraws the panel, or every panel when none is given.
  void Update(const TWebStatusPanel* panel);

 private:
  TWebStatusBar* fBar;
  std::vector<std::unique_ptr<TWebStatusPanel>> fItems;
};

class TWebStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  // Panels past this many are kept but not shown.
  static constexpr int kMaxShownPanels = 128;

  explicit TWebStatusBar(QWidget* parent = nullptr);
  ~TWebStatusBar() override;

  TWebStatusPanels& Panels() { return *fPanels; }
  void SetPanels(const TWebStatusPanels& panels) { fPanels->Assign(panels); }

  // One part across the bar showing SimpleText in place of the panels.
  bool SimplePanel() const { return fSimplePanel; }
  void SetSimplePanel(bool simple);
  const QString& SimpleText() const { return fSimpleText; }
  void SetSimpleText(const QString& text);
  bool SizeGrip() const { return isSizeGripEnabled(); }
  void SetSizeGrip(bool on) { setSizeGripEnabled(on); }

  // The bar's hint ("short|long"); its tooltip is the short part.
  const QString& Hint() const { return fHint; }
  void SetHint(const QString& hint);

  // The parts as shown: one rectangle per shown panel (one for an empty bar).
  std::vector<QRect> PartRects() const;
  // The rectangle a panel's content is drawn in (inside its bevel); empty
  // for a panel that is not shown.
  QRect PanelRect(int index) const;
  // The index of the shown panel under x, or -1 beyond the last one.
  int PanelAt(int x) const;

  // Owner drawing: the painter is set up with the bar's font and a
  // button-face brush; the rectangle is the panel's content rectangle.
  using TDrawPanelEvent = std::function<void(TWebStatusBar& bar, TWebStatusPanel& panel, QPainter& painter, const QRect& rect)>;
  void SetOnDrawPanel(TDrawPanelEvent handler) { fOnDrawPanel = std::move(handler); }
  std::function<void()> OnResize;
  std::function<void(Qt::MouseButton button, QPoint pos)> OnMouseDown;

  // Draws an owner-draw panel: the handler when there is one, else a fill
  // with the painter's brush.
  virtual void DrawPanel(TWebStatusPanel& panel, QPainter& painter, const QRect& rect);

  // Called by the panels when they change.
  void UpdatePanel(int index);
  void UpdatePanels();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void DrawBevel(QPainter& painter, const QRect& part, TStatusPanelBevel bevel);
  void DrawText(QPainter& painter, const QRect& rect, const QString& text, TStatusPanelAlignment alignment);

  std::unique_ptr<TWebStatusPanels> fPanels;
  bool fSimplePanel = false;
  QString fSimpleText;
  QString fHint;
  bool fOwnHintStored = false;
  QString fOwnHint;
  TDrawPanelEvent fOnDrawPanel;
};
