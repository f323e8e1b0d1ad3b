#include "browser/window/FDownloadStatus.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/debug.h"
#include "core/records/DownloadStatus.h"
#include "ui/adapters/DownloadStatusLBProxy.h"
#include "ui/forms/BackgroundWork.h"
#include "ui/forms/WindowHelpers.h"

TDownloadStatusForm::TDownloadStatusForm(TDownloadStatus* transfers) : TBaseForm(nullptr), fTransfers(transfers) {
  setObjectName("DownloadStatusForm");
  // Its own taskbar button, no owner window.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowTitle(QStringLiteral("Pending"));
  // It comes up by itself when a transfer starts: never taking the keyboard
  // from what the user is doing.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, true);
  setToolTip(QStringLiteral(
      "Displays status when uploading or downloading project contents - click on item for details"));
  fItems = new QListWidget(this);
  fItems->setObjectName("lbItems");
  fStop = new QPushButton(QStringLiteral("&Stop"), this);
  fStop->setObjectName("btnStop");
  fStop->setToolTip(QStringLiteral("Abort the selected transfer"));
  fClose = new QPushButton(QStringLiteral("&Close"), this);
  fClose->setObjectName("btnClose");
  fClose->setDefault(true);
  fCancel = new QPushButton(QStringLiteral("Cancel"), this);
  fCancel->setObjectName("btnCancel");
  connect(fStop, &QPushButton::clicked, this, [this] { StopClicked(); });
  connect(fClose, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
  connect(fCancel, &QPushButton::clicked, this, [this] { done(QMessageBox::Yes); });
  connect(fItems, &QListWidget::itemSelectionChanged, this, [this] { UpdateStopButton(); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(fStop);
  buttons->addStretch();
  buttons->addWidget(fClose);
  buttons->addWidget(fCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fItems);
  layout->addLayout(buttons);
  resize(351, 181);
  fAdapter = std::make_unique<TDownloadStatusLBProxy>(transfers, fItems);
  fAdapter->OnChange = [this](THubAdapter&, const void*) { TransfersChanged(); };
  UpdateStopButton();
}

TDownloadStatusForm::~TDownloadStatusForm() {
  if (fAdapter) fAdapter->OnChange = nullptr;
  if (fRaisedBackgroundWork) LowerBackgroundWork();
}

void TDownloadStatusForm::TransfersChanged() {
  // Transfers listed: the program works in the background (busy pointer).
  const bool listed = fItems->count() > 0;
  if (listed != fRaisedBackgroundWork) {
    fRaisedBackgroundWork = listed;
    listed ? RaiseBackgroundWork() : LowerBackgroundWork();
  }
  if (fDoModal) {
    // The project may close once nothing moves data: end the wait. Until
    // then the waiting window stays as it is (hiding it would end the wait
    // as if refused: the list empties before its last entry has gone).
    if (fTransfers && !fTransfers->HasActiveTransfers() && isVisible() && isModal()) done(QDialog::Accepted);
  } else {
    UpdateShown();
  }
  UpdateStopButton();
}

void TDownloadStatusForm::UpdateShown() {
  if (fDoModal) return;
  if (fItems->count() == 0) {
    // Hidden without being shown first: a window shown, even for a moment,
    // takes the keyboard from the window the user works in. A platform that
    // activated it as it showed (the offscreen one does) gives the keyboard
    // back to the main window.
    const bool active = isActiveWindow() && fShownByItself;
    hide();
    if (active) GiveBackKeyboard();
  } else if (!isVisible() && fTransfers && fTransfers->HasActiveTransfers()) {
    // It comes up for data on its way, not for the lists a project loads
    // (they come and go at every opening).
    ShowWithoutFocus();
  }
}

void TDownloadStatusForm::ShowWithoutFocus() {
  fShownByItself = true;
  showMinimized();
}

void TDownloadStatusForm::GiveBackKeyboard() {
  // The main window is where the user works.
  QWidget* main = MainForm();
  if (!main || main == this || !main->isVisible()) return;
  main->activateWindow();
  QApplication::setActiveWindow(main);
}

void TDownloadStatusForm::changeEvent(QEvent* event) {
  TBaseForm::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !(windowState() & Qt::WindowMinimized)) fShownByItself = false;
}

void TDownloadStatusForm::UpdateStopButton() { fStop->setEnabled(fAdapter && fAdapter->CanStopSelected()); }

void TDownloadStatusForm::SetDoModal(bool on) {
  if (TraceOn) DS("TDownloadStatusForm.SetDoModal(b=" + std::string(on ? "TRUE" : "FALSE") + ")");
  fDoModal = on;
  hide();
  // Waiting, it is the window the user answers (Esc, the keys); else the
  // keyboard stays with the main window.
  setWindowFlag(Qt::WindowDoesNotAcceptFocus, !on);
}

void TDownloadStatusForm::SetCloseBoxEnabled(bool on) { setWindowFlag(Qt::WindowCloseButtonHint, on); }

void TDownloadStatusForm::reject() {
  // In wait mode Esc is the Cancel button: close without waiting.
  if (fDoModal && isModal()) {
    done(QMessageBox::Yes);
    return;
  }
  TBaseForm::reject();
}

void TDownloadStatusForm::showEvent(QShowEvent* event) {
  UpdateStopButton();
  fCancel->setVisible(fDoModal);
  fClose->setVisible(!fDoModal);
  setWindowTitle(fDoModal ? QStringLiteral("Pending - closing project") : QStringLiteral("Pending"));
  TBaseForm::showEvent(event);
  // A wait begun when nothing is active any more would never end.
  if (fDoModal && fTransfers && !fTransfers->HasActiveTransfers())
    QMetaObject::invokeMethod(this, [this] { if (isVisible() && isModal()) done(QDialog::Accepted); },
                              Qt::QueuedConnection);
}

void TDownloadStatusForm::hideEvent(QHideEvent* event) {
  if (fAdapter) fAdapter->HideHint();
  TBaseForm::hideEvent(event);
}

void TDownloadStatusForm::closeEvent(QCloseEvent* event) {
  // While transfers are listed the window only gets out of the way.
  if (fTransfers && fTransfers->Count() > 0 && !isModal()) {
    event->ignore();
    showMinimized();
    return;
  }
  // The wait's close box keeps the project open; without the box nothing closes it.
  if (fDoModal && isModal()) {
    if (windowFlags() & Qt::WindowCloseButtonHint) done(QDialog::Rejected);
    event->ignore();
    return;
  }
  TBaseForm::closeEvent(event);
}

void TDownloadStatusForm::StopClicked() {
  std::string name;
  fAdapter->GetSelectedName(name);
  if (name.empty()) return;
  // The list keeps "&" doubled for its drawing; the question is plain text.
  for (size_t at = name.find("&&"); at != std::string::npos; at = name.find("&&", at + 1)) name.erase(at, 1);
  if (MessageDlg("Stop " + name + "?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) ==
      QMessageBox::Yes)
    fAdapter->StopSelected();
  UpdateStopButton();
}

bool TDownloadStatusForm::event(QEvent* event) {
  if (event->type() == kDeclineDialogsEvent) {
    event->accept();
    return true;
  }
  return TBaseForm::event(event);
}
