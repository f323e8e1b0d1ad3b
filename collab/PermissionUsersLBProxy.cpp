/*
 * Keeps a list widget of the principals with permission entries on one object, three check boxes
 * for the selected principal's options, and the rights per category that the owner shows. Hub
 * events reach PermissionsEvent and PrincipalsEvent, which change single rows or call Refill.
 * During a bulk change new rows wait in fNoted until PlaceNoted puts them in the list, so a
 * principal can be in fRows before it has a list row. Edits go the other way: ApplyUserOptions and
 * SetRights send changed records through the client and do not touch the rows themselves.
 */
#include "collab/PermissionUsersLBProxy.h"

#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include "core/Streams.h"
#include "core/records/EnumUser.h"
#include "core/records/PermUserGroups.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/adapters/IdRows.h"
#include "ui/adapters/PrincipalOrder.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"

namespace {

enum { kLbPermissionsSlot, kLbGroupsSlot, kLbUsersSlot, kLbMembershipsSlot };

// What a principal row draws from.
constexpr int kKindRole = kIdRowRole + 1, kDisabledRole = kIdRowRole + 2;
constexpr int kLbWorkgroupImage = 15, kLbUserImage = 5;
constexpr int kLbTextGap = 3;

// Row flags.
constexpr uint8_t rfDisabled = 1, rfDefaultBrowser = 2, rfTightFocus = 4, rfShareAccess = 8;
// The user and workgroup flags the administrator enforces.
constexpr uint16_t kUserTightFocus = 0x0001, kUserDefaultBrowser = 0x0008, kUserShareAccess = 0x8000;
// The same option has different bits in the two records: tight focus is 0x0001 for a user but
// 0x0002 for a workgroup, and default browser is 0x0008 and 0x0001. UserRowFlags and GroupRowFlags
// translate both to the row flags, which must not be mixed with record flags.
constexpr uint16_t kGroupDefaultBrowser = 0x0001, kGroupTightFocus = 0x0002;

int32_t LbItemPrincipal(const QListWidgetItem* item) {
  return static_cast<int32_t>(item->data(kIdRowRole).toLongLong());
}

// Draws a principal: its picture (crossed out for a disabled user), then its name.
class TPrincipalDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const bool selected = opt.state & QStyle::State_Selected;
    painter->fillRect(opt.rect, selected ? opt.palette.highlight() : opt.palette.base());
    const TImageList& images = ProjectImages();
    const int image = index.data(kKindRole).toInt() == pkWorkgroup ? kLbWorkgroupImage : kLbUserImage;
    // Centres the picture in the row: a 16 pixel picture in a 20 pixel row starts 2 pixels down.
    const int top = opt.rect.top() + (opt.rect.height() - images.ImageSize().height()) / 2;
    images.Draw(*painter, opt.rect.left(), top, image, index.data(kDisabledRole).toBool() ? kCrossOverlay : 0);
    QRect text = opt.rect.adjusted(images.ImageSize().width() + kLbTextGap, 0, 0, 0);
    painter->setPen(selected ? opt.palette.highlightedText().color() : opt.palette.text().color());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, text.width()));
  }
};

}  // namespace

uint8_t UserRowFlags(const TEnumUser& user) {
  uint8_t flags = 0;
  if (user.Flags & ufDisabled) flags |= rfDisabled;
  if (user.Flags & kUserDefaultBrowser) flags |= rfDefaultBrowser;
  if (user.Flags & kUserTightFocus) flags |= rfTightFocus;
  if (user.Flags & kUserShareAccess) flags |= rfShareAccess;
  return flags;
}

// A workgroup gets neither the disabled nor the share access bit, so UpdatePrincipal does not drop
// one as disabled.
uint8_t GroupRowFlags(const TGroupRec& group) {
  uint8_t flags = 0;
  if (group.Flags & kGroupDefaultBrowser) flags |= rfDefaultBrowser;
  if (group.Flags & kGroupTightFocus) flags |= rfTightFocus;
  return flags;
}

TPermissionUsersLBProxy::TPermissionUsersLBProxy(QListWidget* list, QCheckBox* defaultBrowser, QCheckBox* tightFocus,
                                                 QCheckBox* shareAccess, TBrowserClient& client)
    : fList(list), fDefaultBrowser(defaultBrowser), fTightFocus(tightFocus), fShareAccess(shareAccess), fClient(client) {
  // PlaceItem works out the row itself; sorting by the widget would move items away from the index
  // it returns.
  fList->setSortingEnabled(false);
  fList->setUniformItemSizes(true);
  fList->setItemDelegate(new TPrincipalDelegate(fList));
  QObject::connect(fList, &QListWidget::itemSelectionChanged, fList, [this] { RefreshSelection(); });
  // The clicked signal comes from the user and not from setChecked, so filling the boxes in
  // RefreshSelection sends no record.
  for (QCheckBox* box : {fDefaultBrowser, fTightFocus, fShareAccess})
    QObject::connect(box, &QCheckBox::clicked, fList, [this] { ApplyUserOptions(); });
  ListenAlways(hidPermissions, kLbPermissionsSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    PermissionsEvent(sender, code, data);
  });
  ListenAlways(hidWorkgroups, kLbGroupsSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    if (sender != static_cast<const TPermissionListBase*>(&fClient.Groups)) return;
    const auto* group = reinterpret_cast<const TGroupRec*>(data);
    // An event without a record passes id 0 and an empty name; clear and load events need neither,
    // as they refill.
    PrincipalsEvent(code, group ? group->Id : 0, group ? group->Name : std::string(), group ? GroupRowFlags(*group) : 0);
  });
  ListenAlways(hidUsers, kLbUsersSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    if (sender != static_cast<const TEnumUsers*>(&fClient.Users)) return;
    const auto* user = reinterpret_cast<const TEnumUser*>(data);
    PrincipalsEvent(code, user ? user->Id : 0, user ? user->FullName : std::string(), user ? UserRowFlags(*user) : 0);
  });
  ListenAlways(hidMemberships, kLbMembershipsSlot, [this](void* sender, int32_t code, intptr_t data, const std::string&) {
    if (sender != static_cast<const TPermissionListBase*>(&fClient.Memberships)) return;
    const auto* record = reinterpret_cast<const TPermUserGroupRec*>(data);
    const TPermissionInfo* selected = GetSelected();
    // Memberships do not decide which rows are listed, so a change matters here just for the
    // selected user.
    if (record && selected && record->UserId == selected->Principal) RefreshSelection();
  });
  Refill();
}

TPermissionUsersLBProxy::~TPermissionUsersLBProxy() {
  // The queued turn holds this object and would otherwise run PlaceNoted after it is gone.
  TTurnQueue::Gui().Cancel(&fNoted);
  Shutdown();
  fList->setItemDelegate(new QStyledItemDelegate(fList));
}

void TPermissionUsersLBProxy::SetObject(int32_t object, uint8_t kind, int32_t filter) {
  fObject = object;
  fKind = kind;
  fFilter = filter;
  Refill();
}

const TPermissionInfo* TPermissionUsersLBProxy::GetSelected() const {
  const QList<QListWidgetItem*> selected = fList->selectedItems();
  if (selected.isEmpty()) return nullptr;
  // The result points into fRows, so it must not be kept across RemoveRow or Refill.
  auto it = fRows.find(LbItemPrincipal(selected.first()));
  return it == fRows.end() ? nullptr : &it->second;
}

bool TPermissionUsersLBProxy::IsAdministratorSelected() const {
  const TPermissionInfo* row = GetSelected();
  return row && row->Kind == pkUser && fClient.Permissions.IsAdministrator(row->Principal);
}

bool TPermissionUsersLBProxy::Passes(const TPermissionRec& entry) const {
  // Object -1 matches nothing. The filter is compared with the top four bits of the principal:
  // 0x10000005 becomes 0x10000000, whatever its lower bits are.
  return fObject != -1 && entry.Object == fObject &&
         (fFilter == kEveryPrincipal || fFilter == static_cast<int32_t>(entry.Principal & 0xF0000000));
}

int TPermissionUsersLBProxy::PlaceItem(int32_t principal, const QString& name, bool listed) {
  // The rows move without the list telling anyone: the selection stays on
  // the same principal.
  const QSignalBlocker quiet(fList);
  QListWidgetItem* item = nullptr;
  bool wasSelected = false;
  if (const int row = listed ? IdRow(*fList->model(), principal) : -1; row >= 0) {
    // The order depends on the name, so an unchanged name means the row can stay where it is.
    if (fList->item(row)->text() == name) return row;
    wasSelected = fList->item(row)->isSelected();
    item = fList->takeItem(row);
  } else {
    item = new QListWidgetItem;
    item->setData(kIdRowRole, QVariant::fromValue<qlonglong>(principal));
    item->setData(kKindRole, PrincipalKind(principal));
  }
  item->setText(name);
  // Searched after the renamed item was taken out, so the index fits the list as it is now.
  const int lo = PrincipalInsertRow(*fList, principal, name);
  fList->insertItem(lo, item);
  if (wasSelected) fList->setCurrentRow(lo);
  return lo;
}

void TPermissionUsersLBProxy::AddEntry(const TPermissionRec& entry) {
  // A principal has one row for its entries in different categories; a further entry joins it
  // without a new name lookup.
  auto held = fRows.find(entry.Principal);
  if (held != fRows.end()) {
    held->second.SetEntry(entry);
    return;
  }
  std::string name;
  uint8_t flags = 0;
  const uint8_t kind = PrincipalKind(entry.Principal);
  if (kind == pkUser) {
    const TEnumUser* user = fClient.Users.FindById(entry.Principal);
    // A user who is already disabled gets no row from an entry. One who becomes disabled while
    // listed is left to UpdatePrincipal.
    if (!user || (user->Flags & ufDisabled)) return;
    name = user->FullName;
    flags = UserRowFlags(*user);
  } else if (kind == pkWorkgroup) {
    const TGroupRec* group = fClient.Groups.FindGroup(entry.Principal);
    if (!group) return;
    name = group->Name;
    flags = GroupRowFlags(*group);
  } else {
    return;  // everyone and the templates have no row
  }
  TPermissionInfo& row = fRows[entry.Principal];
  row.Kind = kind;
  row.Flags = flags;
  row.Principal = entry.Principal;
  row.Object = entry.Object;
  row.SetEntry(entry);
  PlaceNew(entry.Principal, QString::fromStdString(name), (flags & rfDisabled) != 0);
}

void TPermissionUsersLBProxy::PlaceNew(int32_t principal, const QString& name, bool disabled) {
  // Rows noted before still wait: this one joins them, in order.
  if (fBulk > 0 || !fNoted.empty()) {
    // Taken before push_back, the size is the index the new entry will have. A principal noted
    // again overwrites its older index.
    fNotedAt[principal] = fNoted.size();
    fNoted.push_back({principal, name, disabled});
    return;
  }
  // A principal without a row has none in the list either: no search for it.
  const int at = PlaceItem(principal, name, false);
  fList->item(at)->setData(kDisabledRole, disabled);
}

void TPermissionUsersLBProxy::PlaceNoted() {
  // The turn may still be queued when the rows are placed directly, and must not come a second
  // time. The address of fNoted is the key of the request.
  TTurnQueue::Gui().Cancel(&fNoted);
  // Each principal once, where it was last noted; one gone again within
  // the bulk change has no row.
  std::vector<TNoted> noted;
  for (size_t i = 0; i < fNoted.size(); ++i) {
    const int32_t principal = fNoted[i].Principal;
    // A principal noted at 0, removed, then noted again at 3 has fNotedAt 3: entry 0 is skipped
    // and entry 3 placed. One removed for good is no longer in fRows and is skipped too.
    if (fRows.count(principal) && fNotedAt[principal] == i) noted.push_back(std::move(fNoted[i]));
  }
  fNoted.clear();
  fNotedAt.clear();
  if (noted.size() <= kPlacedOneByOne) {
    for (const TNoted& n : noted) {
      const int at = PlaceItem(n.Principal, n.Name, false);
      fList->item(at)->setData(kDisabledRole, n.Disabled);
    }
    return;
  }
  // Many: the list is made again in one pass, in the order placing them one
  // by one would give (each new row before the rows it equals).
  std::vector<TNoted> rows(noted.rbegin(), noted.rend());
  for (int i = 0; i < fList->count(); ++i) {
    const QListWidgetItem* item = fList->item(i);
    rows.push_back({LbItemPrincipal(item), item->text(), item->data(kDisabledRole).toBool()});
  }
  // The sort must be stable. If B and then C are noted with the same name as listed A, placing
  // them singly gives C, B, A; the reversed notes followed by the old rows are already C, B, A,
  // and equal rows keep that order.
  std::stable_sort(rows.begin(), rows.end(), [](const TNoted& a, const TNoted& b) {
    return PrincipalBefore(a.Principal, a.Name, b.Principal, b.Name);
  });
  // The selection has to be read before the clear, and is kept as an id because the items
  // themselves are deleted.
  const TPermissionInfo* selected = GetSelected();
  const int32_t keep = selected ? selected->Principal : 0;
  QStringList names;
  names.reserve(static_cast<qsizetype>(rows.size()));
  for (const TNoted& row : rows) names << row.Name;
  const QSignalBlocker quiet(fList);
  fList->clear();
  fList->addItems(names);
  {
    // Fresh rows: the view reads their data when it paints them.
    const QSignalBlocker silentModel(fList->model());
    // Item i belongs to rows[i], since the names were added in that order and the widget does not
    // sort. Unblocked, 1000 rows with three roles would make the model announce 3000 changes.
    for (size_t i = 0; i < rows.size(); ++i) {
      QListWidgetItem* item = fList->item(static_cast<int>(i));
      item->setData(kIdRowRole, QVariant::fromValue<qlonglong>(rows[i].Principal));
      item->setData(kKindRole, PrincipalKind(rows[i].Principal));
      item->setData(kDisabledRole, rows[i].Disabled);
    }
  }
  if (keep != 0)
    if (const int row = IdRow(*fList->model(), keep); row >= 0) fList->setCurrentRow(row);
}

void TPermissionUsersLBProxy::RemoveRow(int32_t principal) {
  fRows.erase(principal);
  // A principal still waiting in fNoted has no list row yet; erasing it from fRows is enough, as
  // PlaceNoted then skips it. takeItem hands the item over, so it is deleted here.
  if (const int row = IdRow(*fList->model(), principal); row >= 0) delete fList->takeItem(row);
}

void TPermissionUsersLBProxy::Refill() {
  {
    const QSignalBlocker quiet(fList);
    fList->clear();
    fRows.clear();
    fNoted.clear();
    fNotedAt.clear();
    // Placed together at the end, as a bulk change's rows.
    ++fBulk;
    for (int i = 0; i < fClient.Permissions.Count(); ++i)
      if (const TPermissionRec* entry = fClient.Permissions.GetItem(i); Passes(*entry)) AddEntry(*entry);
    --fBulk;
    // Outside a bulk change fBulk goes 0, 1, 0 and the rows are placed now. Inside one it goes 1,
    // 2, 1 and they stay noted until that change ends.
    if (fBulk == 0) PlaceNoted();
  }
  // The clear dropped the selection with signals blocked, so the boxes and the owner are brought
  // up to date here.
  RefreshSelection();
}

void TPermissionUsersLBProxy::UpdatePrincipal(int32_t principal, const std::string& name, uint8_t flags) {
  auto held = fRows.find(principal);
  // A user or workgroup without a row is ignored: a row comes from a permission entry, not from
  // the principal's own record.
  if (held == fRows.end()) return;
  // A client that is not an administrator loses the row of a disabled user; an administrator keeps
  // it, crossed out.
  if ((flags & rfDisabled) && !fClient.IsAdministrator()) {
    RemoveRow(principal);
    RefreshSelection();
    return;
  }
  held->second.Flags = flags;
  // A row still waiting has no list item to change, so the note itself takes the new name and
  // state.
  if (auto noted = fNotedAt.find(principal); noted != fNotedAt.end()) {
    fNoted[noted->second].Name = QString::fromStdString(name);
    fNoted[noted->second].Disabled = (flags & rfDisabled) != 0;
    return;
  }
  // A new name can move the row, so the disabled state goes to the index returned and not to the
  // old one.
  const int at = PlaceItem(principal, QString::fromStdString(name));
  fList->item(at)->setData(kDisabledRole, (flags & rfDisabled) != 0);
}

void TPermissionUsersLBProxy::DisplayChange(int32_t code) {
  switch (HookChange(code)) {
    case ccBeginUpdate:
      fList->setUpdatesEnabled(false);
      break;
    case ccEndUpdate:
      fList->setUpdatesEnabled(true);
      break;
    case 0xE00:
      fList->viewport()->update();
      break;
    default:
      break;
  }
}

void TPermissionUsersLBProxy::PrincipalsEvent(int32_t code, int32_t principal, const std::string& name, uint8_t flags) {
  switch (HookChange(code)) {
    case ccAdd:
    case ccUpdate:
      UpdatePrincipal(principal, name, flags);
      fList->viewport()->update();
      break;
    case ccDelete:
      // Principals that are not listed are passed over, which spares the owner a refresh.
      if (fRows.count(principal)) {
        RemoveRow(principal);
        RefreshSelection();
      }
      break;
    case ccClear:
    case ccLoaded:
      Refill();
      break;
    default:
      DisplayChange(code);
      break;
  }
}

void TPermissionUsersLBProxy::PermissionsEvent(void* sender, int32_t code, intptr_t data) {
  if (sender != static_cast<const TPermissionListBase*>(&fClient.Permissions)) return;
  const auto* entry = reinterpret_cast<const TPermissionRec*>(data);
  switch (HookChange(code)) {
    case ccAdd:
      if (!entry || !Passes(*entry)) return;
      AddEntry(*entry);
      break;
    case ccUpdate:
      if (!entry || !Passes(*entry)) return;
      // The entry held for this category is taken off first, then AddEntry puts in the changed
      // one, or makes the row if there was none.
      if (auto held = fRows.find(entry->Principal); held != fRows.end()) held->second.RemoveCategory(entry->Category);
      AddEntry(*entry);
      break;
    case ccDelete:
      if (!entry || !Passes(*entry) || !fRows.count(entry->Principal)) return;
      RemoveRow(entry->Principal);
      break;
    case ccClear:
    case ccLoaded:
      Refill();
      return;
    default:
      // A bulk change shows the selection once, at its end.
      if (HookChange(code) == ccBeginUpdate) ++fBulk;
      // Brackets nest: two begins and two ends take fBulk through 1, 2, 1, 0, and the rows go in
      // at 0. The test above zero keeps an unmatched end from making the count negative.
      if (HookChange(code) == ccEndUpdate && fBulk > 0 && --fBulk == 0) {
        // Many rows go in on a turn of their own: the bulk change's own
        // work already took this one.
        if (fNoted.size() > kPlacedOneByOne)
          TTurnQueue::Gui().Request(&fNoted, [this] { PlaceNoted(); });
        else
          PlaceNoted();
        RefreshSelection();
      }
      // Painting is switched on again after the rows placed directly are in, so the view does not
      // draw the steps between.
      DisplayChange(code);
      return;
  }
  if (fBulk == 0) RefreshSelection();
}

void TPermissionUsersLBProxy::RefreshSelection() {
  const TPermissionInfo* row = GetSelected();
  // The boxes can be used just for a principal that is not a workgroup, and while the object is
  // the template project.
  const bool options = row && row->Kind != pkWorkgroup && fObject == kTemplateProject;
  const struct {
    QCheckBox* Box;
    uint8_t Bit;
  } boxes[] = {{fDefaultBrowser, rfDefaultBrowser}, {fTightFocus, rfTightFocus}, {fShareAccess, rfShareAccess}};
  for (const auto& b : boxes) {
    const QSignalBlocker quiet(b.Box);
    b.Box->setEnabled(options);
    // With no row selected options is false, so the null row is not read and the box is unticked.
    b.Box->setChecked(options && (row->Flags & b.Bit));
  }
  if (OnRefresh) OnRefresh();
}

void TPermissionUsersLBProxy::ApplyUserOptions() {
  const TPermissionInfo* row = GetSelected();
  if (!row) return;
  if (row->Kind == pkWorkgroup) {
    const TGroupRec* group = fClient.Groups.FindGroup(row->Principal);
    if (!group) return;
    TGroupRec changed = *group;
    changed.Flags &= ~(kGroupTightFocus | kGroupDefaultBrowser);
    if (fTightFocus->isChecked()) changed.Flags |= kGroupTightFocus;
    if (fDefaultBrowser->isChecked()) changed.Flags |= kGroupDefaultBrowser;
    if (changed.Flags != group->Flags) fClient.GroupsUpdate(1, GroupRecToStr(changed));
    return;
  }
  const TEnumUser* user = fClient.Users.FindById(row->Principal);
  if (!user) return;
  TEnumUser changed = *user;
  // The three option bits are cleared and set again from the boxes, and other bits pass through.
  // Flags 0x8109 with tight focus unticked and the other two ticked become 0x0100, then 0x8108,
  // which differs and is sent.
  changed.Flags &= ~(kUserTightFocus | kUserDefaultBrowser | kUserShareAccess);
  if (fTightFocus->isChecked()) changed.Flags |= kUserTightFocus;
  if (fDefaultBrowser->isChecked()) changed.Flags |= kUserDefaultBrowser;
  if (fShareAccess->isChecked()) changed.Flags |= kUserShareAccess;
  // The record goes without a password: the account keeps its own.
  if (changed.Flags != user->Flags) SendUserRecord(fClient, changed);
}

bool TPermissionUsersLBProxy::GetCategoryRow(int position, int& category, std::string& caption) const {
  if (!GetSelected()) return false;
  category = TPermissions2::GetCategory(position);
  if (category == -1) return false;
  // A folder has a single row, at position 0, with its own caption; further positions report
  // false.
  if (IsFolder()) {
    if (position != 0) return false;
    caption = "Folder Access";
    return true;
  }
  caption = PermissionCategoryName(static_cast<uint8_t>(category));
  return true;
}

TCategoryRights TPermissionUsersLBProxy::GetRights(int category) const {
  TCategoryRights rights;
  const TPermissionInfo* row = GetSelected();
  if (!row) return rights;
  for (const TPermissionRec& entry : row->Entries) {
    if (entry.Category != category) continue;
    // View, add, delete, modify: the same order as the parameters of SetRights, and the index into
    // both Held and Enabled.
    const uint8_t bits[4] = {prView, prAdd, prDelete, prModify};
    for (int i = 0; i < 4; ++i) rights.Held[i] = (entry.Rights & bits[i]) != 0;
    if (category == pcProjectAccess) {
      // Here and below Held still tells the rights as the entry has them; just Enabled is changed.
      // View access can be changed for a folder alone.
      rights.Enabled[0] = IsFolder();
    } else if (category == pcProjectProperties) {
      for (bool& e : rights.Enabled) e = false;
    } else if (category == pcExport) {
      // Index 3, modify, is left as it was, while the other three are switched off for export.
      rights.Enabled[0] = rights.Enabled[1] = rights.Enabled[2] = false;
    }
  }
  return rights;
}

void TPermissionUsersLBProxy::SetRights(int category, bool view, bool add, bool del, bool modify) {
  const TPermissionInfo* row = GetSelected();
  if (!row) return;
  // The four rights are sent together as one value, so a right passed as false goes out as a
  // cleared bit. View and modify alone give prView | prModify.
  const uint8_t rights = (view ? prView : 0) | (add ? prAdd : 0) | (del ? prDelete : 0) | (modify ? prModify : 0);
  TMemoryStream s;
  WritePermissionRec(s, {row->Principal, row->Object, static_cast<uint8_t>(category), rights});
  fClient.PermissionsUpdate(1, s.TakeData());
}
