// A form of a document command held across its modal loop. While the loop
// runs, the server's messages keep arriving, and a lost connection closes
// the document and frees the editor that the form was asked about (the
// rule in ui/forms/FBase.h). The form lives on the heap: owned by a part
// of the editor it goes with that part, and it is freed here only when it
// outlived its loop. The subject, the part the form's answer goes into, is
// guarded as well: once it has gone, Run answers Rejected and the command
// changes nothing and touches nothing of the editor.
//
// Header only; GUI thread.
#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <utility>

#include "ui/forms/FBase.h"

template <class TForm>
class THeldForm {
 public:
  // The form is made with `args` (its owner among them); `subject` may be
  // null when nothing outside the form is changed.
  template <class... Args>
  explicit THeldForm(QObject* subject, Args&&... args)
      : fSubject(subject), fGuarded(subject != nullptr), fForm(new TForm(std::forward<Args>(args)...)) {}
  ~THeldForm() { delete fForm.data(); }
  THeldForm(const THeldForm&) = delete;
  THeldForm& operator=(const THeldForm&) = delete;

  TForm* operator->() const { return fForm.data(); }
  TForm& operator*() const { return *fForm; }

  // The form's loop (RunModal): its result while the form and the subject
  // last; Rejected once either went in it.
  int Run() {
    const int result = RunModal(fForm.data());
    return Lasts() ? result : int(QDialog::Rejected);
  }
  // Whether the form and the subject outlived the loop: only then may the
  // form be read and the subject changed.
  bool Lasts() const { return fForm && (!fGuarded || fSubject); }

 private:
  QPointer<QObject> fSubject;
  bool fGuarded;
  QPointer<TForm> fForm;
};
