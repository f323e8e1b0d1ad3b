// TEncryptFilesForm: "Select Files to Encrypt", which turns a list of files
// into encrypted pages (analysis/EncryptedPage.h) in a destination folder for
// a chosen circle of readers, one TEncryptFile job after the other, followed
// through the hub's encryption event. Files encrypted leave the list, so
// after a run it holds exactly those that failed or were skipped.
//
// GUI thread only; the hub must be the GUI thread's and outlive the form.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "analysis/EncryptedPage.h"
#include "ui/forms/FBase.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TEncryptFile;
class THooks;

// The window that shows how a run goes (the main window gives its status
// window); empty functions show nothing.
struct TEncryptStatus {
  std::function<void(const std::string& text)> Open;  // the run starts
  std::function<void(const std::string& text)> SetText;
  std::function<void()> Close;                         // the run has ended
};

class TEncryptFilesForm : public TBaseForm {
  Q_OBJECT

 public:
  // `keys`: the fixed key and the GUIDs this client holds; a circle without
  // its key cannot be chosen.
  TEncryptFilesForm(THooks& hub, TPageKeys keys, QWidget* owner = nullptr);
  ~TEncryptFilesForm() override;

  TEncryptStatus Status;
  // Handed to every job (tests hold a job after its first piece).
  std::function<void(const std::atomic<bool>& stop)> JobAfterPiece;

  // Whether a run is under way.
  bool Running() const { return fRunning; }
  void AddSourceFile(const std::string& path);  // not twice

  // Closing stops the run: the job's thread ends and no partial file stays.
  void reject() override;

  QLabel* lblSource = nullptr;
  QListWidget* lbSourceFiles = nullptr;
  QPushButton* lbSourceAdd = nullptr;
  QPushButton* btnSourceDelete = nullptr;
  QLabel* lblDest = nullptr;
  QLineEdit* editDest = nullptr;
  QPushButton* btnDest = nullptr;
  QLabel* lblAllowedUsers = nullptr;
  QRadioButton* rdoProjectUsers = nullptr;
  QRadioButton* rdoServerUsers = nullptr;
  QRadioButton* rdoProgramUsers = nullptr;
  QRadioButton* rdoPassword = nullptr;
  QLineEdit* editPassword = nullptr;
  QCheckBox* chkOverwritePrompt = nullptr;
  QPushButton* btnEcrypt = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 private:
  void AddFilesClick();
  void RemoveClick();
  void DestClick();
  void EncryptClick();
  uint16_t ChosenMode() const;
  std::string DestFolder() const;
  void TakeNextFile();
  void EncryptEvent(int32_t code, intptr_t data, const std::string& text);
  void EndRun(bool showSummary);

  THooks& fHub;
  TPageKeys fKeys;
  QButtonGroup* fCircles = nullptr;
  std::unique_ptr<TEncryptFile> fJob;
  bool fRunning = false;
  int fTaken = 0, fEncrypted = 0, fNotEncrypted = 0;
  std::string fRunFolder;
  std::set<std::string> fWrittenThisRun;
};
