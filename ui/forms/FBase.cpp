#include "ui/forms/FBase.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <deque>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"
#include "ui/forms/FormTextFit.h"
#include "ui/forms/HtmlHelp.h"
#include "ui/forms/ModalAnswerHook.h"
#include "ui/forms/ShownWatch.h"
#include "ui/forms/WindowHelpers.h"

namespace {

std::deque<TModalAnswer>& Answers() {
  static std::deque<TModalAnswer> answers;
  return answers;
}

TModalAnswerHook& AnswerHook() {
  static TModalAnswerHook hook;
  return hook;
}

// The boxes OpenMessageBox showed that are not answered yet.
std::vector<QPointer<QMessageBox>>& OpenBoxes() {
  static std::vector<QPointer<QMessageBox>> boxes;
  return boxes;
}

// Whether `form` is `box` or a window it owns, at any depth.
bool OwnedByBox(const QWidget* form, const QWidget* box) {
  for (; form; form = form->parentWidget())
    if (form == box) return true;
  return false;
}

// A box parented to a disabled window would be disabled with it and could
// sit behind the modal window; it goes to `owner` and in front of it.
void PutBoxOver(QMessageBox* box, QWidget* owner) {
  // A window the box itself owns cannot take it.
  if (owner && box->parentWidget() != owner && !OwnedByBox(owner, box)) {
    const bool visible = box->isVisible();
    const Qt::WindowModality modality = box->windowModality();
    box->setParent(owner, box->windowFlags());  // hides it
    box->setWindowModality(modality);
    if (visible) box->show();
  }
  box->setEnabled(true);
  box->raise();
  box->activateWindow();
}

// Every open box over `owner` (the top-most modal window now).
void PutOpenBoxesOver(QWidget* owner) {
  auto& boxes = OpenBoxes();
  boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const QPointer<QMessageBox>& box) { return !box; }),
              boxes.end());
  for (const QPointer<QMessageBox>& box : std::vector<QPointer<QMessageBox>>(boxes))
    if (box && box->isVisible() && box != owner) PutBoxOver(box, owner);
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
    PushModalWindow(form);
    FireModalState(form, +1);
    // Boxes already showing stay answerable in front of the new form.
    QPointer<QDialog> shown(form);
    QMetaObject::invokeMethod(
        form, [shown] { if (shown && shown->isVisible()) PutOpenBoxesOver(shown); }, Qt::QueuedConnection);
  }
  ~TModalBracket() {
    FireModalState(fForm, -1);
    PopModalWindow(fForm);
    LeaveModalState(fState);
    // The form's boxes would go with it: they move to the window below.
    for (const QPointer<QMessageBox>& box : OpenBoxes())
      if (box && box->parentWidget() == fForm) PutBoxOver(box, DialogOwner());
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
        // A copy: the hook may be replaced while it runs the event loop.
        if (TModalAnswerHook hook = AnswerHook()) {
          hook(*target);
          // The session's end may have closed the form meanwhile.
          if (!target || !target->isVisible()) return;
        }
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
  InstallHelpKey(*this);
}

void TBaseForm::SetSizeable(bool sizeable) {
  fSizeable = sizeable;
  if (sizeable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
}

void TBaseForm::BindHelpButton(QAbstractButton* help) {
  connect(help, &QAbstractButton::clicked, this, [this] { ShowHelp(kHelpContext, HelpContext()); });
}

QPushButton* TBaseForm::NewHelpButton() {
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName("btnHelp");
  BindHelpButton(help);
  return help;
}

void TBaseForm::MakeOkCancelHelp(QPushButton*& ok, QPushButton*& cancel, QPushButton*& help) {
  ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName("btnOk");
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName("btnCancel");
  help = NewHelpButton();
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TBaseForm::showEvent(QShowEvent* event) {
  FitFormToTexts(*this);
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
  // The loop waits on the form only while the user can see it.
  WatchShown(form);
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

void SetModalAnswerHook(TModalAnswerHook hook) { AnswerHook() = std::move(hook); }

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

void TMessageForm::showEvent(QShowEvent* event) {
  FitBoxToCaption(*this);
  QMessageBox::showEvent(event);
}

void OpenMessageBox(QMessageBox* box) {
  FitBoxToCaption(*box);
  QWidget* const owner = DialogOwner();
  box->setProperty(kOpenBoxProperty, true);
  OpenBoxes().emplace_back(box);
  // Moved to a new owner it is shown again, each time watched.
  WatchShown(box);
  box->open();
  PutBoxOver(box, owner);
}

int MessageDlg(const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
               THelpContext helpContext) {
  // The box's owner is the top-most window, which a lost connection may
  // free while the box is open, and its children with it: the box lives on
  // the heap and is freed here only when it outlived its loop.
  QPointer<TMessageForm> box = new TMessageForm(text, type, buttons);
  box->SetHelpContext(helpContext);
  const int result = RunModal(box.data());
  delete box.data();
  return result;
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
