/*
 * Starts the desktop's mail or news client and turns every failure into one error box.
 */
#include "browser/chrome/MailNewsCommands.h"

#include "core/MailClient.h"
#include "core/debug.h"
#include "ui/forms/FBase.h"

bool RunMailOrNewsCommand(const std::string& kind) {
  // Any kind other than "News" gets the mail wording.
  const bool news = kind == "News";
  // Read only for the "%s" of the start-failure message.
  std::string name;
  switch (RunMailClient(kind, name)) {
    case TMailClientResult::Started:
      return true;
    case TMailClientResult::StartFailed:
      MessageDlg(fmt::sprintf(news ? kNewsProgramFailed : kMailProgramFailed, name), TMsgDlgType::Error,
                 QMessageBox::Ok);
      return false;
    case TMailClientResult::NotRegistered:
      break;
  }
  MessageDlg(news ? kNoNewsProgram : kNoMailProgram, TMsgDlgType::Error, QMessageBox::Ok);
  return false;
}
