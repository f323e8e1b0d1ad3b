#include "ui/forms/HelpContexts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTabWidget>
#include <QVariant>

#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"

namespace {

// Where a control that is not a form keeps its context.
constexpr char kHelpContextProperty[] = "helpContext";

// F1 in a window that has help. One filter on the application claims the
// key before any shortcut sees it: the window shortcuts of a tool window's
// owner work in the tool window too, and an F1 shortcut in each of the two
// would leave the key to neither (Qt runs no shortcut whose key is
// ambiguous). The filter sees the key as it reaches the focused control, so
// no control on the way can keep it from the window.
constexpr char kHelpKeyProperty[] = "helpKey";

class THelpKey : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    auto* widget = qobject_cast<QWidget*>(target);
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window || !window->property(kHelpKeyProperty).toBool()) return false;
    key->accept();
    if (event->type() == QEvent::KeyPress) {
      const QWidget* focus = QApplication::focusWidget();
      const THelpContext context = FindHelpContext(focus && window->isAncestorOf(focus) ? focus : window);
      ShowHelp(context ? kHelpContext : kHelpDisplayTopic, context);
    }
    return true;
  }
};

}  // namespace

void SetWidgetHelpContext(QWidget& widget, THelpContext context) {
  if (auto* form = qobject_cast<TBaseForm*>(&widget)) {
    form->SetHelpContext(context);
    return;
  }
  widget.setProperty(kHelpContextProperty, static_cast<int>(context));
}

THelpContext WidgetHelpContext(const QWidget& widget) {
  if (auto* form = qobject_cast<const TBaseForm*>(&widget)) return form->HelpContext();
  if (auto* box = qobject_cast<const TMessageForm*>(&widget)) return box->HelpContext();
  return static_cast<THelpContext>(widget.property(kHelpContextProperty).toInt());
}

THelpContext FindHelpContext(const QWidget* start) {
  for (const QWidget* widget = start; widget; widget = widget->parentWidget()) {
    // A page control answers for its page, also when the focus is on its tabs.
    if (auto* pages = qobject_cast<const QTabWidget*>(widget)) {
      if (const QWidget* page = pages->currentWidget()) {
        if (const THelpContext context = WidgetHelpContext(*page)) return context;
      }
    }
    if (const THelpContext context = WidgetHelpContext(*widget)) return context;
  }
  return kNoHelpContext;
}

void InstallHelpKey(QWidget& window) {
  window.setProperty(kHelpKeyProperty, true);
  static QPointer<THelpKey> filter;
  if (!filter && qApp) {
    filter = new THelpKey(qApp);
    qApp->installEventFilter(filter);
  }
}
