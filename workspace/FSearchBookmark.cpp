/*
 * Lets the user edit the words and options of a search and hands them back as settings text. A
 * proxy moves data between that text, the controls and the request, while a separate history fills
 * the word box's list. SetSearchData loads the controls; on accept, AcceptRequest reads them back,
 * validates the request and only then stores the text and the history. Edit wraps the whole round
 * in one modal call.
 */
#include "workspace/FSearchBookmark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeWidget>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/SearchOutlineProxy.h"
#include "ui/forms/HtmlHelp.h"

// The history is kept by server and user id. The proxy works directly on the controls, so
// BuildControls comes first, and the match buttons are handed over before the empty search data
// sets the defaults. SearchAllClicked is called by hand at the end because toggled fires only when
// the tick changes.
TSearchBookmarkForm::TSearchBookmarkForm(TBrowserClient& client, QWidget* owner)
    : TBaseForm(owner), fHistory(client.ServerConfig.ServerId, client.GetUserId()) {
  setObjectName("DataSearch");
  setWindowTitle(QStringLiteral("DataSearch"));
  SetHelpContext(kSearchBookmarkHelp);
  BuildControls();
  fProxy = std::make_unique<TSearchOutlineProxy>(ovSearchOptions, cboSearchWords, CbxSearchAll, nullptr,
                                                 &client.Users);
  fProxy->Expand = true;
  fProxy->AnyWord = rdoAnyWord;
  fProxy->AllWords = rdoAllWords;
  fProxy->ExactPhrase = rdoExactPhrase;
  fProxy->SetSearchData({});
  fHistory.Load();
  fHistory.ShowIn(cboSearchWords);
  SearchAllClicked();
}

TSearchBookmarkForm::~TSearchBookmarkForm() = default;

void TSearchBookmarkForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto* wordsLabel = new QLabel(QStringLiteral("Search &Words"), this);
  cboSearchWords = new QComboBox(this);
  cboSearchWords->setObjectName("cboSearchWords");
  cboSearchWords->setEditable(true);
  // The history changes only when a search starts, not on every Enter.
  cboSearchWords->setInsertPolicy(QComboBox::NoInsert);
  cboSearchWords->setMaxVisibleItems(TSearchTextHistory::kMaxEntries);
  // Completing from the history keeps the letters as typed: a completion in
  // another case would change what the history keeps.
  cboSearchWords->completer()->setCaseSensitivity(Qt::CaseSensitive);
  wordsLabel->setBuddy(cboSearchWords);
  grid->addWidget(wordsLabel, 0, 0, 1, 2);
  grid->addWidget(cboSearchWords, 1, 0, 1, 2);

  auto* optionsLabel = new QLabel(QStringLiteral("Search &Options"), this);
  ovSearchOptions = new QTreeWidget(this);
  ovSearchOptions->setObjectName("ovSearchOptions");
  ovSearchOptions->setMinimumHeight(170);
  optionsLabel->setBuddy(ovSearchOptions);
  grid->addWidget(optionsLabel, 2, 0, 1, 2);
  grid->addWidget(ovSearchOptions, 3, 0, 1, 2);
  grid->setRowStretch(3, 1);

  CbxSearchAll = new QCheckBox(QStringLiteral("Search &All"), this);
  CbxSearchAll->setObjectName("CbxSearchAll");
  // The toggled signal also covers changes made from code, so the options follow the box when the
  // proxy sets it.
  connect(CbxSearchAll, &QCheckBox::toggled, this, &TSearchBookmarkForm::SearchAllClicked);
  grid->addWidget(CbxSearchAll, 4, 0, 1, 2);

  auto* match = new QGroupBox(this);
  auto* matchLayout = new QHBoxLayout(match);
  // The three buttons share the group box as parent, which makes them exclude one another.
  rdoAnyWord = new QRadioButton(QStringLiteral("Any word"), match);
  rdoAnyWord->setObjectName("rdoAnyWord");
  rdoAllWords = new QRadioButton(QStringLiteral("All words"), match);
  rdoAllWords->setObjectName("rdoAllWords");
  rdoExactPhrase = new QRadioButton(QStringLiteral("Exact phrase"), match);
  rdoExactPhrase->setObjectName("rdoExactPhrase");
  for (QRadioButton* button : {rdoAnyWord, rdoAllWords, rdoExactPhrase}) matchLayout->addWidget(button);
  grid->addWidget(match, 5, 0, 1, 2);

  btnSearch = new QPushButton(QStringLiteral("&Start Search"), this);
  btnSearch->setObjectName("btnSearch");
  // Enter in the dialog starts the search. Help gives up autoDefault below, so it does not take
  // over that role when it has the focus.
  btnSearch->setDefault(true);
  connect(btnSearch, &QPushButton::clicked, this, &QDialog::accept);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName("btnHelp");
  btnHelp->setAutoDefault(false);
  BindHelpButton(btnHelp);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnSearch);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 6, 0, 1, 2);
  setTabOrder(cboSearchWords, ovSearchOptions);
  resize(340, 380);
}

// Loads stored settings into the controls and returns whether the proxy accepted them. The options
// are refreshed by hand afterwards, since an unchanged tick raises no signal.
bool TSearchBookmarkForm::SetSearchData(const std::string& text) {
  const bool ok = fProxy->SetSearchData(text);
  fHistory.ShowIn(cboSearchWords);  // the proxy refilled the words; the list stays
  SearchAllClicked();
  return ok;
}

// The request is as current as the proxy's last reading of the controls, which AcceptRequest does
// on OK; later edits are not in it until then.
const TSearchBlob& TSearchBookmarkForm::GetSearchBlob() const { return fProxy->Request(); }

// Search All makes the single options pointless, so the tree is disabled while it is ticked.
void TSearchBookmarkForm::SearchAllClicked() {
  const bool choose = !CbxSearchAll->isChecked();
  ovSearchOptions->setEnabled(choose);
  // Greyed like a panel while it cannot be used, white like an edit box when it can.
  QPalette colours = ovSearchOptions->palette();
  // The colour comes from the form's palette, because the tree's own Base has already been
  // overwritten by an earlier call. Setting it without a colour group applies it to the disabled
  // state too, where the grey is needed.
  colours.setColor(QPalette::Base, palette().color(QPalette::Active, choose ? QPalette::Base : QPalette::Button));
  ovSearchOptions->setPalette(colours);
}

void TSearchBookmarkForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Centres the window with its frame in the part of the screen left free by the task bar. A 360
  // by 420 frame in a free area of 1920 by 1040 at the origin lands at 780, 310. Without a screen
  // the position stays as it is.
  if (const QScreen* where = screen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(where->availableGeometry().center());
    move(frame.topLeft());
  }
  cboSearchWords->setFocus();
  // With the old words selected, typing replaces them at once.
  cboSearchWords->lineEdit()->selectAll();
}

// Start Search arrives here through accept. A refused request returns before the base class closes
// the dialog, so the user can correct the words; cancelling skips the checks.
void TSearchBookmarkForm::done(int result) {
  if (result == QDialog::Accepted && !AcceptRequest()) {
    cboSearchWords->setFocus();
    return;
  }
  TBaseForm::done(result);
}

// The controls must be read before Validate, which otherwise judges the previous request. The
// settings text and the history change only after it passes, so a refused search leaves no trace
// in either.
bool TSearchBookmarkForm::AcceptRequest() {
  fProxy->ReadControls();
  const std::string problem = fProxy->Request().Validate();
  if (!problem.empty()) {
    MessageDlg(problem, TMsgDlgType::Error, QMessageBox::Ok);
    return false;
  }
  fSearchData = fProxy->GetSearchData();
  // A history that cannot be written costs the user nothing of this search.
  if (!fHistory.Remember(cboSearchWords)) DSA("Search history not saved: %s", LastErr().Text);
  return true;
}

// Returns true only when the user starts the search, and only then overwrites settings; after a
// cancel the caller's text is untouched.
bool TSearchBookmarkForm::Edit(TBrowserClient& client, QWidget* owner, std::string& settings) {
  TSearchBookmarkForm form(client, owner);
  // Damaged stored settings leave the defaults on show.
  form.SetSearchData(settings);
  if (RunModal(&form) != QDialog::Accepted) return false;
  settings = form.SearchData();
  return true;
}
