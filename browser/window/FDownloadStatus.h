// The transfer window: the client's running uploads and downloads. It
// follows the transfer list on its own: shown minimised once a transfer
// moves data (never taking the keyboard), hidden when there are none.
// Before a project closes it is run modally in wait mode ("Pending -
// closing project"), and ends with OK by itself once no transfer is active;
// its Cancel (and Esc) ends the wait with Yes (close without waiting), its
// close box, when enabled, with Cancel (keep the project open). It has its
// own taskbar button and never owns dialogs.
#pragma once

#include <memory>

#include "ui/forms/FBase.h"

class QListWidget;
class QPushButton;
class TDownloadStatus;
class TDownloadStatusLBProxy;

class TDownloadStatusForm : public TBaseForm {
  Q_OBJECT

 public:
  // The transfer list must outlive the window.
  explicit TDownloadStatusForm(TDownloadStatus* transfers);
  ~TDownloadStatusForm() override;

  // Wait mode: the window is to wait until no transfer is active.
  void SetDoModal(bool on);
  bool DoModal() const { return fDoModal; }
  // The window's close box (set while the window is hidden).
  void SetCloseBoxEnabled(bool on);
  // Shown minimised while a transfer moves data, hidden without entries.
  void UpdateShown();

  QListWidget* Items() const { return fItems; }
  QPushButton* StopButton() const { return fStop; }
  QPushButton* CloseButton() const { return fClose; }
  QPushButton* CancelButton() const { return fCancel; }
  TDownloadStatusLBProxy* Adapter() const { return fAdapter.get(); }
  // The window counts as background work (busy pointer) while it lists transfers.
  bool RaisedBackgroundWork() const { return fRaisedBackgroundWork; }

  // Asks "Stop %s?" about the selected transfer and stops it on Yes.
  void StopClicked();

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void reject() override;

 private:
  void TransfersChanged();
  void UpdateStopButton();
  // Shown minimised, the keyboard left where it was.
  void ShowWithoutFocus();
  void GiveBackKeyboard();

  TDownloadStatus* fTransfers;
  QListWidget* fItems = nullptr;
  QPushButton* fStop = nullptr;
  QPushButton* fClose = nullptr;
  QPushButton* fCancel = nullptr;
  std::unique_ptr<TDownloadStatusLBProxy> fAdapter;
  bool fDoModal = false;
  bool fRaisedBackgroundWork = false;
  bool fShownByItself = false;  // shown minimised for a transfer, not brought up by the user
};
