// The Setup page's SMTP test: a session with the mail server typed (open,
// greet, quit) and, when the user asks, one that also logs on. Each session
// runs on a worker thread while the modal wait window "Verify SMTP Server"
// shows; the GUI thread keeps running its loop, and answers the worker's
// questions (the mail authentication details, a refused login) there.
#include <fmt/printf.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "collab/FConfig.h"
#include "collab/FConfigAuthDetails.h"
#include "core/OSettings.h"
#include "core/Smtp.h"

namespace {

// The wait window: closes only when its session has ended.
class TSmtpWaitWindow : public TBaseForm {
 public:
  explicit TSmtpWaitWindow(QWidget* owner) : TBaseForm(owner) {
    setWindowTitle("Verify SMTP Server");
    setObjectName("SmtpWaitWindow");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* label = new QLabel("Please Wait...", this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    const QSize text = label->sizeHint();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    setFixedSize(text.width() * 3, text.height() * 2 + layout->contentsMargins().top() * 2);
  }
  void Finish() {
    fFinished = true;
    accept();
  }
  void done(int result) override {
    if (fFinished) TBaseForm::done(result);
  }

 private:
  bool fFinished = false;
};

// The greeting's reply offers a login (an "AUTH" line).
bool OffersLogin(const std::vector<std::string>& reply) {
  for (const std::string& line : reply) {
    if (line.size() <= 4) continue;
    const QString word = QString::fromStdString(line.substr(4)).trimmed().section(' ', 0, 0).toUpper();
    if (word == "AUTH" || word.startsWith("AUTH=")) return true;
  }
  return false;
}

struct TWaitCursorScope {
  TWaitCursorScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursorScope() { QApplication::restoreOverrideCursor(); }
};

// Runs `steps` on a worker thread while the wait window shows; what they
// returned.
bool RunWithWaitWindow(QWidget* owner, const std::function<bool()>& steps) {
  TSmtpWaitWindow wait(owner);
  std::atomic<bool> succeeded{false};
  std::thread worker([&] {
    succeeded = steps();
    QMetaObject::invokeMethod(&wait, [&wait] { wait.Finish(); }, Qt::QueuedConnection);
  });
  RunModal(&wait);
  // The window closed because the steps ended: the thread is returning.
  worker.join();
  return succeeded;
}

}  // namespace

void TConfigForm::AskMailAuthentication(std::string& user, std::string& password) {
  bool enabled = false;
  std::string storedUser, storedPassword;
  if (fSettings) fSettings->MailAuth.GetForServer(fSettings->SMTPServer, enabled, storedUser, storedPassword);
  TAuthDetailsDialog dialog(this);
  dialog.SetDetails(storedUser, storedPassword, true);
  bool remember = true;
  if (RunModal(&dialog) == QDialog::Accepted) {
    dialog.GetDetails(user, password, remember);
  } else {
    user.clear();
    password.clear();
  }
  if (fSettings) fSettings->MailAuth.SetDetails(TypedSmtpServer(), user, !user.empty(), password);
}

void TConfigForm::TestSmtpServer() {
  const std::string server = TypedSmtpServer();
  TWaitCursorScope cursor;
  TSMTP smtp;
  smtp.Server = server;
  smtp.From = "test@" + server;  // the greeting names the server text
  smtp.UseDomainAddress = true;
  // Asked on the worker thread; answered here, the worker waiting.
  smtp.OnNeedAuthenticationDetails = [this](TSMTP&, std::string& user, std::string& password, bool) {
    QMetaObject::invokeMethod(this, [&] { AskMailAuthentication(user, password); }, Qt::BlockingQueuedConnection);
  };
  smtp.OnAuthenticationFailed = [this](TSMTP&) {
    QMetaObject::invokeMethod(
        this,
        [] {
          MessageDlg("Login failed - please verify that your username and password are correct", TMsgDlgType::Error,
                     QMessageBox::Ok);
        },
        Qt::BlockingQueuedConnection);
  };
  auto failed = [&server] {
    MessageDlg(fmt::sprintf("Failed to successfully communicate with mail server \"%s\"", server), TMsgDlgType::Error,
               QMessageBox::Ok);
  };

  const bool connected = RunWithWaitWindow(this, [&smtp] {
    const bool ok = smtp.Open() && smtp.Login() && smtp.Logout();
    smtp.Close();
    return ok;
  });
  if (!connected) return failed();

  TMessageForm box(fmt::sprintf("Successfully connected to your mail server \"%s\"", server),
                   TMsgDlgType::Information, QMessageBox::Ok);
  auto* login = new QCheckBox("Login to mail server using your username && password", &box);
  login->setObjectName("chkLogin");
  box.setCheckBox(login);
  RunModal(&box);
  if (!login->isChecked()) return;

  int result = arNoMechanism;
  const bool talked = RunWithWaitWindow(this, [&smtp, &result] {
    bool ok = smtp.Open() && smtp.Login();
    // A server that only took the plain greeting, or whose greeting names
    // no login, offers none: nothing to ask the user for.
    if (ok && smtp.EhloAccepted() && OffersLogin(smtp.Response())) result = smtp.Authenticate();
    ok = ok && smtp.Logout();
    smtp.Close();
    return ok;
  });
  if (!talked || result == arFailed) return failed();
  if (result == arNoMechanism)
    MessageDlg(fmt::sprintf("Login unsupported by mail server \"%s\"", server), TMsgDlgType::Information,
               QMessageBox::Ok);
  else if (result == arAuthenticated)
    MessageDlg(fmt::sprintf("Login to mail server \"%s\" was successful", server), TMsgDlgType::Information,
               QMessageBox::Ok);
}
