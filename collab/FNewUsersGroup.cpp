/*
 * Runs the workgroup dialog, from filling the edits to sending the record. ShowWorkgroupDialog
 * sets GroupId after the form is built, so the edits are filled in ShowModal and not in the
 * constructor. On OK, accept asks Refusal first; a refused entry keeps the dialog open with the
 * focus on the name. Both Refusal and accept trim the text, so the name that was checked is the
 * name that is sent.
 */
#include "collab/FNewUsersGroup.h"

#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "collab/AdminDialogLayout.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"

namespace {

constexpr int kGroupNameLimit = 25, kGroupDescriptionLimit = 64;

std::string TrimmedText(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

TNewUsersGroupForm::TNewUsersGroupForm(QWidget* owner, TBrowserClient& client) : TBaseForm(owner), fClient(client) {
  setWindowTitle("New Workgroup");
  setToolTip("Add or modify details for a workgroup");
  SetHelpContext(kHelpWorkgroupProperties);
  edtName = new QLineEdit(this);
  edtName->setObjectName("edtName");
  edtName->setMaxLength(kGroupNameLimit);
  edtName->setToolTip("Specify a name for this group of users");
  memoDesc = new QPlainTextEdit(this);
  memoDesc->setObjectName("memoDesc");
  memoDesc->setToolTip("Include any descriptive notes for this user group");
  memoDesc->setTabChangesFocus(true);
  // A memo has no length limit of its own: cut what goes past it.
  connect(memoDesc, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = memoDesc->toPlainText();
    if (text.size() <= kGroupDescriptionLimit) return;
    // setPlainText raises textChanged again; the nested call finds 64 characters and returns at
    // the test above. A paste that makes 70 characters keeps the first 64. The cursor must then be
    // put back, because setPlainText moves it to the start.
    memoDesc->setPlainText(text.left(kGroupDescriptionLimit));
    memoDesc->moveCursor(QTextCursor::End);
  });
  auto* form = new QFormLayout;
  form->addRow("Group Name", edtName);
  form->addRow("Description", memoDesc);
  QPushButton *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(btnOk, cancel, help);
  LayOutAdminDialog(this, form, btnOk, cancel, help);
}

int TNewUsersGroupForm::ShowModal() {
  if (GroupId != 0) {
    setWindowTitle("Workgroup Properties");
    if (const TGroupRec* group = fClient.Groups.FindGroup(GroupId)) {
      edtName->setText(QString::fromStdString(group->Name));
      memoDesc->setPlainText(QString::fromStdString(group->Description));
    }
  }
  return RunModal(this);
}

std::string TNewUsersGroupForm::Refusal() const {
  const std::string name = TrimmedText(edtName->text());
  if (name.empty()) return "Please enter a Workgroup Name";
  // Names differing only in letter case are different workgroups.
  for (int i = 0; i < fClient.Groups.Count(); ++i) {
    const TGroupRec* group = fClient.Groups.GetItem(i);
    // The edited workgroup is skipped, or OK without a new name would be refused because of its
    // own record.
    if (group->Id != GroupId && group->Name == name) return "A workgroup with this name already exists";
  }
  return {};
}

void TNewUsersGroupForm::accept() {
  if (const std::string refusal = Refusal(); !refusal.empty()) {
    MessageDlg(refusal, TMsgDlgType::Error, QMessageBox::Ok);
    edtName->setFocus();
    return;
  }
  TGroupRec record{GroupId, TrimmedText(edtName->text()), 0, TrimmedText(memoDesc->toPlainText())};
  // The dialog has no edit for the flags: an existing workgroup's are carried over, and a new one
  // sends 0.
  if (const TGroupRec* existing = GroupId ? fClient.Groups.FindGroup(GroupId) : nullptr) record.Flags = existing->Flags;
  fClient.GroupsUpdate(1, GroupRecToStr(record));
  TBaseForm::accept();
}

int ShowWorkgroupDialog(QWidget* owner, TBrowserClient& client, int32_t groupId) {
  TNewUsersGroupForm form(owner, client);
  form.GroupId = groupId;
  return form.ShowModal();
}
