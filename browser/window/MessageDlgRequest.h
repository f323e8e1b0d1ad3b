// How a worker thread asks the user something: it posts a request as main
// hub event 214 (hkMessageDlg) and waits; the main window shows the box on
// the GUI thread, stores the answer and wakes the worker. A request without
// a waiter is answered and freed by the window.
#pragma once

#include <QMessageBox>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class THooks;

struct TMessageDlgRequest {
  std::string Text;
  TMsgDlgType Type = TMsgDlgType::Information;
  QMessageBox::StandardButtons Buttons = QMessageBox::Ok;
  THelpContext HelpContext = kNoHelpContext;
  int Result = 0;
  bool Waited = false;  // a worker waits for the answer (Signal)

  // The worker's side of the wait.
  std::mutex Lock;
  std::condition_variable Done;
  bool Answered = false;
  void Signal();
};

// Event data of a request: a heap holder of the shared request, freed by the
// receiver.
using TMessageDlgHolder = std::shared_ptr<TMessageDlgRequest>;

// On a worker: posts the request to the hub and waits for the answer; 0
// when the hub went away first (checked every `pollMs`). On the hub's own
// thread the box is shown at once.
int AskUserFromThread(THooks& hub, const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                      THelpContext helpContext = kNoHelpContext, int pollMs = 100);

// The window's side: takes the request out of the event data, shows it,
// answers it.
void AnswerMessageDlgEvent(intptr_t data);
