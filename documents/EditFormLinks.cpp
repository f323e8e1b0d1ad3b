// Links in the document: hyperlinks (field type 1, the address as data),
// links to a project or to one of its windows (field type 2, the link kind
// as data, the project as target), their properties and their removal.
#include <QString>
#include <optional>

#include "documents/EditForm.h"
#include "documents/FInsertLink.h"
#include "documents/wp/HeldForm.h"
#include "documents/wp/TXTextControl.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int kLinkBlue = 0xFF0000;  // 0x00BBGGRR: pure blue
constexpr int kBlack = 0;

// The captions of the link dialog when it edits a link of this kind.
QString PropertiesCaption(int kind) {
  switch (kind) {
    case lkProject: return "Edit Project Link Properties";
    case lkTours: return "Project Tours Link Properties";
    case lkContents: return "Project Contents Link Properties";
    case lkSnippets: return "Project Snippets Link Properties";
    case lkResources: return "Project Resources Link Properties";
    default: return {};
  }
}

// A project link's target is chosen from the session's folder list: the
// session the choice is made in (none for the other kinds, which need no
// record of it).
std::optional<TSessionMark> ChoiceSession(TBrowserClient* client, int kind) {
  if (!client || kind != lkProject) return std::nullopt;
  return TSessionMark(*client);
}

// True, once the user has been told, when the choice's session ended while
// the dialog was open: its project means nothing to the session now.
bool ChoiceSessionEnded(const std::optional<TSessionMark>& session) {
  if (!session || session->Lasts()) return false;
  TellConnectionLost();
  return true;
}

// What the dialog gave for a new link, and what the selection was.
struct TLinkChoice {
  bool Chosen = false;
  QString Text, Url;
  int32_t Target = 0;
};

}  // namespace

void TEditForm::SelectCurrentField() {
  TX->SetSelStart(TX->FieldStart() - 1);
  TX->SetSelLength(TX->FieldEnd() - TX->FieldStart() + 1);
}

void TEditForm::MarkFieldAsLink() {
  const int caret = TX->SelStart();
  TX->SetFormatSelection(true);
  SelectCurrentField();
  TX->SetForeColor(kLinkBlue);
  TX->SetFontUnderline(1);
  TX->SetSelLength(0);
  TX->SetSelStart(caret);
}

namespace {

// Runs the link dialog for a new link; the selected text is its linked
// text. Nothing is chosen when the frame went while the dialog was open.
TLinkChoice AskForNewLink(TEditForm* frame, TBrowserClient* client, QWidget* owner, const QString& caption, int mode,
                          const QString& selectedText) {
  THeldForm<TInsertLinkForm> dialog(frame, client, owner);
  dialog->setWindowTitle(caption);
  dialog->SetLinkKind(mode);
  dialog->SetLinkText(selectedText);
  TLinkChoice choice;
  if (dialog.Run() != QDialog::Accepted) return choice;
  choice.Chosen = true;
  choice.Text = dialog->LinkText();
  choice.Url = dialog->Url();
  choice.Target = dialog->TargetId();
  return choice;
}

}  // namespace

void TEditForm::InsertHyperlink() { InsertProjectLink("Insert Hyperlink", lkHyperlink); }

void TEditForm::InsertProjectLink(const QString& caption, int kind) {
  const bool hasSelection = !TX->SelText().isEmpty();
  std::vector<TDocField> touched;
  if (hasSelection) {
    FieldsInRange(TX->SelStart(), TX->SelStart() + TX->SelLength(), touched);
    ExtendSelectionToFields(touched);
  }
  const std::optional<TSessionMark> session = ChoiceSession(fClient, kind);
  const TLinkChoice choice = AskForNewLink(this, fClient, window(), caption, kind, TX->SelText());
  if (!choice.Chosen || ChoiceSessionEnded(session)) return;
  const bool hyperlink = kind == lkHyperlink;
  if (hyperlink && choice.Url.isEmpty()) return;
  // A selection becomes the field itself; otherwise the dialog's text is inserted.
  QString fieldText;
  if (!hasSelection) fieldText = hyperlink && choice.Text.isEmpty() ? choice.Url : choice.Text;
  RemoveFieldsKeepText(touched);
  if (!TX->FieldInsert(fieldText)) {
    MessageDlg("Unable to insert link", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  const int id = TX->FieldCurrent();
  if (hyperlink) {
    TX->SetFieldType(id, kFieldHyperlink);
    TX->SetFieldData(id, choice.Url);
  } else {
    TX->SetFieldType(id, kFieldProjectLink);
    TX->SetFieldData(id, QString::number(kind));
    if (choice.Target > 0) TX->SetFieldTarget(id, QString::number(choice.Target));
  }
  AddCurrentField();
  UpdateField(id);
  MarkFieldAsLink();
}

void TEditForm::EditLinkProperties() {
  const int id = TX->FieldAtInputPos();
  TX->SetFieldCurrent(id);
  if (id <= 0) return;
  SelectCurrentField();
  const int type = TX->FieldType(id);
  if (type == kFieldHyperlink) {
    THeldForm<TInsertLinkForm> dialog(this, fClient, window());
    dialog->setWindowTitle("Edit Hyperlink Properties");
    dialog->SetLinkKind(lkHyperlink);
    dialog->SetLinkText(TX->SelText());
    dialog->SetLinkUrl(TX->FieldData(id));
    if (dialog.Run() != QDialog::Accepted || dialog->Url().isEmpty()) return;
    TX->SetFieldType(id, kFieldHyperlink);
    TX->SetFieldData(id, dialog->Url());
    return;
  }
  if (type != kFieldProjectLink) return;
  const int kind = TX->FieldData(id).toInt();
  const QString caption = PropertiesCaption(kind);
  if (caption.isEmpty()) return;
  const std::optional<TSessionMark> session = ChoiceSession(fClient, kind);
  THeldForm<TInsertLinkForm> dialog(this, fClient, window());
  dialog->setWindowTitle(caption);
  dialog->SetLinkKind(kind);
  dialog->SetLinkText(TX->SelText());
  if (kind == lkProject) dialog->SetTargetId(TX->FieldTarget(id).toInt());
  if (dialog.Run() != QDialog::Accepted || ChoiceSessionEnded(session)) return;
  TX->SetFieldType(id, kFieldProjectLink);
  TX->SetFieldData(id, QString::number(kind));
  if (kind == lkProject && dialog->TargetId() > 0) TX->SetFieldTarget(id, QString::number(dialog->TargetId()));
}

void TEditForm::Unlink() {
  const int id = TX->FieldAtInputPos();
  if (id <= 0) return;
  TX->SetFieldCurrent(id);
  const int caret = TX->SelStart();
  TX->SetFormatSelection(true);
  SelectCurrentField();
  TX->SetForeColor(kBlack);
  TX->SetFontUnderline(0);
  TX->SetSelLength(0);
  TX->SetSelStart(caret);
  TX->SetFieldCurrent(id);
  if (TX->FieldDelete(true)) RemoveField(id);
}
