#include "ui/controls/CPassEdit.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QProxyStyle>

namespace {

// Answers desktop readers with ReaderText; it offers no text interface, so
// the real password cannot be read through one.
class TPasswordAccessible : public QAccessibleWidget {
 public:
  explicit TPasswordAccessible(TPasswordEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return static_cast<TPasswordEdit*>(widget())->ReaderText();
    return QAccessibleWidget::text(t);
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.passwordEdit = true;
    return s;
  }
};

QAccessibleInterface* PasswordAccessibleFactory(const QString&, QObject* object) {
  if (auto* edit = qobject_cast<TPasswordEdit*>(object)) return new TPasswordAccessible(edit);
  return nullptr;
}

}  // namespace

// The application's style, but with the edit's own password character.
class TPasswordStyle : public QProxyStyle {
 public:
  explicit TPasswordStyle(TPasswordEdit* edit) : fEdit(edit) { setParent(edit); }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return fEdit->PasswordChar().unicode();
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  TPasswordEdit* fEdit;
};

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent) {
  static const bool installed = (QAccessible::installFactory(PasswordAccessibleFactory), true);
  (void)installed;
  setEchoMode(QLineEdit::Password);
  SetPasswordChar('*');
}

// The style is a child of the edit: the edit lets go of it before it goes.
TPasswordEdit::~TPasswordEdit() { setStyle(nullptr); }

void TPasswordEdit::SetPasswordChar(QChar passwordChar) {
  fPasswordChar = passwordChar;
  if (!fStyle) {
    fStyle = new TPasswordStyle(this);
    setStyle(fStyle);  // also makes the edit take the character
    return;
  }
  // The edit asks its style for the character again on a style change.
  QEvent changed(QEvent::StyleChange);
  QCoreApplication::sendEvent(this, &changed);
}
