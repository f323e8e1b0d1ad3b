#include "browser/viewer/ResearchLogBook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "analysis/ResearchStats.h"
#include "collab/RichNotesMenu.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/FBase.h"
#include "ui/rtf/RtfReader.h"
#include "ui/rtf/RtfWriter.h"

namespace {
constexpr const char* kLogBookNotArrived =
    "The project's details have not arrived from the server yet: click Apply again in a moment.";
constexpr const char* kLogBookNotSaved =
    "The Research Logbook was not saved: the project's details had not arrived from the server.";

// A text as our writer writes it after our reader read it.
QByteArray Canonical(const QByteArray& rtf) {
  QTextDocument document;
  if (LooksLikeRtf(rtf)) ReadRtf(rtf, document);
  else document.setPlainText(QString::fromUtf8(rtf));
  return WriteRtf(document);
}
}  // namespace

TResearchLogBook::TResearchLogBook(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tsResearchLogBook"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fEditor = new TURLRichEdit(this);
  fEditor->setObjectName(QStringLiteral("richResearchLogBook"));
  fEditor->setReadOnly(true);
  fEditor->SetMaxLength(kLogBookLimit);
  const TRichNotesMenu notes = MakeRichNotesMenu(this, fEditor, "menuNotes", [this] { miNotesFontClick(); });
  fNotesMenu = notes.Menu;
  fNotesCut = notes.Cut;
  fNotesCopy = notes.Copy;
  fNotesPaste = notes.Paste;
  fNotesSelectAll = notes.SelectAll;
  fNotesFont = notes.Font;
  fEditor->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(fEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    menuNotesPopup();
    fNotesMenu->popup(fEditor->viewport()->mapToGlobal(at));
  });
  fEditor->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    DSA("research log hyperlink %s", text.toStdString());
    if (Hub) Hub->Post(hkOpenURL, 1, text.toStdString());
  };
  layout->addWidget(fEditor, 1);
  auto* bottom = new QHBoxLayout;
  fModifiedBy = new QLabel(QStringLiteral("Last modified by:"), this);
  fModifiedOn = new QLabel(QStringLiteral("Date modified:   "), this);
  fModifiedBy->setObjectName(QStringLiteral("lblLastModUser"));
  fModifiedOn->setObjectName(QStringLiteral("lblLastMod"));
  // A user's name shows as it is, never as markup.
  fModifiedBy->setTextFormat(Qt::PlainText);
  fEdit = new QPushButton(QStringLiteral("&Edit"), this);
  fApply = new QPushButton(QStringLiteral("&Apply"), this);
  fCancel = new QPushButton(QStringLiteral("Ca&ncel"), this);
  bottom->addWidget(fModifiedBy);
  bottom->addWidget(fModifiedOn);
  bottom->addStretch(1);
  bottom->addWidget(fEdit);
  bottom->addWidget(fApply);
  bottom->addWidget(fCancel);
  layout->addLayout(bottom);
  connect(fEdit, &QPushButton::clicked, this, [this] { Edit(); });
  connect(fApply, &QPushButton::clicked, this, [this] { Apply(); });
  connect(fCancel, &QPushButton::clicked, this, [this] { Cancel(); });
  SetEditing(false);
}

void TResearchLogBook::SetEditing(bool editing) {
  fEditing = editing;
  fEditor->setReadOnly(!editing);
  fEdit->setVisible(!editing);
  fApply->setVisible(editing);
  fCancel->setVisible(editing);
  if (!editing) fCopy.clear();
}

void TResearchLogBook::menuNotesPopup() {
  const bool writable = !fEditor->isReadOnly();
  const bool selected = fEditor->textCursor().hasSelection();
  fNotesFont->setEnabled(writable);
  fNotesPaste->setEnabled(writable && fEditor->canPaste());
  fNotesCut->setEnabled(writable && selected);
  fNotesCopy->setEnabled(selected);
  fNotesSelectAll->setEnabled(!fEditor->document()->isEmpty());
}

void TResearchLogBook::miNotesFontClick() {
  if (fEditor->isReadOnly()) return;
  ChooseSelectionFont(fEditor, window());
}

void TResearchLogBook::Load(const std::string& rtf) {
  const int caret = fEditor->textCursor().position();
  fEditor->SetRichText(QByteArray::fromStdString(rtf.empty() ? TResearchStats::NewLogbookTemplate() : rtf));
  QTextCursor cursor = fEditor->textCursor();
  cursor.setPosition(std::min(caret, fEditor->document()->characterCount() - 1));
  fEditor->setTextCursor(cursor);
}

void TResearchLogBook::Clear() {
  if (fEditing) SetEditing(false);
  fEditor->clear();
  fModifiedBy->clear();
  fModifiedOn->clear();
}

void TResearchLogBook::ShowLastModified(const std::string& user, const std::string& when) {
  fModifiedBy->setText(QString::fromStdString("Last modified by: " + user));
  fModifiedOn->setText(QString::fromStdString("Date modified:   " + when));
}

void TResearchLogBook::Edit() {
  fCopy = fEditor->RichText();
  SetEditing(true);
}

void TResearchLogBook::TellUnsaved(const char* text) {
  if (!TellNotSaved || !TellNotSaved()) MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok);
}

void TResearchLogBook::Apply() {
  if (!Save()) TellUnsaved(kLogBookNotArrived);
}

bool TResearchLogBook::Save() {
  TEnumProject* project = Project ? Project() : nullptr;
  // The client's record of a project just opened is empty until the
  // server's answer fills it (every project the server holds carries a
  // GUID): sending it now would blank the project's properties. The edit
  // stays open; the record does not reload under it.
  if (project && project->ProjectGuid == TGuid{}) {
    DSA("TResearchLogBook.Apply: the record of project %d has not come yet", project->Id);
    return false;
  }
  // The record went with its session or its project: the save asked for
  // cannot be made, and the user hears so instead of the text going silently.
  const bool recordGone = !project && fEditing && Project;
  const QByteArray edited = fEditor->RichText();
  // An empty logbook showed the template: that is what an untouched editor holds.
  const std::string stored = project && !project->Text2.empty() ? project->Text2 : TResearchStats::NewLogbookTemplate();
  bool unsent = false;
  if (project && Canonical(edited) != Canonical(QByteArray::fromStdString(stored))) {
    // The record is written with the new text, which it keeps only once
    // the text has left: an update that could not be sent is never shown
    // (or sent with the project's properties) as stored.
    std::string kept = std::move(project->Text2);
    project->Text2 = edited.toStdString();
    std::string record;
    const bool sent = SaveBlockToStr(kRecordVersion, TEnumProject::Tag,
                                     [project](TStream& s, uint16_t v) { project->WriteToStream(s, v); }, record) &&
                      SendProjectUpdate && SendProjectUpdate(project->Id, record);
    if (!sent) project->Text2 = std::move(kept);
    unsent = !sent;
  }
  SetEditing(false);
  if ((recordGone || unsent) && TellNotSaved) TellNotSaved();
  return true;
}

void TResearchLogBook::Cancel() {
  if (fEditing) fEditor->SetRichText(fCopy);
  SetEditing(false);
}

void TResearchLogBook::EndEdit() {
  if (!fEditing) return;
  const int answer = MessageDlg("Research Logbook is in edit mode - save changes?", TMsgDlgType::Information,
                                QMessageBox::Yes | QMessageBox::No);
  if (answer == QMessageBox::Yes && fEditing && !Save()) {
    // Nothing to keep the text in (the project's record has not come, or
    // went with its session): it goes, and the user hears it was not saved.
    Cancel();
    TellUnsaved(kLogBookNotSaved);
    return;
  }
  if (fEditing) Cancel();
}
