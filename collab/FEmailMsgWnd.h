// The program's own mail composer ("Send Email"): a parentless window made
// from a filled mail job, sending through the SMTP client on that client's
// own thread and showing its progress in the status bar. Several may be open
// at once: each follows only its own client's reports (hub 210, the client
// as sender) and frees itself when closed or when its message has gone.
//
// The To history (16 entries, newest first, compared exactly) lives in the
// user's registry file under EmailToHistoryKey.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "collab/OAddressBook.h"
#include "core/Guid.h"
#include "core/SendFileParams.h"

class QCloseEvent;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class THooks;
class TSettings;
class TWVSMTP;

inline constexpr const char* kEmailToPrompt = "< click here to enter recipients >";
inline constexpr int kEmailToHistorySize = 16;

std::string EmailToHistoryKey(const TGuid& server, int32_t userId);

// What the composer needs from the program around it.
struct TComposerLinks {
  THooks* Hub = nullptr;          // the main hub (161, 189, 210)
  TSettings* Settings = nullptr;  // not owned; outlives the window
  std::string HistoryKey;         // where the To history is kept
  TAddressBook::TUsers Users;     // the server's users for the address book
  std::string ContactsFile;       // empty: "contacts.vcf" in the data folder
  // Called with true once made and false when going (the main window's list
  // of its secondary windows).
  std::function<void(bool add, QWidget* window)> Register;
};

class TEmailMessageWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TEmailMessageWindow(TComposerLinks links);
  ~TEmailMessageWindow() override;

  void SetSettings(TSettings& settings) { fSettings = &settings; }
  void SetParams(TSendFileParams&& params);
  void FillSignatures(const std::string& path);

  bool Sending() const { return fClient != nullptr; }
  bool Changed() const { return fChanged; }
  const std::vector<std::string>& ToHistory() const { return fToHistory; }
  const std::string& SenderName() const { return fSenderName; }
  const std::string& SenderAddress() const { return fSenderAddress; }
  QString StatusText() const;
  int ProgressWidth() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Build();
  bool ValidateMessage();
  bool Refuse(const std::string& text);
  void StartSending();
  bool PrepareSMTP(TWVSMTP& client);
  void SetFieldsEnabled(bool on);
  bool AddAttachment(const std::string& name, const std::string& path, int64_t size);
  void SmtpProgressHook(void* sender, int32_t code, intptr_t data, const std::string& text);
  void AppMinimizeHook(int32_t code, intptr_t data, const std::string& text);
  void LoadToHistory();
  void RememberTo();
  void SetProgressWidth(int width);
  void BusyOn();
  void BusyOff();
  void FinishSending();
  void CloseWhenSent();
  void AttachmentClick();
  void AddressBookClick();
  void MarkChanged() { fChanged = true; }
  void FromChanged();

  TComposerLinks fLinks;
  std::weak_ptr<const void> fHubLife;
  TSettings* fSettings = nullptr;
  TSendFileParams fParams;
  std::string fSenderName, fSenderAddress;
  std::vector<std::string> fSignaturePaths;
  std::string fAttachmentFolder;
  TAddressBook fAddressBook;
  std::unique_ptr<TWVSMTP> fClient;
  int fStatus = 0;
  uint32_t fProgressDone = 0, fProgressTotal = 0;
  bool fChanged = false;
  bool fClosingQuestion = false;
  bool fSentWhileAsking = false;
  bool fBusy = false;
  bool fWasVisible = false;
  std::vector<std::string> fToHistory;

  QComboBox* cbTo = nullptr;
  QToolButton* btnAddressBook = nullptr;
  QMenu* menuAddressBook = nullptr;
  QLineEdit* edtFrom = nullptr;
  QLineEdit* edtCarbonCopy = nullptr;
  QLineEdit* edtBlindCarbonCopy = nullptr;
  QLineEdit* edtSubject = nullptr;
  QComboBox* cbSignature = nullptr;
  QPushButton* btnAttachment = nullptr;
  QListWidget* lvAttachments = nullptr;
  QPlainTextEdit* memoMessage = nullptr;
  QPushButton* btnSend = nullptr;
  QPushButton* btnCancel = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLabel* fStatusLabel = nullptr;
  QWidget* fProgressPanel = nullptr;
};

// Opens a composer for the job (taken over) and shows it.
TEmailMessageWindow* ShowComposer(TComposerLinks links, TSendFileParams&& params);
