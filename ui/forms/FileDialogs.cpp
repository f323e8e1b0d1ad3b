/*
 * Builds a non-native Qt file dialog from a set of options, runs it modally and hands back the
 * chosen path as a UTF-8 string. Both choosers go through ChooseFile, which owns the dialog after
 * the run and writes its outputs only when a file was accepted. While the dialog is open, accept()
 * stands between the user's choice and Qt's own handling: it asks the program's questions and lets
 * Qt close the dialog only once they are passed. AnswerNextFileDialog drives the same widgets from
 * a script, so a scripted choice meets the same checks.
 */
#include "ui/forms/FileDialogs.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <algorithm>
#include <memory>
#include <fmt/format.h>

#include "core/FileUtils.h"
#include "ui/forms/FBase.h"

namespace {

QString FromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The entry's text without a pattern list of its own at its end.
QString FilterLabel(QString text) {
  text = text.trimmed();
  if (text.endsWith(')')) {
    const int open = text.lastIndexOf('(');
    // Only the last parenthesis is cut: "Logs (old) (*.log)" becomes "Logs (old)". A text that
    // starts with its only parenthesis is kept, since cutting it would leave no label.
    if (open > 0) text = text.left(open).trimmed();
  }
  return text;
}

// Turns a ";" list into the space-separated one Qt expects: "*.txt; *.log" becomes "*.txt *.log".
// A list with nothing usable in it matches every file.
QString FilterPatterns(const QString& patterns) {
  QStringList list;
  for (QString pattern : patterns.split(';', Qt::SkipEmptyParts)) {
    pattern = pattern.trimmed();
    // As a wildcard "*.*" asks for a dot in the name, which would leave out files without an
    // extension.
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
    if (!pattern.isEmpty()) list << pattern;
  }
  return list.isEmpty() ? QStringLiteral("*") : list.join(' ');
}

// The file the dialog's name box names now (the first, when it names more).
QString TypedFile(const QFileDialog& dialog) {
  const QStringList files = dialog.selectedFiles();
  return files.isEmpty() ? QString() : files.first();
}

}  // namespace

QStringList FileDialogNameFilters(const std::string& filter) {
  const QStringList parts = FromUtf8(filter).split('|');
  QStringList filters;
  // Texts and patterns are taken in pairs, so a last text without patterns is dropped: "A|*.a|B"
  // gives the one entry "A (*.a)". An empty filter splits into a single part, forms no pair and
  // ends at the default below.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString label = FilterLabel(parts[i]);
    const QString patterns = FilterPatterns(parts[i + 1]);
    filters << (label.isEmpty() ? patterns : label + " (" + patterns + ")");
  }
  if (filters.isEmpty()) filters << QStringLiteral("All Files (*)");
  return filters;
}

std::string DocumentsFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Qt can name a documents folder that does not exist on disk, so it is used only when it is
  // really a folder.
  if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents.toStdString();
  return QDir::homePath().toStdString();
}

// Overwriting is asked about only when saving, so ConfirmOverwrite has no effect on an open
// dialog.
TFileDialog::TFileDialog(const TFileDialogOptions& options, bool save, QWidget* owner)
    : QFileDialog(owner), fConfirmOverwrite(save && options.ConfirmOverwrite) {
  setObjectName(save ? "SaveFileDialog" : "OpenFileDialog");
  // Qt's own widgets: the platform's dialog would run a loop of its own.
  setOption(QFileDialog::DontUseNativeDialog, true);
  // The dialog's own questions would run loops of their own too: ours are asked instead.
  setOption(QFileDialog::DontConfirmOverwrite, true);
  setWindowTitle(FromUtf8(options.Title));
  setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = FileDialogNameFilters(options.Filter);
  setNameFilters(filters);
  // Entry 0 needs no call, as Qt selects the first filter by itself. An index out of range leaves
  // that first entry selected.
  if (options.FilterIndex > 0 && options.FilterIndex < filters.size()) selectNameFilter(filters[options.FilterIndex]);
  setDirectory(FromUtf8(options.Folder.empty() ? DocumentsFolder() : options.Folder));
  if (!options.DefaultExtension.empty()) setDefaultSuffix(FromUtf8(options.DefaultExtension));
  // options.FileName is used only for saving; an open dialog starts with no name proposed.
  if (save) selectFile(FromUtf8(SafeBaseName(options.FileName)));
  setSizeGripEnabled(true);
}

// Each early return leaves the dialog open for another try. An empty name and a folder skip the
// checks and go straight to Qt.
void TFileDialog::accept() {
  // Qt has already added the default suffix here: with "txt" set, a typed "notes" is checked as
  // "notes.txt", the same name the caller will get.
  const QString file = TypedFile(*this);
  const QFileInfo info(file);
  // A folder opens in the dialog; Qt does that itself.
  if (!file.isEmpty() && !info.isDir()) {
    // This comes before Qt's accept, which would otherwise report the missing file in a message
    // box of its own.
    if (acceptMode() == QFileDialog::AcceptOpen && !info.exists()) {
      MessageDlg(fmt::format("{}\nFile not found.\nPlease verify the correct file name was given.",
                             info.fileName().toStdString()),
                 TMsgDlgType::Warning, QMessageBox::Ok);
      return;
    }
    if (acceptMode() == QFileDialog::AcceptSave && !info.absoluteDir().exists()) {
      MessageDlg(fmt::format("{}\nPath not found.\nPlease verify the correct path was given.",
                             info.absolutePath().toStdString()),
                 TMsgDlgType::Warning, QMessageBox::Ok);
      return;
    }
    // Anything but Yes, closing the box included, counts as a refusal. The question comes last,
    // after the folder is known to exist.
    if (fConfirmOverwrite && info.exists() &&
        MessageDlg(fmt::format("{} already exists.\nDo you want to replace it?", info.fileName().toStdString()),
                   TMsgDlgType::Warning, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
      return;
  }
  QFileDialog::accept();
}

namespace {

// Returns false and leaves path and filterIndex untouched unless a file was accepted.
bool ChooseFile(const TFileDialogOptions& options, bool save, std::string& path, QWidget* owner,
                int* filterIndex = nullptr) {
  // The owner may be freed while the dialog is open (a lost connection
  // closes the document the file was asked for), and frees its children:
  // the dialog lives on the heap, and gone with its owner it chose nothing.
  QPointer<TFileDialog> shown = new TFileDialog(options, save, owner ? owner : DialogOwner());
  const int result = RunModal(shown.data());
  if (!shown) return false;
  // Taken over only after the null check, because an owner freed during the run has already
  // deleted the dialog. From here each return deletes it, rather than leaving it among the owner's
  // children.
  const std::unique_ptr<TFileDialog> dialog(shown.data());
  if (result != QDialog::Accepted) return false;
  const QString file = TypedFile(*dialog);
  if (file.isEmpty()) return false;
  path = file.toStdString();
  // The index counts from 0 in the order of the filter's entries. A selected filter not found in
  // the list gives -1, which is answered as 0.
  if (filterIndex)
    *filterIndex = std::max(0, static_cast<int>(dialog->nameFilters().indexOf(dialog->selectedNameFilter())));
  return true;
}

}  // namespace

bool ChooseOpenFile(const TFileDialogOptions& options, std::string& path, QWidget* owner) {
  return ChooseFile(options, false, path, owner);
}

bool ChooseSaveFile(const TFileDialogOptions& options, std::string& path, QWidget* owner) {
  return ChooseFile(options, true, path, owner);
}

bool ChooseSaveFile(const TFileDialogOptions& options, std::string& path, int& filterIndex, QWidget* owner) {
  return ChooseFile(options, true, path, owner, &filterIndex);
}

// Only registers the answer; the function runs later, on the next modal form. A form that is not a
// file dialog is answered with Rejected.
void AnswerNextFileDialog(const std::string& path, int filterIndex) {
  AnswerNextModal([path, filterIndex](QDialog& form) {
    auto* dialog = qobject_cast<QFileDialog*>(&form);
    if (!dialog) return int(QDialog::Rejected);
    // Accepting can run message boxes and close the dialog, so it is tracked in case it is gone
    // before its result is read.
    QPointer<QFileDialog> alive(dialog);
    // The default of -1 falls outside the range and keeps the filter the dialog started with.
    if (filterIndex >= 0 && filterIndex < dialog->nameFilters().size())
      dialog->selectNameFilter(dialog->nameFilters()[filterIndex]);
    // The name box and the button box are found by the object names Qt gives its own widgets.
    // Without the name box, the path is set through selectFile instead.
    if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
      name->setText(QString::fromStdString(path));
    else
      dialog->selectFile(QString::fromStdString(path));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QAbstractButton* ok = buttons ? buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                                        ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open)
                                  : nullptr;
    // accept() is public in QDialog but protected in QFileDialog, hence the cast below; being
    // virtual, it still runs TFileDialog's checks.
    if (ok && ok->isEnabled())
      ok->click();
    else
      static_cast<QDialog*>(dialog)->accept();  // a disabled button: as the Return key does
    // Still open: it refused the choice.
    if (!alive || alive->isVisible()) return int(QDialog::Rejected);
    return alive->result();
  });
}
