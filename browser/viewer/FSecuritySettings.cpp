/*
 * Shows security settings as a two-level outline of check boxes and writes them back on OK. One
 * table of groups drives the building of the nodes and the clearing before a load, and each node
 * is found again by the id stored in it. SetSecurityManager keeps a pointer to the caller's
 * settings and fills the boxes; done calls WriteBack, which reads the boxes into the same object.
 * Clicks and code both go through SetChecked, so radio groups follow one rule.
 */
#include "browser/viewer/FSecuritySettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "ui/forms/HtmlHelp.h"

namespace {

// The id is stored on roots and items alike, since Node searches both levels. The radio mark is
// stored on items only.
constexpr int kIdRole = Qt::UserRole;
constexpr int kRadioRole = Qt::UserRole + 1;

struct TNodeItem {
  int Id;
  const char* Caption;
};

// Roots and items in the order the outline shows them: by caption, case
// ignored.
struct TNodeGroup {
  int Id;
  const char* Caption;
  // True when checking one item must clear the others of its group.
  bool Radio;
  // False greys out the whole group in the outline; its items are still loaded and written back.
  bool EngineUsesIt;
  std::vector<TNodeItem> Items;
};

const TNodeGroup kGroups[] = {
    {snActiveX, "ActiveX", true, false, {{snActiveXDisable, "Disable"}, {snActiveXEnable, "Enable"}}},
    {snBlocked, "Blocked URLs", false, true, {{snBlockedSilent, "Silent"}}},
    {snJava, "Java Permissions", true, false,
     {{snJavaCustom, "Custom"}, {snJavaHigh, "High"}, {snJavaLow, "Low"}, {snJavaMedium, "Medium"}, {snJavaProhibit, "Prohibit"}}},
    {snPopups, "Popup Windows", false, true, {{snPopupsDisable, "Disable"}}},
    {snScripting, "Scripting", true, true, {{snScriptingDisable, "Disable"}, {snScriptingEnable, "Enable"}}},
};

// The Java item of each permission value, in value order.
constexpr int kJavaItems[] = {snJavaProhibit, snJavaHigh, snJavaMedium, snJavaLow, snJavaCustom};

}  // namespace

// The nodes are built before itemChanged is connected, so setting up their check boxes doesn't
// reach the handler. The closing SyncOutlineEnabled sets the first state, as toggled fires only on
// a change.
TSecuritySettingsForm::TSecuritySettingsForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("SecuritySettingsForm");
  setWindowTitle(QStringLiteral("My Security Settings for this project"));
  SetHelpContext(kHelpSecuritySettings);
  fUseDefault = new QCheckBox(QStringLiteral("Use the browser engine's default security settings"), this);
  fUseDefault->setObjectName("chkUseDefault");
  fUseDefault->setToolTip(
      QStringLiteral("Tick to use the browser engine's default settings, untick to use settings below"));
  fOutline = new QTreeWidget(this);
  fOutline->setObjectName("ooSettings");
  fOutline->setHeaderHidden(true);
  fOutline->setRootIsDecorated(false);
  fOutline->setItemsExpandable(false);
  AddNodes();
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  fHelp = buttons->button(QDialogButtonBox::Help);
  OnHelp = [](THelpContext context) { ShowHelp(kHelpContext, context); };
  // OnHelp is read when the button is pressed, so an owner may replace or clear the default
  // handler after construction.
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    if (OnHelp) OnHelp(HelpContext());
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fUseDefault);
  layout->addWidget(fOutline);
  layout->addWidget(buttons);
  resize(280, 327);
  connect(fUseDefault, &QCheckBox::toggled, this, [this] { SyncOutlineEnabled(); });
  // The click has already checked the item; calling SetChecked again clears its radio siblings.
  // Unchecking needs no follow-up.
  connect(fOutline, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
    if (item->checkState(0) == Qt::Checked) SetChecked(item->data(0, kIdRole).toInt(), true);
  });
  SyncOutlineEnabled();
}

void TSecuritySettingsForm::AddNodes() {
  for (const TNodeGroup& group : kGroups) {
    auto* root = new QTreeWidgetItem(fOutline, {QString::fromUtf8(group.Caption)});
    root->setData(0, kIdRole, group.Id);
    for (const TNodeItem& node : group.Items) {
      auto* item = new QTreeWidgetItem(root, {QString::fromUtf8(node.Caption)});
      item->setData(0, kIdRole, node.Id);
      item->setData(0, kRadioRole, group.Radio);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(0, Qt::Unchecked);
    }
    // The engine has no ActiveX or Java: these stay visible but cannot change.
    root->setDisabled(!group.EngineUsesIt);
  }
  fOutline->expandAll();
}

// Searches each root and then its children, which covers the outline's two levels; an unknown id
// gives null.
QTreeWidgetItem* TSecuritySettingsForm::Node(int id) const {
  for (int r = 0; r < fOutline->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = fOutline->topLevelItem(r);
    if (root->data(0, kIdRole).toInt() == id) return root;
    for (int c = 0; c < root->childCount(); ++c)
      if (root->child(c)->data(0, kIdRole).toInt() == id) return root->child(c);
  }
  return nullptr;
}

bool TSecuritySettingsForm::Checked(int id) const {
  QTreeWidgetItem* item = Node(id);
  return item && item->checkState(0) == Qt::Checked;
}

// Ignores unknown ids and roots, which have no check box. Checking snScriptingEnable clears
// snScriptingDisable, while unchecking an item leaves its siblings as they are.
void TSecuritySettingsForm::SetChecked(int id, bool checked) {
  QTreeWidgetItem* item = Node(id);
  if (!item || !item->parent()) return;
  // Without the block each setCheckState would raise itemChanged and run the constructor's
  // handler, which calls back into this method.
  const QSignalBlocker block(fOutline);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
  if (!checked || !item->data(0, kRadioRole).toBool()) return;
  QTreeWidgetItem* root = item->parent();
  for (int c = 0; c < root->childCount(); ++c)
    if (root->child(c) != item) root->child(c)->setCheckState(0, Qt::Unchecked);
}

void TSecuritySettingsForm::SyncOutlineEnabled() {
  const bool enabled = !fUseDefault->isChecked();
  fOutline->setEnabled(enabled);
  // A disabled outline takes the button-face colour so it reads as unusable.
  QPalette palette = fOutline->palette();
  // The colours come from the default palette, not the outline's own, because the outline's Base
  // may already have been replaced by an earlier call.
  const QColor base = enabled ? QPalette().color(QPalette::Base) : QPalette().color(QPalette::Button);
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) palette.setColor(group, QPalette::Base, base);
  fOutline->setPalette(palette);
}

// Null is accepted: the boxes keep their state and WriteBack then does nothing.
void TSecuritySettingsForm::SetSecurityManager(TSecuritySettings* settings) {
  fSettings = settings;
  if (!settings) return;
  // Everything is cleared first because the checks below only set items; without this, marks from
  // an earlier load could remain in groups where nothing gets checked.
  for (const TNodeGroup& group : kGroups)
    for (const TNodeItem& node : group.Items) SetChecked(node.Id, false);
  fUseDefault->setChecked(settings->UseIESettings);
  // The item has the opposite sense of the setting: ShowBlockedMessages true leaves "Silent"
  // unchecked. WriteBack inverts it again.
  SetChecked(snBlockedSilent, !settings->ShowBlockedMessages);
  // Only allowed and refused have an item; "ask" checks neither.
  if (settings->Scripting == kUrlActionAllow) SetChecked(snScriptingEnable, true);
  if (settings->Scripting == kUrlActionDisallow) SetChecked(snScriptingDisable, true);
  if (settings->ActiveX == kUrlActionAllow) SetChecked(snActiveXEnable, true);
  if (settings->ActiveX == kUrlActionDisallow) SetChecked(snActiveXDisable, true);
  // The range test guards the table index; a value outside it checks no Java item.
  if (settings->Java >= jpProhibit && settings->Java <= jpCustom) SetChecked(kJavaItems[settings->Java], true);
  SetChecked(snPopupsDisable, settings->BlockPopups);
  // Called directly because setChecked raises toggled only when the box really changes.
  SyncOutlineEnabled();
}

void TSecuritySettingsForm::WriteBack() {
  if (!fSettings) return;
  fSettings->UseIESettings = fUseDefault->isChecked();
  fSettings->ShowBlockedMessages = !Checked(snBlockedSilent);
  fSettings->BlockPopups = Checked(snPopupsDisable);
  fSettings->Scripting = Checked(snScriptingEnable) ? kUrlActionAllow : kUrlActionDisallow;
  fSettings->ActiveX = Checked(snActiveXEnable) ? kUrlActionAllow : kUrlActionDisallow;
  // Prohibit is the starting value, so the loop tests only the values above it, from jpCustom
  // down.
  fSettings->Java = jpProhibit;
  for (int32_t value = jpCustom; value > jpProhibit; --value)
    if (Checked(kJavaItems[value])) fSettings->Java = value;
}

// Both buttons end here, with different results. The settings are written before the base class
// finishes the dialog, so code that runs on its acceptance finds the new values.
void TSecuritySettingsForm::done(int result) {
  if (result == QDialog::Accepted) WriteBack();
  TBaseForm::done(result);
}
