/*
 * Lets the user pick a program for a file and hands back its command line. ChooseOpenWithCommand
 * finds the file's MIME types, fills the form with matching applications and runs it modally. Both
 * ways out, a list row through accept or a program file through OtherClicked, set fCommand before
 * closing, and the caller reads it afterwards.
 */
#include "documents/exchange/FOpenWith.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QVBoxLayout>
#include <fmt/format.h>

#include "core/debug.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/WindowHelpers.h"

TOpenWithForm::TOpenWithForm(const std::string& file, const std::string& shownName,
                             std::vector<TDesktopApplication> applications, QWidget* owner)
    : TBaseForm(owner), fFile(file), fApplications(std::move(applications)) {
  setObjectName("OpenWithForm");
  setWindowTitle(QStringLiteral("Open With"));
  auto* label = new QLabel(QString::fromStdString(
                               fmt::format("Choose the program you want to use to open \"{}\":", shownName)),
                           this);
  label->setWordWrap(true);
  fList = new QListWidget(this);
  fList->setObjectName("lbApplications");
  // Reads the member because the parameter has been moved from. Row n must stay fApplications[n],
  // as accept uses the row as an index; sorting the list would break that.
  for (const TDesktopApplication& application : fApplications)
    fList->addItem(QString::fromStdString(application.Default ? application.Name + " (default)" : application.Name));
  if (fList->count() > 0) fList->setCurrentRow(0);
  fOther = new QPushButton(QStringLiteral("&Other..."), this);
  fOther->setObjectName("btnOther");
  fOther->setToolTip(QStringLiteral("Choose a program file"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  fOk = buttons->button(QDialogButtonBox::Ok);
  fOk->setObjectName("btnOk");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  buttons->addButton(fOther, QDialogButtonBox::ActionRole);
  // accept is virtual, so this reaches the override below and not just the base.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(fOther, &QPushButton::clicked, this, [this] { OtherClicked(); });
  connect(fList, &QListWidget::currentRowChanged, this, [this] { UpdateOk(); });
  connect(fList, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(fList);
  layout->addWidget(buttons);
  resize(360, 320);
  // The first row was selected before the signal was connected, so the button needs one explicit
  // update. With an empty list the row is -1 and only "Other..." remains usable.
  UpdateOk();
}

void TOpenWithForm::UpdateOk() { fOk->setEnabled(fList->currentRow() >= 0); }

void TOpenWithForm::accept() {
  const int row = fList->currentRow();
  // Without a valid row the call does nothing and the form stays open.
  if (row < 0 || row >= static_cast<int>(fApplications.size())) return;
  fCommand = fApplications[static_cast<size_t>(row)].Command;
  TBaseForm::accept();
}

void TOpenWithForm::OtherClicked() {
  TFileDialogOptions options;
  options.Title = "Open With";
  options.Filter = "Programs|*";
  options.Folder = "/usr/bin";
  std::string program;
  if (!ChooseOpenFile(options, program, this)) return;
  // Canonical paths resolve symbolic links, so a link that leads to the opened file is refused as
  // well.
  const QFileInfo info(QString::fromStdString(program));
  // The file itself is never run.
  if (!info.isFile() || !info.isExecutable() ||
      info.canonicalFilePath() == QFileInfo(QString::fromStdString(fFile)).canonicalFilePath()) {
    MessageDlg(fmt::format("\"{}\" is not a program.", program), TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  fCommand = {program};
  // Calls the base directly; the override would replace the chosen program with the selected row's
  // command.
  TBaseForm::accept();
}

bool ChooseOpenWithCommand(const std::string& path, const std::string& shownName, std::vector<std::string>& command) {
  const QMimeDatabase types;
  const QMimeType type = types.mimeTypeForFile(QString::fromStdString(path));
  // The exact type comes first, then its ancestors, so text/x-csrc also finds programs registered
  // for text/plain.
  std::vector<std::string> kinds{type.name().toStdString()};
  for (const QString& parent : type.allAncestors()) kinds.push_back(parent.toStdString());
  TOpenWithForm form(path, shownName, ApplicationsForMimeTypes(CurrentXdgDirs(), kinds), DialogOwner());
  if (RunModal(&form) != QDialog::Accepted) return false;
  command = form.Command();
  DSA("Open With %s: %s", shownName, command.empty() ? std::string() : command.front());
  // An accepted entry with an empty command still counts as no choice.
  return !command.empty();
}
