// The skin: a picture tiled behind the program's windows and a fixed set of
// control kinds, continuous across all controls of a window because every
// tile is counted from the top-level window's origin.
//
// One proxy style (TSkinStyle, installed over the application's style)
// paints it; while there is no skin the style only delegates, so every
// control paints exactly as the plain style does.
//
// Skinned: top-level windows, tab widget panes and tab pages, panels (frames
// and plain container widgets), group boxes (the caption stands on the skin),
// labels that fill their background, check and radio boxes, raised tool
// buttons, the faces of push buttons with an icon, and owner-drawn tab bars.
// Never skinned: edits, spin and combo boxes, item views and other scroll
// areas, scroll bars. Controls that do not fill their background show the
// skin of what lies behind them. GUI thread only.
#pragma once

#include <QPixmap>
#include <QProxyStyle>
#include <cstdint>
#include <memory>
#include <string>

class QPainter;
class QWidget;

// Failure code: a skin picture that cannot be read.
constexpr uint16_t kSkinLoadError = 4151;

class TSkin {
 public:
  // A skin from the file, or null: with no error for an empty name, with the
  // error record naming the file and the reason when it cannot be read.
  static std::unique_ptr<TSkin> Create(const std::string& file);

  // Reads any picture QImageReader reads, one picture pixel per logical
  // pixel (a resolution stated in the file is ignored). An empty name does
  // nothing and returns true.
  bool LoadFromFile(const std::string& file);

  const QPixmap& Bitmap() const { return fBitmap; }

  // Paints `rect` (in control's coordinates) of a painter on the control:
  // tiles start at the origin of the control's top-level window, moved by
  // (dx, dy).
  void PaintTiled(QPainter& painter, const QWidget* control, int dx, int dy, const QRect& rect) const;

 private:
  QPixmap fBitmap;
};

// The one skin; null when there is none.
TSkin* Skin();
// Replaces the skin (null removes it), makes sure the skin style is
// installed and repaints every top-level window.
void SetSkin(std::unique_ptr<TSkin> skin);
// "Select Skin...": frees the current skin, then creates one from the file.
// False (and no skin) with the error record when the file cannot be read.
bool SelectSkin(const std::string& file);

// Makes the application's style a TSkinStyle over the current one (once).
void InstallSkinStyle();

class TSkinStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit TSkinStyle(QStyle* base = nullptr);

  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
  using QProxyStyle::polish;
  using QProxyStyle::unpolish;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  // Tooltips wake after the program's hint pause (500 ms).
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
