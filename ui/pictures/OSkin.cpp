/*
 * Keeps one skin picture for the process and paints it tiled into widgets through a proxy style.
 * SetSkin puts the style in place, swaps the skin and asks the top-level windows to repaint; from
 * then on the style works in two ways. Its event filter lays tiles under windows and panels before
 * they paint themselves, and drawPrimitive lays tiles over button faces and frames the base style
 * has just drawn. Both end in PaintTiled, which measures from the window's origin so that
 * neighbouring controls join without a seam.
 */
#include "ui/pictures/OSkin.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QStyleFactory>
#include <QToolButton>

#include "core/ErrorRec.h"
#include "core/debug.h"

namespace {

std::unique_ptr<TSkin>& SkinSlot() {
  static std::unique_ptr<TSkin> skin;
  return skin;
}

// The % operator keeps the sign of the value, so a position left of or above the origin needs the
// correction: -3 with step 16 gives -3, then 13. The step must be positive; PaintTiled makes sure
// of that by leaving early on a null pixmap.
int Mod(int value, int step) {
  const int r = value % step;
  return r < 0 ? r + step : r;
}

// Edits, spin and combo boxes, item views and other scroll areas (with their
// viewports), scroll bars and menus keep their own background.
bool NeverSkinned(const QWidget* w) {
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
      qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
      qobject_cast<const QScrollBar*>(w) || qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
    return true;
  // A viewport can be a plain QWidget, which IsBackgroundKind would take for a panel, so it is
  // recognised by its parent.
  const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
  return area && area->viewport() == w;
}

bool IsSkinnedWindow(const QWidget* w) {
  if (!w->isWindow()) return false;
  const Qt::WindowType type = w->windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Tool;
}

// The kinds that get the skin where they fill their background.
bool IsBackgroundKind(const QWidget* w) {
  if (qobject_cast<const QFrame*>(w) || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QCheckBox*>(w) ||
      qobject_cast<const QRadioButton*>(w))
    return true;
  if (qobject_cast<const QStackedWidget*>(w->parentWidget()) &&
      qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget()))
    return true;  // a tab page
  // An exact match, not a cast: a subclass with its own Q_OBJECT does not count as a panel, while
  // one without it shares QWidget's meta-object and does.
  return w->metaObject() == &QWidget::staticMetaObject;  // a plain container: a panel
}

bool PaintsSkinBackground(const QWidget* w) {
  // This test must come first, because scroll areas are QFrames and would otherwise pass as a
  // background kind.
  if (NeverSkinned(w)) return false;
  return IsSkinnedWindow(w) || (IsBackgroundKind(w) && w->autoFillBackground());
}

// The faces that get the skin inside their frame.
bool HasSkinnedFace(const QWidget* w) {
  if (const auto* tool = qobject_cast<const QToolButton*>(w)) return !tool->autoRaise();
  if (const auto* push = qobject_cast<const QPushButton*>(w)) return !push->icon().isNull() && !push->isFlat();
  return false;
}

void PaintInside(const QWidget* widget, QPainter* painter, const QRect& rect, int inset) {
  TSkin* skin = Skin();
  if (!skin || !widget) return;
  painter->save();
  skin->PaintTiled(*painter, widget, 0, 0, rect.adjusted(inset, inset, -inset, -inset));
  painter->restore();
}

}  // namespace

std::unique_ptr<TSkin> TSkin::Create(const std::string& file) {
  if (file.empty()) return nullptr;
  auto skin = std::make_unique<TSkin>();
  if (!skin->LoadFromFile(file)) return nullptr;
  return skin;
}

bool TSkin::LoadFromFile(const std::string& file) {
  if (file.empty()) return true;
  QImageReader reader(QString::fromStdString(file));
  reader.setAutoTransform(false);
  QImage image = reader.read();
  if (image.isNull()) {
    SetLastErr(kSkinLoadError, 0,
               fmt::sprintf("Cannot load the skin %s (%s)", file, reader.errorString().toStdString()));
    return false;
  }
  image.setDevicePixelRatio(1.0);  // one picture pixel per logical pixel, whatever the file states
  fBitmap = QPixmap::fromImage(image);
  return true;
}

void TSkin::PaintTiled(QPainter& painter, const QWidget* control, int dx, int dy, const QRect& rect) const {
  if (fBitmap.isNull() || rect.isEmpty()) return;
  QPoint origin(dx, dy);
  if (control) {
    const QWidget* form = control->window();
    if (form != control) origin += control->mapTo(form, QPoint(0, 0));
  }
  // The offset into the picture at the rectangle's corner. With a picture 64 wide, a control at x
  // 100 in its window and a rect starting at x 2, 102 mod 64 starts the tile at column 38.
  const QPoint start(Mod(rect.x() + origin.x(), fBitmap.width()), Mod(rect.y() + origin.y(), fBitmap.height()));
  painter.drawTiledPixmap(rect, fBitmap, start);
}

TSkin* Skin() { return SkinSlot().get(); }

void SetSkin(std::unique_ptr<TSkin> skin) {
  static bool freedAtExit = false;
  if (!freedAtExit) {
    // The picture must go while the application (its pixmaps' owner) still exists.
    qAddPostRoutine([] { SkinSlot().reset(); });
    freedAtExit = true;
  }
  InstallSkinStyle();
  // The old skin is destroyed here, so a pointer got earlier from Skin() must not be kept across
  // this call.
  SkinSlot() = std::move(skin);
  for (QWidget* window : QApplication::topLevelWidgets()) window->update();
}

// The old skin goes before the new file is read, so a failed load leaves none. An empty name
// counts as success and just removes the skin.
bool SelectSkin(const std::string& file) {
  SetSkin(nullptr);
  std::unique_ptr<TSkin> skin = TSkin::Create(file);
  if (!skin) return file.empty();
  SetSkin(std::move(skin));
  return true;
}

void InstallSkinStyle() {
  if (qobject_cast<TSkinStyle*>(QApplication::style())) return;
  // The proxy is made from the style's name: the application deletes its
  // current style when it gets the new one.
  QApplication::setStyle(new TSkinStyle(QStyleFactory::create(QApplication::style()->name())));
}

TSkinStyle::TSkinStyle(QStyle* base) : QProxyStyle(base) {}

void TSkinStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  // The filter goes on more widgets than get painted: whether a widget fills its background can
  // change later, so PaintsSkinBackground decides at each paint event.
  if (!NeverSkinned(widget) && (widget->isWindow() || IsBackgroundKind(widget))) widget->installEventFilter(this);
}

void TSkinStyle::unpolish(QWidget* widget) {
  widget->removeEventFilter(this);
  QProxyStyle::unpolish(widget);
}

bool TSkinStyle::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && Skin() && watched->isWidgetType()) {
    auto* widget = static_cast<QWidget*>(watched);
    if (PaintsSkinBackground(widget)) {
      // The widget's own painting follows and draws over the skin.
      QPainter painter(widget);
      painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
      Skin()->PaintTiled(painter, widget, 0, 0, widget->rect());
    }
  }
  return QProxyStyle::eventFilter(watched, event);
}

void TSkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  // The base style draws first; the skin then covers the inside of its panel and leaves a 2-pixel
  // border of it visible.
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  if (!Skin() || !widget) return;
  const int frame = 2;
  switch (element) {
    case PE_PanelButtonCommand:
    case PE_PanelButtonTool:
      if (HasSkinnedFace(widget)) PaintInside(widget, painter, option->rect, frame);
      break;
    case PE_FrameTabWidget:
    case PE_FrameGroupBox:
      PaintInside(widget, painter, option->rect, frame);
      break;
    default:
      break;
  }
}

int TSkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  constexpr int kHintPauseMs = 500;
  if (hint == SH_ToolTip_WakeUpDelay) return kHintPauseMs;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}
