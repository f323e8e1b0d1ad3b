/*
 * Shows a message box on the hub's owner thread for a caller on another thread. The caller posts a
 * heap holder of a shared request and sleeps on the request's condition variable; the receiver
 * takes over the holder, runs the box, stores the result and signals.
 */
#include "browser/window/MessageDlgRequest.h"

#include <chrono>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"

void TMessageDlgRequest::Signal() {
  std::lock_guard<std::mutex> guard(Lock);
  Answered = true;
  Done.notify_all();
}

int AskUserFromThread(THooks& hub, const std::string& text, TMsgDlgType type, QMessageBox::StandardButtons buttons,
                      THelpContext helpContext, int pollMs) {
  if (hub.IsOwnerThread()) return MessageDlg(text, type, buttons, helpContext);
  auto request = std::make_shared<TMessageDlgRequest>();
  request->Text = text;
  request->Type = type;
  request->Buttons = buttons;
  request->HelpContext = helpContext;
  request->Waited = true;
  // The hub may drop the event undelivered when it is freed; the worker then
  // stops waiting once the main hub is gone.
  hub.PostFrom(nullptr, hkMessageDlg, reinterpret_cast<intptr_t>(new TMessageDlgHolder(request)));
  std::unique_lock<std::mutex> guard(request->Lock);
  while (!request->Done.wait_for(guard, std::chrono::milliseconds(pollMs), [&] { return request->Answered; })) {
    // Only the pointer is compared, so a freed hub is not touched. A hub that is not the main one
    // gives 0 after the first unanswered pollMs.
    if (MainHub() != &hub) return 0;
  }
  return request->Result;
}

void AnswerMessageDlgEvent(intptr_t data) {
  std::unique_ptr<TMessageDlgHolder> holder(reinterpret_cast<TMessageDlgHolder*>(data));
  if (!holder || !*holder) return;
  TMessageDlgRequest& request = **holder;
  // Result is stored before Signal takes the lock, so a worker that sees Answered also sees the
  // result.
  request.Result = MessageDlg(request.Text, request.Type, request.Buttons, request.HelpContext);
  if (request.Waited) request.Signal();
}
