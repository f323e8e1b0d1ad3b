#include "ui/forms/HelpContexts.h"

#include <QApplication>
#include <QShortcut>
#include <QTabWidget>
#include <QVariant>

#include "ui/forms/FBase.h"
#include "ui/forms/HtmlHelp.h"

namespace {

// Where a control that is not a form keeps its context.
constexpr char kHelpContextProperty[] = "helpContext";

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
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window);
  f1->setContext(Qt::WindowShortcut);
  QObject::connect(f1, &QShortcut::activated, &window, [&window] {
    const QWidget* focus = QApplication::focusWidget();
    const THelpContext context = FindHelpContext(focus && window.isAncestorOf(focus) ? focus : &window);
    ShowHelp(context ? kHelpContext : kHelpDisplayTopic, context);
  });
}
