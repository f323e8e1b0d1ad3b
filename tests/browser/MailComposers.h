// The mail composers a main window lists: tests that mail something route
// it to the program's own composer (the user's flag and a server set) and
// look at the composer that opened.
#pragma once

#include <QListWidget>
#include <QPointer>
#include <vector>

#include "browser/window/FBrowser.h"
#include "collab/ComposerProgress.h"
#include "collab/FEmailMsgWnd.h"
#include "core/OSettings.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"

inline void MailThroughOwnComposer(TBrowserForm& form) {
  form.Client()->User.Flags |= ufBuiltInMailto;
  form.Settings().SMTPServer = "127.0.0.1:1";
}

// The same, sending as "Ada Admin <admin@127.0.0.1>" through the server.
inline void MailThroughOwnComposer(TBrowserForm& form, const std::string& smtpServer) {
  form.Client()->User.FullName = "Ada Admin";
  form.Client()->User.Email = "admin@127.0.0.1";
  MailThroughOwnComposer(form);
  form.Settings().SMTPServer = smtpServer;
}

inline std::vector<TEmailMessageWindow*> OpenComposers(const TBrowserForm& form) {
  std::vector<TEmailMessageWindow*> composers;
  for (const QPointer<QWidget>& window : form.ExtraWindows())
    if (auto* composer = qobject_cast<TEmailMessageWindow*>(window.data())) composers.push_back(composer);
  return composers;
}

// The attachments' display names of a composer.
inline std::vector<std::string> ComposerAttachments(TEmailMessageWindow& composer) {
  std::vector<std::string> names;
  if (auto* list = composer.findChild<QListWidget*>("lvAttachments"))
    for (int i = 0; i < list->count(); ++i) names.push_back(list->item(i)->data(kComposerRoleName).toString().toStdString());
  return names;
}

inline void FreeComposers(const TBrowserForm& form) {
  for (TEmailMessageWindow* composer : OpenComposers(form)) delete composer;
}
