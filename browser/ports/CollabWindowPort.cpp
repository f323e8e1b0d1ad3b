/*
 * Makes, shows, hides and frees one collaboration window and ties it to the main window through
 * callbacks. Create fills the ports, registers a factory for each of three pages, and only then
 * builds the form. The factories connect the pages to the form's signals, so room, session and
 * project changes reach them without coming back through this class. While there is no form, Show
 * and Hide do nothing and the queries answer 0, false or null.
 */
#include "browser/ports/CollabWindowPort.h"

#include <QPushButton>
#include <QTabWidget>

#include "browser/services/MainWindow.h"
#include "browser/services/ResourceServices.h"
#include "collab/CollabForum.h"
#include "collab/CollabNoticeBoard.h"
#include "collab/CollabQuickShare.h"
#include "collab/FUserCollab.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

TCollabWindowPort::TCollabWindowPort(IMainWindow& window) : fWindow(window) {}

TCollabWindowPort::~TCollabWindowPort() { Release(); }

void TCollabWindowPort::Create() {
  TBrowserClient* client = fWindow.Client();
  // A second call while the form lives changes nothing; after Release the window can be made
  // again.
  if (fForm || !client) return;
  TUserCollabForm::TPorts ports;
  // The callbacks hold the main window by reference, not this port, so the form must be gone
  // before the main window is.
  IMainWindow& window = fWindow;
  ports.BringMainWindowToFront = [&window] {
    window.Widget().raise();
    window.Widget().activateWindow();
  };
  // The form posts its own constant and the main window listens for its own; if the two numbers
  // drifted apart the message would be missed, so a mismatch stops the build.
  static_assert(TUserCollabForm::kRefreshStatusMessage == IMainWindow::WM_REFRESH_STATUS);
  ports.PostToMainWindow = [&window](uint32_t message) { window.PostToWindow(message); };
  ports.SaveChatAsResource = [&window](QWidget*, int32_t projectId, const std::string& text) {
    if (TResourceServices* resources = window.Resources()) resources->SaveChatAsResource(projectId, text);
  };
  // The pages follow the window's project and room, let go of the client's
  // lists when its session ends and fill again when the next one begins.
  THooks* hub = &fWindow.Hooks();
  // The factories are registered on the form class, not on one form. They therefore capture just
  // the hub and get the form and client as arguments when they run.
  TUserCollabForm::SetPageFactory(TCollabPage::QuickShare, [hub](TUserCollabForm& form, TBrowserClient& client) {
    const int32_t project = client.CurrentProjectId;
    auto* page = new TCollabQuickShare(client, hub, project, project > 0 ? client.Resources.Peek(project) : nullptr,
                                       &form);
    QObject::connect(&form, &TUserCollabForm::RoomChanged, page, &TCollabQuickShare::SetProjectRoom);
    QObject::connect(&form, &TUserCollabForm::WindowReset, page, &TCollabQuickShare::Reset);
    QObject::connect(&form, &TUserCollabForm::SessionStarted, page, &TCollabQuickShare::Refill);
    QObject::connect(&form, &TUserCollabForm::ProjectSwitched, page, [page, &client](int32_t id) {
      // A switch can arrive with no session open; the page then gets the new id with a null list
      // instead of one from the client.
      page->SetProject(id, id > 0 && client.SessionOpen() ? client.Resources.Peek(id) : nullptr);
    });
    page->OnShowAndFocus = [&form] { form.ShowFromMenu(); };
    return static_cast<QWidget*>(page);
  });
  TUserCollabForm::SetPageFactory(TCollabPage::NoticeBoard, [hub](TUserCollabForm& form, TBrowserClient& client) {
    auto* page = new TCollabNoticeBoard(client, hub, &form);
    // Leaving the page or the window ends an edit (asking to save a change).
    QObject::connect(form.pcProjectCollab, &QTabWidget::currentChanged, page, [page, &form](int index) {
      // The signal carries the index of the page now in front, so coming to the notice board
      // leaves an edit alone and going to another page ends it.
      if (form.pcProjectCollab->widget(index) != page) page->NoticeBoardEditEnd();
    });
    QObject::connect(form.btnClose, &QPushButton::clicked, page, &TCollabNoticeBoard::NoticeBoardEditEnd);
    QObject::connect(&form, &TUserCollabForm::Closing, page, &TCollabNoticeBoard::NoticeBoardEditEnd);
    QObject::connect(&form, &TUserCollabForm::WindowReset, page, &TCollabNoticeBoard::Reset);
    page->OnShowAndFocus = [&form] { form.ShowFromMenu(); };
    return static_cast<QWidget*>(page);
  });
  TUserCollabForm::SetPageFactory(TCollabPage::Forum, [hub](TUserCollabForm& form, TBrowserClient& client) {
    auto* page = new TCollabForum(client, hub, client.CurrentProjectId, &form);
    QObject::connect(&form, &TUserCollabForm::RoomChanged, page, &TCollabForum::SetProjectRoom);
    QObject::connect(&form, &TUserCollabForm::WindowReset, page, &TCollabForum::Reset);
    QObject::connect(&form, &TUserCollabForm::SessionStarted, page, &TCollabForum::Refill);
    QObject::connect(&form, &TUserCollabForm::ProjectSwitched, page, &TCollabForum::SetProject);
    page->OnShowAndFocus = [&form] { form.ShowFromMenu(); };
    return static_cast<QWidget*>(page);
  });
  // The form is made without a parent, so no Qt owner deletes it and Release has to.
  fForm = new TUserCollabForm(*client, std::move(ports));
}

void TCollabWindowPort::Release() {
  // The member is cleared before the form is freed, so a call that comes in meanwhile finds no
  // window instead of one being torn down.
  TUserCollabForm* form = fForm.data();
  fForm.clear();
  FreeWindow(form);
}

void TCollabWindowPort::Show() {
  if (fForm) fForm->ShowFromMenu();
}

void TCollabWindowPort::Hide() {
  if (fForm) fForm->HideWindow();
}

int TCollabWindowPort::VisitorCount() const { return fForm ? fForm->VisitorCount() : 0; }

bool TCollabWindowPort::Active() const { return fForm && fForm->isActiveWindow(); }
TUserCollabForm* TCollabWindowPort::Form() const { return fForm.data(); }
