/*
 * Lets the user edit one project's properties on a private copy of its record. Each time the
 * client's record changes, the copy is taken anew, the fields the user has not touched are
 * refilled, and the rules on who may edit what are applied again. Typed values stay in the
 * controls until OK, which validates them, stores them in the copy and applies the access list if
 * the user may edit it. SetProject has to supply a record first; until one has arrived, the inputs
 * and OK stay disabled.
 */
#include "workspace/FProjectProps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <fmt/format.h>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/OKeywordStat.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/ProjectAccessRule.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/UserGroupCLBProxies.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/pictures/images.h"
#include "workspace/BookmarkPropsRules.h"

namespace {

constexpr int kWorkgroupImage = 15;
constexpr int kUserImage = 5;

// The access list's rows: a workgroup's or a user's picture before the name.
class TPrincipalDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    // The base class fills the option from the model first, so the picture set below is not
    // overwritten.
    QStyledItemDelegate::initStyleOption(option, index);
    const auto principal = static_cast<int32_t>(index.data(kIdRowRole).toLongLong());
    // The size of the id tells the kind: 0x10000000 and above is a workgroup and gets picture 15,
    // while 0x0FFFFFFF and below is a user and gets picture 5.
    option->icon = ProjectImages().Icon(principal > 0x0FFFFFFF ? kWorkgroupImage : kUserImage);
    // The style draws an icon and leaves room for it only when this flag is set.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = ProjectImages().ImageSize();
  }
};

QComboBox* NewReferenceBox(QWidget* parent, const char* name, const char* hint,
                           const std::vector<std::string>& codes) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setToolTip(QString::fromUtf8(hint));
  for (const std::string& code : codes) box->addItem(QString::fromStdString(code));
  // The line edit exists only because setEditable was called above, so the limit can't be set
  // earlier.
  box->lineEdit()->setMaxLength(kProjectReferenceMax);
  return box;
}

}  // namespace

TProjectPropertiesForm::TProjectPropertiesForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub), fProject(std::make_unique<TEnumProject>()) {
  setObjectName("ProjectPropertiesForm");
  setWindowTitle(QStringLiteral("Project Properties"));
  SetHelpContext(kProjectPropsHelp);
  // The hub keeps a pointer to this form from here on, so the destructor has to take the hook out
  // again.
  fHub.AddHook(hidProjects, this, &TProjectPropertiesForm::ProjectHook);
  BuildControls();
  // Built after the controls, because it works on the list that BuildControls creates.
  fAccess = std::make_unique<TUserGroupAccessCLBProxy>(clbGroups, fClient, false);
}

TProjectPropertiesForm::~TProjectPropertiesForm() {
  // The hook goes first, so that no project change reaches a form being taken apart. The access
  // proxy follows while its list still exists, and then the record is given back.
  fHub.RemoveHook(this, &TProjectPropertiesForm::ProjectHook);
  fAccess.reset();
  if (fRecord) fClient.Projects.Release(fRecord);
}

void TProjectPropertiesForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  // Names a caption and ties it to its control. The control is passed as the buddy, so it has to
  // be created before its label.
  auto label = [this](const char* name, const char* caption, QWidget* buddy) {
    auto* l = new QLabel(QString::fromUtf8(caption), this);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
  };

  editProjectName = new QLineEdit(this);
  editProjectName->setObjectName("editProjectName");
  editProjectName->setToolTip(QStringLiteral("Specify a title for this project [up to 25 characters]"));
  editProjectName->setMaxLength(kProjectTitleMax);
  // textEdited comes from the user's typing and not from setText, so FillFields can refill this
  // field without marking it as touched. The other line edits rely on the same rule.
  connect(editProjectName, &QLineEdit::textEdited, this, [this] { Touch(fdTitle); });
  grid->addWidget(label("lblProjectName", "Project Title", editProjectName), 0, 0);
  grid->addWidget(editProjectName, 0, 1, 1, 2);

  editDescription = new QLineEdit(this);
  editDescription->setObjectName("editDescription");
  // The hint names the length the field once had; it holds 64.
  editDescription->setToolTip(QStringLiteral("Describe the purpose of this project [up to 80 characters]"));
  editDescription->setMaxLength(kProjectDescriptionMax);
  editDescription->installEventFilter(this);
  connect(editDescription, &QLineEdit::textEdited, this, [this] { Touch(fdDescription); });
  grid->addWidget(label("lblDescription", "Description", editDescription), 1, 0);
  grid->addWidget(editDescription, 1, 1, 1, 2);

  memoKeywords = new QPlainTextEdit(this);
  memoKeywords->setObjectName("memoKeywords");
  memoKeywords->setToolTip(QStringLiteral(
      "Add your list of project keywords e.g. patent, trademark, ... (web pages with these words are automatically "
      "rated for relevance)"));
  memoKeywords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoKeywords->setFixedHeight(memoKeywords->fontMetrics().lineSpacing() * 3 + 12);
  // This signal also comes when the program sets the text, hence the fFilling test below. The memo
  // has no length limit of its own, so the handler cuts the text itself.
  connect(memoKeywords, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = memoKeywords->toPlainText();
    if (text.size() > kProjectKeywordsMax) {
      // Setting the text calls this handler again, but the nested call finds the length at the
      // limit, not above it, and goes no deeper. The cursor is moved because setPlainText puts it
      // back at the start.
      memoKeywords->setPlainText(text.left(kProjectKeywordsMax));
      memoKeywords->moveCursor(QTextCursor::End);
    }
    if (!fFilling) Touch(fdKeywords);
  });
  grid->addWidget(label("lblKeywords",
                        "Keyword Library: (use comma separated words e.g. internet, web, software, program)",
                        memoKeywords),
                  2, 0, 1, 3);
  grid->addWidget(memoKeywords, 3, 0, 1, 3);

  cbFolioRef = NewReferenceBox(this, "cbFolioRef",
                               "If required, type a company/interoffice project reference number or select from the "
                               "available list",
                               fClient.FolioBilling.FolioCodes());
  // Connected after the codes are in the list: filling an empty combo box selects its first item,
  // and that would otherwise count as an edit by the user.
  connect(cbFolioRef, &QComboBox::currentTextChanged, this, [this] {
    if (!fFilling) Touch(fdFolio);
  });
  grid->addWidget(label("lblFolioRef", "Folio Reference", cbFolioRef), 4, 0);
  grid->addWidget(cbFolioRef, 4, 1, 1, 2);

  cbBillingRef = NewReferenceBox(this, "cbBillingRef",
                                 "If required, type a company billing reference number or select from the available "
                                 "list",
                                 fClient.FolioBilling.BillingCodes());
  // BillingChanged tests fFilling itself, as this signal too comes from the program's own changes.
  connect(cbBillingRef, &QComboBox::currentTextChanged, this, &TProjectPropertiesForm::BillingChanged);
  grid->addWidget(label("lblBillingRef", "Billing Reference", cbBillingRef), 5, 0);
  grid->addWidget(cbBillingRef, 5, 1, 1, 2);

  editHomePage = new QLineEdit(this);
  editHomePage->setObjectName("editHomePage");
  editHomePage->setToolTip(QStringLiteral("You can specify a URL if you wish to override the default start page"));
  editHomePage->installEventFilter(this);
  connect(editHomePage, &QLineEdit::textEdited, this, [this] { Touch(fdHomePage); });
  // A second connection on textChanged, so that the Go button follows the text whether it was
  // typed or filled in.
  connect(editHomePage, &QLineEdit::textChanged, this, &TProjectPropertiesForm::HomePageChanged);
  btnGoToHomePage = new QPushButton(QStringLiteral("&Go"), this);
  btnGoToHomePage->setObjectName("btnGoToHomePage");
  btnGoToHomePage->setToolTip(QStringLiteral("Go to this project start page URL"));
  // Push buttons in a dialog are auto-default, so without this Enter in a field could press Go
  // instead of OK.
  btnGoToHomePage->setAutoDefault(false);
  btnGoToHomePage->setEnabled(false);
  connect(btnGoToHomePage, &QPushButton::clicked, this, &TProjectPropertiesForm::GoToHomePage);
  lblHomePage = label("lblHomePage", "Start Page URL", editHomePage);
  grid->addWidget(lblHomePage, 6, 0);
  grid->addWidget(editHomePage, 6, 1);
  grid->addWidget(btnGoToHomePage, 6, 2);
  // The start page row is shown only for a server build above kStartPageProtocol. Validate and
  // HomePageChanged ask about this visibility, so a hidden field is neither checked nor able to
  // enable Go.
  const bool startPage = static_cast<int>(fClient.ServerInfo.Build) > kStartPageProtocol;
  for (QWidget* w : {static_cast<QWidget*>(lblHomePage), static_cast<QWidget*>(editHomePage),
                     static_cast<QWidget*>(btnGoToHomePage)})
    w->setVisible(startPage);

  clbGroups = new QListWidget(this);
  clbGroups->setObjectName("clbGroups");
  clbGroups->setToolTip(QStringLiteral("Tick the users and workgroups you wish to give access to this project"));
  clbGroups->setUniformItemSizes(true);
  clbGroups->setIconSize(ProjectImages().ImageSize());
  // The view does not take ownership of a delegate; having the list as its parent is what gets it
  // deleted.
  clbGroups->setItemDelegate(new TPrincipalDelegate(clbGroups));
  lblGroups = label("lblGroups", "Users && Workgroups", clbGroups);
  grid->addWidget(lblGroups, 7, 0, 1, 3);
  grid->addWidget(clbGroups, 8, 0, 1, 3);
  grid->setRowStretch(8, 1);

  chkAuthorLock = new QCheckBox(QStringLiteral("Author Lock"), this);
  chkAuthorLock->setObjectName("chkAuthorLock");
  chkAuthorLock->setToolTip(QStringLiteral(
      "Author Lock disables other users from modifying project document and bookmark comments [only original author "
      "can set/reset this]"));
  // clicked comes from the user and not from setChecked, so filling the box never brings up the
  // author check.
  connect(chkAuthorLock, &QCheckBox::clicked, this, &TProjectPropertiesForm::AuthorLockClicked);
  chkLoadProjectDocument = new QCheckBox(QStringLiteral("Show Project Document"), this);
  chkLoadProjectDocument->setObjectName("chkLoadProjectDocument");
  chkLoadProjectDocument->setToolTip(QStringLiteral(
      "Tick to always show Project Document (if one exists) when opening this project - grayed if Author Lock is on"));
  chkLoadProjectDocument->setChecked(true);
  connect(chkLoadProjectDocument, &QCheckBox::clicked, this, [this] { Touch(fdShowDocument); });
  auto* checks = new QHBoxLayout;
  checks->addWidget(chkAuthorLock);
  checks->addWidget(chkLoadProjectDocument);
  checks->addStretch();
  grid->addLayout(checks, 9, 0, 1, 3);

  btnCategories = new QPushButton(QStringLiteral("&Categories..."), this);
  btnCategories->setObjectName("btnCategories");
  btnCategories->setToolTip(QStringLiteral("Review or edit category names for this project"));
  btnCategories->setAutoDefault(false);
  connect(btnCategories, &QPushButton::clicked, this, &TProjectPropertiesForm::CategoriesClicked);
  btnImportAuth = new QPushButton(QStringLiteral("&Authentication"), this);
  btnImportAuth->setObjectName("btnImportAuth");
  btnImportAuth->setVisible(false);
  MakeOkCancelHelp(btnOk, btnCancel, btnHelp);
  btnHelp->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCategories);
  buttons->addWidget(btnImportAuth);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  grid->addLayout(buttons, 10, 0, 1, 3);
  resize(400, 470);
}

void TProjectPropertiesForm::SetCategoriesDialog(TCategoriesDialog dialog) {
  fCategoriesDialog = std::move(dialog);
  // OK is enabled only while a record is loaded, so its state stands for that here. This lets the
  // callback be set before or after SetProject; an empty callback disables the button.
  btnCategories->setEnabled(fCategoriesDialog && btnOk->isEnabled());
}

// ---- the project and its record --------------------------------------------------------

void TProjectPropertiesForm::SetProject(int32_t projectId) {
  // Gives back the former project's record, so that the form holds one at a time.
  if (fRecord) fClient.Projects.Release(fRecord);
  fProjectId = projectId;
  fClient.Projects.Acquire(projectId, fRecord);
  fAccess->SetObject(projectId);
  // Called directly, since a record that was already at hand need not announce a change. One still
  // on its way leaves the inputs disabled until ProjectHook reports it.
  RecordChanged();
}

void TProjectPropertiesForm::ProjectHook(int32_t code, intptr_t data, const std::string&) {
  // The hook's data is the address of the changed record as an integer. Changes to other projects,
  // and events other than updates, are dropped here.
  if (HookChange(code) != ccUpdate || !fRecord || data != reinterpret_cast<intptr_t>(fRecord)) return;
  RecordChanged();
}

void TProjectPropertiesForm::RecordChanged() {
  if (!fRecord || fRecord->ProjectGuid == TGuid{}) {
    // Not come from the server yet: nothing may be edited or confirmed.
    SetInputsEnabled(false);
    return;
  }
  // Everything is enabled first and ApplyRules narrows it at the end. ApplyRules reads both the
  // fresh copy and the enabled state set here, so it can't run earlier.
  SetInputsEnabled(true);
  editProjectName->setReadOnly(false);
  editDescription->setReadOnly(false);
  // Overwrites the whole copy. The user's edits are not lost, because they live in the controls
  // until StoreFields.
  fProject->Assign(*fRecord);
  FillFields();
  ApplyRules();
}

void TProjectPropertiesForm::SetInputsEnabled(bool on) {
  // OK is in this list, and done and SetCategoriesDialog read its state as the sign that a record
  // is loaded.
  for (QWidget* w : {static_cast<QWidget*>(editProjectName), static_cast<QWidget*>(editDescription),
                     static_cast<QWidget*>(memoKeywords), static_cast<QWidget*>(editHomePage),
                     static_cast<QWidget*>(chkAuthorLock), static_cast<QWidget*>(chkLoadProjectDocument),
                     static_cast<QWidget*>(btnImportAuth), static_cast<QWidget*>(btnOk)})
    w->setEnabled(on);
  btnCategories->setEnabled(on && fCategoriesDialog);
  // A briefcase copy's references are the source server's.
  cbFolioRef->setEnabled(on && !InBriefcase());
  cbBillingRef->setEnabled(on && !InBriefcase());
}

void TProjectPropertiesForm::FillFields() {
  // While this is set, the handlers of the memo and the two reference boxes don't take a change
  // for the user's.
  fFilling = true;
  const TEnumProject& p = *fProject;
  // If the user has typed a title when another change to the project arrives, the title stays as
  // typed, while an untouched description takes the new text.
  if (!Touched(fdTitle)) editProjectName->setText(QString::fromStdString(p.Name));
  // An empty description is shown as the prompt text. Validate, StoreFields and eventFilter
  // compare with that same text to tell the prompt from a real description.
  if (!Touched(fdDescription))
    editDescription->setText(QString::fromStdString(p.Description.empty() ? kDescriptionPrompt : p.Description));
  if (!Touched(fdKeywords)) memoKeywords->setPlainText(QString::fromStdString(p.Keywords));
  if (!Touched(fdFolio)) cbFolioRef->setEditText(QString::fromStdString(p.FolioRef));
  if (!Touched(fdBilling)) cbBillingRef->setEditText(QString::fromStdString(p.BillingRef));
  if (!Touched(fdHomePage)) editHomePage->setText(QString::fromStdString(p.HomePage));
  if (!Touched(fdLock)) chkAuthorLock->setChecked((p.Flags & pfAuthorLock) != 0);
  if (!Touched(fdShowDocument)) chkLoadProjectDocument->setChecked((p.Flags & pfLoadDocument) != 0);
  fFilling = false;
}

void TProjectPropertiesForm::ApplyRules() {
  const TEnumProject& p = *fProject;
  chkAuthorLock->setVisible(p.Kind == fkProject);
  // Goes by the stored flag, not by the check box, so an author's click does not change what is
  // editable before it is stored.
  const bool locked = (p.Flags & pfAuthorLock) != 0 && !IsAuthor();
  bool titleEditable = !locked, descriptionEditable = !locked;
  chkLoadProjectDocument->setEnabled(!locked);
  SetEditable(editHomePage, !locked);
  // Each step can only take rights away. An unlocked item of another kind keeps its description
  // editable but not its title; inside a briefcase both are read-only.
  if (p.Kind != fkProject) titleEditable = false;
  if (InBriefcase()) titleEditable = descriptionEditable = false;
  SetEditable(editProjectName, titleEditable);
  SetEditable(editDescription, descriptionEditable);
  btnImportAuth->setVisible(false);
  for (QComboBox* box : {cbFolioRef, cbBillingRef}) {
    QPalette look = box->palette();
    // Gives a disabled box the window's background, as SetEditable does for read-only fields. The
    // enabled state was settled by SetInputsEnabled.
    look.setColor(QPalette::Base, palette().color(box->isEnabled() ? QPalette::Base : QPalette::Window));
    box->setPalette(look);
  }
  // The read-only state of the start page may just have changed, and the Go button depends on it.
  HomePageChanged();
}

void TProjectPropertiesForm::SetEditable(QLineEdit* edit, bool editable) {
  // Read-only rather than disabled, so that the text can still be selected and copied.
  edit->setReadOnly(!editable);
  QPalette look = edit->palette();
  // The colour comes from the dialog's palette, not the field's own, which an earlier call may
  // already have changed. That way the normal background can come back.
  look.setColor(QPalette::Base, palette().color(editable ? QPalette::Base : QPalette::Window));
  edit->setPalette(look);
}

// From now on FillFields leaves this field alone, and Validate can tell a description the user
// emptied from one that was stored empty.
void TProjectPropertiesForm::Touch(TField field) { fTouched[field] = true; }

bool TProjectPropertiesForm::IsAuthor() const { return ProjectAuthor(*fProject) == fClient.GetUserId(); }

bool TProjectPropertiesForm::InBriefcase() const {
  // An id of 0 counts as no project and gives false without a lookup.
  return fProjectId != 0 && fClient.Folders.FolderKind(fProjectId) == fkBriefcase;
}

bool TProjectPropertiesForm::CanEditAccess() const {
  // Worked out anew from the current copy on each call, since a change to the record can change
  // the answer between showing the dialog and OK.
  return MayEditProjectAccess(*fProject, fClient.GetUserId(), fClient.Permissions);
}

// ---- the controls' handlers ------------------------------------------------------------

void TProjectPropertiesForm::AuthorLockClicked() {
  if (IsAuthor()) {
    Touch(fdLock);
    return;
  }
  const QSignalBlocker quiet(chkAuthorLock);
  // The click has already turned the box, so turning it once more restores it: a ticked box was
  // unticked by the click and is ticked again before the message opens.
  chkAuthorLock->setChecked(!chkAuthorLock->isChecked());
  MessageDlg("This setting can only be changed by the original project author", TMsgDlgType::Error, QMessageBox::Ok);
}

void TProjectPropertiesForm::BillingChanged() {
  if (fFilling) return;
  Touch(fdBilling);
  // One connection in the project does not stand in the way; from two on the change is refused and
  // undone.
  if (fClient.Connections.CountInProject(fProject->Id) < 2) return;
  MessageDlg("Billing reference can not be changed while there are active users in this project",
             TMsgDlgType::Information, QMessageBox::Ok);
  // Without the flag, putting the old text back would run this handler again and bring up the
  // message a second time.
  fFilling = true;
  cbBillingRef->setEditText(QString::fromStdString(fProject->BillingRef));
  fFilling = false;
}

void TProjectPropertiesForm::HomePageChanged() {
  // A hidden or read-only field leaves the button in the state it had; otherwise Go is enabled
  // exactly when there is text.
  if (btnGoToHomePage->isVisibleTo(this) && !editHomePage->isReadOnly())
    btnGoToHomePage->setEnabled(!editHomePage->text().isEmpty());
}

// Opens nothing itself: the typed text goes out through the hub for a listener to act on.
void TProjectPropertiesForm::GoToHomePage() { fHub.Fire(hkOpenURL, 1, editHomePage->text().toStdString()); }

void TProjectPropertiesForm::CategoriesClicked() {
  if (fCategoriesDialog) fCategoriesDialog(fProject->Id, DialogOwner());
}

bool TProjectPropertiesForm::eventFilter(QObject* watched, QEvent* event) {
  // Entering the description or the start page clears the prompt.
  if ((watched == editDescription || watched == editHomePage) && event->type() == QEvent::FocusIn &&
      !editDescription->isReadOnly() && editDescription->text() == QLatin1String(kDescriptionPrompt))
    editDescription->clear();
  // The event is only watched, so the field still takes the focus as usual. Clearing the prompt
  // raises no textEdited, so merely entering the field does not count as an edit of the
  // description.
  return TBaseForm::eventFilter(watched, event);
}

void TProjectPropertiesForm::showEvent(QShowEvent* event) {
  // Done before the base class handles the event, so the dialog first appears at its reduced
  // height. A user who may not edit access never sees the list.
  if (!CanEditAccess()) ShrinkWithoutAccessList();
  TBaseForm::showEvent(event);
}

void TProjectPropertiesForm::ShrinkWithoutAccessList() {
  // Once is enough: showing the dialog again must not take the height off a second time.
  if (fShrunk) return;
  fShrunk = true;
  // Laid out at the size the dialog has now, before it first shows.
  layout()->activate();
  layout()->setGeometry(rect());
  // The check boxes' row moves up to where the list's label was (the lock
  // box may be hidden; the other box shares its row).
  const int shrink = chkLoadProjectDocument->geometry().top() - lblGroups->geometry().top();
  lblGroups->hide();
  clbGroups->hide();
  // A distance of zero or less would leave the height alone or enlarge the dialog, so it is
  // ignored.
  if (shrink > 0) resize(width(), height() - shrink);
}

// ---- OK ------------------------------------------------------------------------------------

void TProjectPropertiesForm::done(int result) {
  // A call on a dialog that is not showing stops here, so a result already given is not replaced
  // and the fields are not stored twice.
  if (!isVisible()) return;
  if (result == QDialog::Accepted) {
    // Accepting need not come from a click on OK, so its state is tested as well. Returning
    // without the base class keeps the dialog open for a correction.
    if (!btnOk->isEnabled() || !Validate()) return;
    StoreFields();
    // Runs after the checks have passed, so a refused OK leaves the access rights as they were.
    if (CanEditAccess()) fAccess->Apply();
  }
  // Comes last, since it ends the dialog, and whoever waits for it must find the copy complete.
  TBaseForm::done(result);
}

// Returns false in every case, so that Validate can report, move the focus and fail in one
// statement.
bool TProjectPropertiesForm::Refuse(const std::string& text, QWidget* focus) {
  MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
  focus->setFocus();
  return false;
}

bool TProjectPropertiesForm::Validate() {
  // The checks run from the title down and stop at the first failure, so the user gets one message
  // at a time.
  const std::string title = Trim(editProjectName->text().toStdString());
  if (title.empty()) return Refuse("Enter a project name", editProjectName);
  if (!IsValidFileName(title))
    return Refuse("Project title cannot include the following characters: / \\ | < > * ? \" :", editProjectName);
  std::string parentName;
  if (TitleTakenInParent(title, parentName))
    return Refuse(fmt::format("A project titled '{}' already exists under the parent folder '{}'", title, parentName),
                  editProjectName);
  // A description is asked for when the user's typing left none: a project
  // stored without one (made by a script or an import) shows the prompt,
  // and OK on it changes nothing of the description.
  const std::string description = Trim(editDescription->text().toStdString());
  // A stored "Trade marks" that was erased is refused, and so is a blank left by typing. A
  // description stored blank and never touched passes. Scrapbooks need none.
  if (fProject->Kind != fkScrapbook && (description.empty() || description == kDescriptionPrompt) &&
      (Touched(fdDescription) || !Trim(fProject->Description).empty()))
    return Refuse("Enter a description", editDescription);
  const std::string page = Trim(editHomePage->text().toStdString());
  // A hidden or empty start page passes, and so does a bare IP address, which skips the URL check.
  if (editHomePage->isVisibleTo(this) && !page.empty() && !IsIPAddress(page)) {
    // Only checked: the field is stored as typed.
    std::string url = NormaliseURL(page);
    if (url.find("://") == std::string::npos) url = "http://" + url;
    TURLParts parts;
    if (!CrackURL(url, parts)) return Refuse("Home page URL is not in the standard URL format", editHomePage);
  }
  return true;
}

bool TProjectPropertiesForm::TitleTakenInParent(const std::string& title, std::string& parentName) const {
  // The folder tree is asked for the parent first; the copy's own parent id serves when the
  // project is not in the tree.
  const TEnumFolder* node = fClient.Folders.FindById(fProject->Id);
  const int32_t parentId = node ? node->ParentId : fProject->ParentId;
  const TEnumFolder* parent = fClient.Folders.FindById(parentId);
  // With no known parent there are no siblings to compare with, so the title counts as free.
  if (!parent) return false;
  // Compared as QString so that letters beyond ASCII match in either case too, as in "Äpfel" and
  // "äpfel".
  const QString wanted = QString::fromStdString(title);
  for (int i = 0; i < fClient.Folders.Count(); ++i) {
    const TEnumFolder* other = fClient.Folders.GetItem(i);
    // Leaves out the project itself, or keeping its present title would be refused, and deleted
    // folders, whose names are free again.
    if (other->ParentId != parentId || other->Id == fProject->Id || other->IsDeleted()) continue;
    if (QString::fromStdString(other->Name).compare(wanted, Qt::CaseInsensitive) == 0) {
      parentName = parent->Name;
      return true;
    }
  }
  return false;
}

void TProjectPropertiesForm::StoreFields() {
  TEnumProject& p = *fProject;
  p.Name = editProjectName->text().toStdString();
  // The prompt is not a description: if it is still showing, the copy keeps what the record had.
  if (editDescription->text() != QLatin1String(kDescriptionPrompt)) p.Description = editDescription->text().toStdString();
  TKeywordStats keywords;
  // Record texts break lines with CR LF, the memo with LF.
  keywords.AddKeywordsText(memoKeywords->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString());
  // The stored text is what TKeywordStats gives back for the memo's words, not the memo's text
  // itself.
  p.Keywords = keywords.GetKeywordsText();
  p.FolioRef = cbFolioRef->currentText().toStdString();
  p.BillingRef = cbBillingRef->currentText().toStdString();
  p.HomePage = editHomePage->text().toStdString();
  // Clears the two bits that have check boxes and sets them again from the boxes. The other flags
  // in the byte keep their values.
  p.Flags = static_cast<uint8_t>((p.Flags & ~(pfAuthorLock | pfLoadDocument)) |
                                 (chkAuthorLock->isChecked() ? pfAuthorLock : 0) |
                                 (chkLoadProjectDocument->isChecked() ? pfLoadDocument : 0));
}
