// What another user or the network does while the window asks a question:
// the scripted answer of a box runs while the box is open, so a test that
// moves the world from inside it finds out whether the command that asked
// still stands on what it read before the box. Each waits until the window
// has heard of the change.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/session/flogonuser.h"
#include "browser/window/FBrowser.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"
#include "rpc/orpc.h"
#include "server/PackedIds.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace worldmoves {

constexpr uint8_t kPermanently = 2;  // the delete mode of every kind of item
constexpr int kWaitMs = 60000;

// The window's connection closes under it. The window ends the session:
// it closes every dialog and box still open (the one whose answer this runs
// in as well, so that answer is not taken) and asks for a new logon, which
// is cancelled here. True once the session has ended and the logon was
// asked for.
inline bool LoseConnection(TBrowserForm& window) {
  auto asked = std::make_shared<bool>(false);
  AnswerNextModal([asked](QDialog& dialog) {
    *asked = qobject_cast<TLogonForm*>(&dialog) != nullptr;
    return static_cast<int>(QDialog::Rejected);
  });
  if (TRPC* connection = window.Connection()) connection->Disconnect();
  return ProcessMessagesUntil([&] { return !window.Client()->SessionOpen() && *asked; }, kWaitMs);
}

// Another session deletes for good; true once `gone` says the window has heard.
inline bool DeletedElsewhere(testsupport::TLiveClient& other, const std::function<void()>& send,
                             const std::function<bool()>& gone) {
  send();
  return other.Sync() && ProcessMessagesUntil(gone, kWaitMs);
}

inline bool ResourceDeletedElsewhere(testsupport::TLiveClient& other, TBrowserForm& window, int32_t project,
                                     int32_t id) {
  return DeletedElsewhere(
      other, [&] { other.Api.ResourceDeletePend(project, PackIds({id}), kPermanently); },
      [&] {
        const TEnumResources2* list = window.Client()->Resources.Peek(project);
        return list && !list->FindById(id, 0);
      });
}

// The next box is answered with `result` after `move` has run while it was
// open. Its text goes to `boxes`, and so does the text of the box that
// then tells what went (answered OK), asked for while the window's
// session lasts: a session's end closes the box before the answer lands.
inline void AnswerBoxWhile(TBrowserForm& window, std::vector<std::string>& boxes, std::function<bool()> move,
                           int result) {
  AnswerNextModal([&window, &boxes, move = std::move(move), result](QDialog& dialog) {
    boxes.push_back(static_cast<QMessageBox&>(dialog).text().toStdString());
    EXPECT_TRUE(move()) << "the change arrived while the box was open";
    if (window.Client()->SessionOpen())
      AnswerNextModal([&boxes](QDialog& told) {
        boxes.push_back(static_cast<QMessageBox&>(told).text().toStdString());
        return static_cast<int>(QMessageBox::Ok);
      });
    return result;
  });
}

}  // namespace worldmoves

namespace worldmoves {

// LoseConnection for a window whose session's end asks something before
// the new logon (a resource in the editor: "Keep resource ... locked?"):
// each such box is answered No and its text kept in `asked`, the logon is
// cancelled. True once the session has ended and the logon was asked for.
inline bool LoseConnectionAnswering(TBrowserForm& window, std::vector<std::string>& asked) {
  auto logon = std::make_shared<bool>(false);
  auto answer = std::make_shared<TModalAnswer>();
  *answer = [logon, &asked, weak = std::weak_ptr<TModalAnswer>(answer)](QDialog& dialog) {
    if (qobject_cast<TLogonForm*>(&dialog)) {
      *logon = true;
      return static_cast<int>(QDialog::Rejected);
    }
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    asked.push_back(box ? box->text().toStdString() : dialog.windowTitle().toStdString());
    if (auto next = weak.lock()) AnswerNextModal(*next);
    return static_cast<int>(box ? QMessageBox::No : QDialog::Rejected);
  };
  AnswerNextModal(*answer);
  if (TRPC* connection = window.Connection()) connection->Disconnect();
  return ProcessMessagesUntil([&] { return !window.Client()->SessionOpen() && *logon; }, kWaitMs);
}

}  // namespace worldmoves
