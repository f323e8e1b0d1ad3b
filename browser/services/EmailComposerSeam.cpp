#include <QMainWindow>
#include <QPointer>

#include "browser/services/MainWindow.h"
#include "browser/services/ServiceSeams.h"
#include "collab/FEmailMsgWnd.h"
#include "collab/MapiSend.h"
#include "core/OSettings.h"
#include "core/TextUtils.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"

namespace seam {

void ShowEmailComposer(IMainWindow& window, TSendFileParams&& params) {
  TBrowserClient* client = window.Client();
  const bool ownComposer =
      client && (client->User.Flags & ufBuiltInMailto) && !Trim(window.Settings().SMTPServer).empty();
  if (!ownComposer) {
    MapiSendInThread(std::move(params));
    return;
  }
  TComposerLinks links;
  links.Hub = &window.Hooks();
  links.Settings = &window.Settings();
  links.HistoryKey = EmailToHistoryKey(client->ServerConfig.ServerId, client->GetUserId());
  // The address book lists the users the client knows when it opens.
  // The window is its own widget: while the pointer to the widget holds, the
  // window does too.
  QPointer<QMainWindow> alive(&window.Widget());
  IMainWindow* form = &window;
  links.Users = [alive, form] {
    std::vector<TSendFilePerson> users;
    if (!alive || !form->Client()) return users;
    const TEnumUsers& list = form->Client()->Users;
    for (int i = 0; i < list.Count(); ++i)
      if (const TEnumUser* user = list.GetItem(i); user && !(user->Flags & ufDeleted))
        users.push_back({user->FullName, user->Email});
    return users;
  };
  links.Register = [alive, form](bool add, QWidget* composer) {
    if (alive) form->HandleMessage(IMainWindow::WM_EXTRA_WINDOW, add ? 1 : 0, reinterpret_cast<intptr_t>(composer));
  };
  ShowComposer(std::move(links), std::move(params));
}

}  // namespace seam
