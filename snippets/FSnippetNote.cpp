/*
 * Builds the note dialog in the constructor and keeps the preview area folded away until
 * SetSnippet gets some HTML. A caller fills the fields with the setters, runs the dialog and reads
 * title and note back through the getters. The note comes in as HTML, is edited as plain text and
 * goes out as HTML again. The prompt check box starts from the user's stored setting, and done
 * compares it with that setting when the dialog closes.
 */
#include "snippets/FSnippetNote.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/HtmlScan.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/OutsideLinks.h"
#include "web/tab/CWebBrowser2.h"

namespace {
constexpr int kNotePreviewHeight = 180;
}

TSnippetNoteForm::TSnippetNoteForm(TBrowserClient& client, THooks& hub, IBrowserEngine* engine, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("SnippetNoteForm");
  setWindowTitle("Snippet Description");
  setToolTip("Add your own notes about this snippet (up to 1000 characters)");
  SetHelpContext(kSnippetNoteHelp);
  // The controls must exist before the lines below set limits and states on them.
  BuildControls(engine);
  edtNote->SetMaxLength(kSnippetNoteMax);
  edtTitle->setMaxLength(kSnippetTitleMax);
  chkbPrompt->setChecked(fClient.User.SnippetConfig.AnnotatePrompt != 0);
  // Set before the first ShowPreview, which takes this height off the dialog. That call is not
  // skipped, because fPreviewShown starts as true.
  fPreviewHeight = kNotePreviewHeight;
  ShowPreview(false);
}

TSnippetNoteForm::~TSnippetNoteForm() = default;

void TSnippetNoteForm::BuildControls(IBrowserEngine* engine) {
  auto* column = new QVBoxLayout(this);
  auto* lblTitle = new QLabel("Title", this);
  lblTitle->setObjectName("lblTitle");
  edtTitle = new QLineEdit(this);
  edtTitle->setObjectName("edtTitle");
  edtTitle->setToolTip("Type a caption description for this snippet");
  auto* lblAnnotation = new QLabel("Annotation", this);
  lblAnnotation->setObjectName("lblAnnotation");
  edtNote = new TURLRichEdit(this);
  edtNote->setObjectName("edtNote");
  edtNote->SetPlainText(true);
  edtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  edtNote->OnHyperlinkClicked = [this](TURLRichEdit*, int, int, const QString& text) {
    OpenOutsideLink(fHub, text.toStdString(), 1);
  };
  // Sets accept for whatever is pasted or dropped; the handler looks at neither the data nor its
  // format.
  edtNote->SetOnAcceptData([](TURLRichEdit*, const QMimeData*, const QString&, int, bool, bool& accept) {
    accept = true;
  });
  column->addWidget(lblTitle);
  column->addWidget(edtTitle);
  column->addWidget(lblAnnotation);
  column->addWidget(edtNote, 1);

  chkbPrompt = new QCheckBox("Always prompt for annotation", this);
  chkbPrompt->setObjectName("chkbPrompt");
  chkbPrompt->setToolTip("Prompt for annotation when adding snippets");
  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* row = new QHBoxLayout;
  row->addWidget(chkbPrompt);
  row->addStretch();
  row->addWidget(btnOk);
  row->addWidget(btnCancel);
  column->addLayout(row);
  connect(btnOk, &QPushButton::clicked, this, &TSnippetNoteForm::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TSnippetNoteForm::reject);

  fPreview = new QWidget(this);
  auto* preview = new QVBoxLayout(fPreview);
  preview->setContentsMargins(0, 0, 0, 0);
  lblSnippet = new QLabel("Snippet", fPreview);
  lblSnippet->setObjectName("lblSnippet");
  preview->addWidget(lblSnippet);
  // Without an engine WebBrowser21 stays null, so later uses must test it as SetSnippet does. The
  // stretch then keeps the label at the top of the area.
  if (engine) {
    WebBrowser21 = new TWebBrowser2(*engine, fPreview);
    WebBrowser21->setObjectName("WebBrowser21");
    // Links of the previewed snippet leave through the one outside door.
    WebBrowser21->SetOnBeforeNavigate2(
        [this](TWebBrowser2&, const std::string& url) { OpenOutsideLink(fHub, url, 1); });
    preview->addWidget(WebBrowser21, 1);
  } else {
    preview->addStretch(1);
  }
  column->addWidget(fPreview, 2);

  setTabOrder(edtTitle, edtNote);
  setTabOrder(edtNote, chkbPrompt);
  setTabOrder(chkbPrompt, btnOk);
  setTabOrder(btnOk, btnCancel);
}

// Hides or shows the area and changes the dialog's height by the same amount, so the fields above
// keep their room. A dialog 500 high becomes 320 when the preview goes and 500 again when it
// returns, unless the layout's minimum height is larger. A call that changes nothing returns
// early; otherwise a second SetSnippet would grow the dialog again.
void TSnippetNoteForm::ShowPreview(bool show) {
  if (show == fPreviewShown) return;
  fPreviewShown = show;
  fPreview->setVisible(show);
  resize(width(), std::max(minimumSizeHint().height(), height() + (show ? fPreviewHeight : -fPreviewHeight)));
}

void TSnippetNoteForm::SetTitle(const std::string& text) { edtTitle->setText(QString::fromStdString(Trim(text))); }

std::string TSnippetNoteForm::GetTitle() const { return Trim(edtTitle->text().toStdString()); }

// An empty note leaves the field as it is instead of clearing it. The limit is applied to the HTML
// before decoding, so a "<br>" uses up four of the 2048 characters.
void TSnippetNoteForm::SetNote(const std::string& html) {
  if (html.empty()) return;
  const QString cut = QString::fromStdString(html).left(kSnippetNoteMax);
  edtNote->setPlainText(QString::fromStdString(DecodeHtmlText(cut.toStdString(), false)));
}

std::string TSnippetNoteForm::GetNote() const {
  const std::string note = Trim(edtNote->toPlainText().toStdString());
  return note.empty() ? note : TextToHtml(note);
}

// Empty HTML folds the preview away but leaves the page loaded earlier in the browser control.
void TSnippetNoteForm::SetSnippet(const std::string& html) {
  if (WebBrowser21 && !html.empty()) WebBrowser21->LoadHTML(html);
  ShowPreview(!html.empty());
}

// QDialog's accept and reject both end here, so the result has to be tested: Cancel must not store
// the check box. An unchanged box stores nothing either.
void TSnippetNoteForm::done(int result) {
  const bool prompt = chkbPrompt->isChecked();
  if (result == QDialog::Accepted && prompt != (fClient.User.SnippetConfig.AnnotatePrompt != 0)) {
    // Works on a copy, so the other snippet settings go into the blob unchanged and the client's
    // own record is not touched here. If the block cannot be written, nothing is handed on and the
    // dialog still closes.
    TSnippetConfig config = fClient.User.SnippetConfig;
    config.AnnotatePrompt = prompt ? 1 : 0;
    std::string blob;
    if (SaveBlockToStr(kRecordVersion, TSnippetConfig::Tag,
                       [&config](TStream& s, uint16_t v) { config.SaveToStream(s, v); }, blob))
      fClient.UserSnippetSettings(blob);
  }
  TBaseForm::done(result);
}
