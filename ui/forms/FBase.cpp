#include "ui/forms/FBase.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <deque>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "ui/forms/WindowHelpers.h"

namespace {

std::deque<TModalAnswer>& Answers() {
  static std::deque<TModalAnswer> answers;
  return answers;
}

void FireModalState(QDialog* form, int delta) {
  if (THooks* hub = MainHub()) hub->FireFrom(form, hkModalState, delta, std::string());
}

// The other windows disabled and the hub told for as long as it lives;
// leaving, also by an exception, tells the hub first and then enables them.
class TModalBracket {
 public:
  explicit TModalBracket(QDialog* form) : fForm(form) {
    EnterModalState(fState);
    // Disabling its owner disabled the form too; a window may be enabled on its own.
    form->setEnabled(true);
    FireModalState(form, +1);
  }
  ~TModalBracket() {
    FireModalState(fForm, -1);
    LeaveModalState(fState);
    if (fState.Cursor) QApplication::changeOverrideCursor(QCursor(*fState.Cursor));
    if (fState.Active) fState.Active->activateWindow();
  }
  TModalBracket(const TModalBracket&) = delete;
  TModalBracket& operator=(const TModalBracket&) = delete;

 private:
  QDialog* fForm;
  TModalState fState;
};

// Queues the next scripted answer, if any, to run once the form's loop turns.
void ScheduleAnswer(QDialog* form) {
  if (Answers().empty()) return;
  TModalAnswer answer = std::move(Answers().front());
  Answers().pop_front();
  QPointer<QDialog> target(form);
  QMetaObject::invokeMethod(
      form,
      [target, answer = std::move(answer)] {
        if (!target) return;
        const int result = answer(*target);
        // An answer that clicked a button has closed the form itself.
        if (target && target->isVisible()) target->done(result);
      },
      Qt::QueuedConnection);
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    case TMsgDlgType::Custom: break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

TBaseForm::TBaseForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle("BaseForm");
  setBackgroundRole(QPalette::Button);
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  setSizeGripEnabled(false);
  resize(145, 52);
}

void TBaseForm::SetSizeable(bool sizeable) {
  fSizeable = sizeable;
  if (sizeable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TBaseForm::showEvent(QShowEvent* event) {
  // The size the form comes up with is the one it keeps.
  if (!fSizeable) setFixedSize(size());
  QDialog::showEvent(event);
}

int RunModal(QDialog* form) {
  if (form->isVisible() || form->testAttribute(Qt::WA_ForceDisabled)) {
    SetLastErr(kModalRefused, 0, "Cannot make a visible window modal");
    return kModalNotRun;
  }
  TModalBracket bracket(form);
  ScheduleAnswer(form);
  try {
    return form->exec();
  } catch (...) {
    form->hide();
    throw;
  }
}

void AnswerNextModal(int result) {
  Answers().push_back([result](QDialog&) { return result; });
}

void AnswerNextModal(TModalAnswer answer) { Answers().push_back(std::move(answer)); }

size_t ClearModalAnswers() {
  const size_t count = Answers().size();
  Answers().clear();
  return count;
}

TMessageForm::TMessageForm(const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons)
    : QMessageBox(IconOf(type), QString::fromUtf8(kProductName), QString::fromStdString(text), buttons,
                  DialogOwner()) {
  setTextFormat(Qt::PlainText);
  // What the user was told, for whoever reads the trace afterwards.
  if (TraceOn) DSA("Message box: %s", QString::fromStdString(text).simplified().toStdString());
}

int MessageDlg(const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons, int helpContext) {
  TMessageForm box(text, type, buttons);
  box.SetHelpContext(helpContext);
  return RunModal(&box);
}

std::string ExceptionMessageText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + ".";
  return message;
}

void ShowException(const std::string& message) {
  const std::string text = ExceptionMessageText(message);
  if (TraceOn) DSA("Exception: %s", text);
  MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
}
