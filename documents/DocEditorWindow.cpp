/*
 * Builds the document editor window and wires its parts together. The tool buttons act on the
 * editor frame or its text control, and the file object works on that same control through
 * pointers and hooks lent by the constructor. Saving goes out to the host's routine, whose answer
 * comes back as the frame's Modified flag. The bars join the control in AttachTools, which the
 * file object also calls after a successful load.
 */
#include "documents/DocEditorWindow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "documents/EditForm.h"
#include "documents/wp/TXButtonBar.h"
#include "documents/wp/TXStatusBar.h"
#include "documents/wp/TXTextControl.h"

TXTCDocEditorForm::TXTCDocEditorForm(TBrowserClient* client, QWidget* parent) : QWidget(parent) {
  setObjectName("XTCDocEditorForm");
  SetWidgetHelpContext(*this, kHelpContext);
  setBackgroundRole(QPalette::Midlight);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  fToolbar = new QWidget(this);
  fToolbar->setObjectName("pnlToolbar");
  auto* toolbarLayout = new QHBoxLayout(fToolbar);
  toolbarLayout->setContentsMargins(2, 2, 2, 2);
  toolbarLayout->setSpacing(2);
  auto* toolPanel = new QWidget(fToolbar);
  toolPanel->setObjectName("pnlToolPanel");
  auto* toolLayout = new QHBoxLayout(toolPanel);
  toolLayout->setContentsMargins(0, 0, 0, 0);
  toolLayout->setSpacing(1);
  // The frame does not exist yet when the buttons are made, so the handlers capture this and read
  // fEdit at the click.
  btnPrint = AddToolButton(toolPanel, "btnPrint", "Print Document", "Print", [this] { fEdit->Print(); });
  btnCut = AddToolButton(toolPanel, "btnCut", "Cut", "Cut", [this] { fEdit->TX->Clip(kWpClipCut); });
  btnPaste = AddToolButton(toolPanel, "btnPaste", "Paste", "Paste", [this] { Paste(); });
  btnCopy = AddToolButton(toolPanel, "btnCopy", "Copy", "Copy", [this] { fEdit->TX->Clip(kWpClipCopy); });
  btnPrintPreview = AddToolButton(toolPanel, "btnPrintPreview", "Print Preview", "Preview",
                                  [this] { fEdit->PrintPreview(); });
  btnFind = AddToolButton(toolPanel, "btnFind", "Find", "Find", [this] { fEdit->TX->FindDialog(1); });
  toolbarLayout->addWidget(toolPanel);
  fButtonBar = new TTXButtonBar(fToolbar);
  fButtonBar->setObjectName("TXButtonBar");
  toolbarLayout->addWidget(fButtonBar);
  toolbarLayout->addStretch(1);
  layout->addWidget(fToolbar);

  fEditArea = new QWidget(this);
  fEditArea->setObjectName("pnlEditArea");
  auto* editLayout = new QVBoxLayout(fEditArea);
  editLayout->setContentsMargins(0, 0, 0, 0);
  fEdit = new TEditForm(client, fEditArea);
  editLayout->addWidget(fEdit);
  layout->addWidget(fEditArea, 1);
  // The host shows the frame's menu in its own window.
  fEdit->mainMenu->hide();

  fStatusBar = new TTXStatusBar(this);
  fStatusBar->setObjectName("TXStatusBar");
  layout->addWidget(fStatusBar);

  fColors = new QColorDialog(this);
  fColors->setObjectName("ColorDialog1");
  fColors->setOption(QColorDialog::DontUseNativeDialog);
  fColors->setOption(QColorDialog::NoButtons, false);

  // The frame has to exist by here. Without its page record the file object would load and save
  // with a page of its own, apart from the frame's.
  fIo.Control = fEdit->TX;
  fIo.PageRecord = &fEdit->PageRecord();
  fIo.SetModified = [this](bool modified) { fEdit->SetModified(modified); };
  fIo.RebuildFieldList = [this] { fEdit->RebuildFieldList(); };
  fIo.AttachTools = [this] { AttachTools(); };
  fIo.Owner = this;
}

TXTCDocEditorForm::~TXTCDocEditorForm() {
  // This body runs before the QWidget base deletes the child widgets, so the frame can still
  // detach its control from the bars and forget this window.
  if (fEdit) fEdit->SetEditorWindow(nullptr);
}

QToolButton* TXTCDocEditorForm::AddToolButton(QWidget* panel, const char* name, const QString& hint,
                                              const QString& glyph, std::function<void()> run) {
  auto* button = new QToolButton(panel);
  button->setObjectName(name);
  button->setText(glyph);
  button->setToolTip(hint);
  button->setStatusTip(hint);
  button->setAutoRaise(true);
  // A click must not take the keyboard focus away from the text.
  button->setFocusPolicy(Qt::NoFocus);
  // Run as the frame's commands: a form they open may outlive the document.
  connect(button, &QToolButton::clicked, this, [this, run = std::move(run)] { TEditForm::RunCommand(fEdit, run); });
  panel->layout()->addWidget(button);
  return button;
}

// Paste goes through the host's paste (it decides what the clipboard
// holds); without one, the control pastes.
void TXTCDocEditorForm::Paste() {
  if (fEdit->OnPaste) fEdit->OnPaste(fEdit);
  else fEdit->TX->Clip(kWpClipPaste);
}

// May run repeatedly: the frame joins the bars again each time but sets up view and page size only
// once.
void TXTCDocEditorForm::AttachTools() { fEdit->SetEditorWindow(this); }

bool TXTCDocEditorForm::btnSaveClick() {
  if (!OnSave) return false;
  // A host that leaves this untouched counts as a failed save, and the document stays modified.
  // The frame's Save relies on the same result for its flag.
  bool saved = false;
  OnSave(this, saved);
  fEdit->SetModified(!saved);
  return saved;
}

void TXTCDocEditorForm::OnSaveAs(TEditForm* frame, int kind) {
  if (OnSaveAsRequest) OnSaveAsRequest(frame, kind);
}

// True lets the window close. Yes to the question comes back through the frame's Save to
// btnSaveClick; if that save fails, the close is blocked only when allowCancel is true.
bool TXTCDocEditorForm::QueryClose(bool allowCancel) { return fEdit->FormCloseQuery(allowCancel); }

QMenuBar* TXTCDocEditorForm::GetMainMenu() const { return fEdit ? fEdit->mainMenu : nullptr; }

TTXTextControl* TXTCDocEditorForm::GetTextControl() const { return fEdit ? fEdit->TX : nullptr; }
