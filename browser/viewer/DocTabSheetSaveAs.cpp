// The document tab's "Save As" commands of its editor.
#include <QFileInfo>
#include <fmt/printf.h>

#include "browser/viewer/DocTabSheet.h"
#include "core/ErrorRec.h"
#include "core/records/EnumResources.h"
#include "documents/DocEditorWindow.h"
#include "documents/EditForm.h"
#include "documents/exchange/EditResourceSteps.h"
#include "documents/wp/Measurements.h"
#include "documents/wp/TXTextControl.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/SeamRecorder.h"

namespace {

constexpr uint16_t kSaveFileFailed = 5030;
constexpr const char* kSaveToFileFilter =
    "Word 2000 Document (*.DOC)|*.DOC|HTML File (*.HTM)|*.HTM;*.HTML|Text file (*.TXT)|*.TXT|RTF format (*.RTF)|*.RTF";
// The extension a name without one gets, by the filter chosen.
constexpr const char* kFilterExtensions[] = {".doc", ".htm", ".txt", ".rtf"};

}  // namespace

void TDocTabSheet::EditorCommand(int kind) {
  if (fPendingSaveAs) {
    MessageDlg(fmt::sprintf("Save As of '%s' is still in progress", ResourceRecord().Description),
               TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  if (kind == sakExternalFile) return SaveToFile();
  seam::Reached("DocumentSaveAs " + std::to_string(kind));
}

void TDocTabSheet::SaveToFile() {
  if (!Editor()) return;
  TFileDialogOptions options;
  options.Title = "Save As";
  options.Filter = kSaveToFileFilter;
  if (Bound()) options.FileName = QFileInfo(QString::fromStdString(ResourceShownFileName(ResourceRecord())))
                                      .completeBaseName()
                                      .toStdString();
  // The question about an existing file is ours, below.
  options.ConfirmOverwrite = false;
  TFileDialog dialog(options, true, this);
  if (RunModal(&dialog) != QDialog::Accepted) return;
  QString file = dialog.selectedFiles().value(0);
  if (file.isEmpty()) return;
  if (QFileInfo(file).suffix().isEmpty()) {
    const int chosen = static_cast<int>(FileDialogNameFilters(kSaveToFileFilter).indexOf(dialog.selectedNameFilter()));
    file += QLatin1String(kFilterExtensions[chosen >= 0 && chosen < 4 ? chosen : 0]);
  }
  const std::string path = file.toStdString();
  if (QFileInfo::exists(file) &&
      MessageDlg(fmt::sprintf("File '%s' already exists -  overwrite?", path), TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // A copy elsewhere leaves the document's own changes unsaved.
  TEditForm* form = Editor()->EditForm();
  const bool modified = form->Modified();
  const int format = GetDocFileFormat(path);
  const bool saved = Editor()->SaveDocument(file, format > 0 ? format : kWpFormatWord);
  form->SetModified(modified);
  if (!saved) DoError(kSaveFileFailed, 0, fmt::sprintf("Unable to save file '%s' (%s)", path, LastErr().Text));
}
