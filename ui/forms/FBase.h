// The base form of every dialog and secondary window, the one modal loop of
// the program, and the program's message boxes (GUI thread only).
//
// Every modal loop runs through RunModal: it disables the other windows
// (EnterModalState), fires hkModalState on the main hub with the form as
// sender, data +1 and an empty text, shows the form and runs its loop; when
// the loop ends, also by an exception, it fires -1 before the other windows
// are enabled again. Nothing is fired while there is no main hub.
//
// Tests answer modal forms through the scripted answerer: each queued answer
// closes the next form that enters RunModal, after its +1 and once it is
// shown, with the answer's result. An answer may look at or fill in the form
// first, and may open further modal forms, which take the next answers.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/HelpContexts.h"

// Failure codes of this unit (the thread's error record).
constexpr uint16_t kModalRefused = 4150;  // RunModal on a visible or disabled form

// What RunModal returns when it refuses a form ("Cannot make a visible window modal").
constexpr int kModalNotRun = -1;

class QAbstractButton;
class QPushButton;

class TBaseForm : public QDialog {
  Q_OBJECT

 public:
  // The owner form becomes the transient parent, so the dialog stays above it.
  explicit TBaseForm(QWidget* owner = nullptr);

  THelpContext HelpContext() const { return fHelpContext; }
  void SetHelpContext(THelpContext context) { fHelpContext = context; }
  // A click on the button shows the help of the form's help context; F1
  // shows the help of the focused control (FindHelpContext), which falls
  // back on the form's.
  void BindHelpButton(QAbstractButton* help);
  // A "Help" button ("btnHelp") bound so; the caller lays it out.
  QPushButton* NewHelpButton();

  // A fixed border is the default; a form that may be resized says so.
  void SetSizeable(bool sizeable);

 protected:
  void showEvent(QShowEvent* event) override;
  // The form's OK (the default; accepts), Cancel (rejects) and Help (shows
  // the form's help) buttons, named "btnOk", "btnCancel" and "btnHelp"; the
  // caller lays them out.
  void MakeOkCancelHelp(QPushButton*& ok, QPushButton*& cancel, QPushButton*& help);

 private:
  THelpContext fHelpContext = kNoHelpContext;
  bool fSizeable = false;
};

// Runs the form's modal loop (see above) and returns its result, or
// kModalNotRun with the error "Cannot make a visible window modal" when the
// form is already visible or disabled.
//
// The rule for every caller (message boxes, dialogs, file dialogs and menus
// run modally included): while the loop runs, the server's messages keep
// arriving, and a record deleted elsewhere, a lost connection or a session's
// end frees records, lists, jobs and windows. Take ids and copies before the
// call; anything that must be reached after it is held through a TLiveRef
// (ui/forms/LiveRef.h; client records through ui/adapters/SessionRecords.h)
// and looked up again; when it has gone, say so and change nothing.
int RunModal(QDialog* form);

// The scripted answerer (tests). The function gets the shown form and
// returns the result that closes it.
using TModalAnswer = std::function<int(QDialog& form)>;
void AnswerNextModal(int result);
void AnswerNextModal(TModalAnswer answer);
// Drops the answers not used yet; returns how many there were.
size_t ClearModalAnswers();

enum class TMsgDlgType { Warning, Error, Information, Confirmation, Custom };

// The message box of the program: a QMessageBox owned by DialogOwner(),
// captioned with the product name whatever its type. Qt supplies the icon,
// text, buttons and their layout. The text is plain text.
class TMessageForm : public QMessageBox {
  Q_OBJECT

 public:
  TMessageForm(const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons);

  THelpContext HelpContext() const { return fHelpContext; }
  void SetHelpContext(THelpContext context) { fHelpContext = context; }

 protected:
  // Wide enough for its caption on the title bar.
  void showEvent(QShowEvent* event) override;

 private:
  THelpContext fHelpContext = kNoHelpContext;
};

// Opens a message box without a loop of its own (its caller follows its
// finished signal). It belongs to the top-most modal window and comes in
// front of it, enabled; a modal window opened while it shows takes it over
// in front of itself, and one that ends hands it back to the window below.
void OpenMessageBox(QMessageBox* box);

// Builds a TMessageForm and runs it through RunModal; the result is the
// QMessageBox::StandardButton pressed.
int MessageDlg(const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
               THelpContext helpContext = kNoHelpContext);

// An exception's message as the user sees it: a full stop is added when the
// last byte sorts after ".".
std::string ExceptionMessageText(const std::string& message);
// Shows an exception to the user in an error box; with tracing on, first
// writes "Exception: " and the text to the trace log.
void ShowException(const std::string& message);
