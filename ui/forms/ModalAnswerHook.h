// Tests that make the world move while a question is open: the scripted
// answerer (ui/forms/FBase.h) calls the hook with the shown form before it
// takes each queued answer. The hook may run the event loop (the server's
// messages arrive meanwhile) and may end the session, which closes the form;
// a form closed so takes no answer. An empty function removes the hook.
#pragma once

#include <functional>

class QDialog;

using TModalAnswerHook = std::function<void(QDialog& form)>;
void SetModalAnswerHook(TModalAnswerHook hook);
